// The tessary program: a subcommand runs headless and never needs a display; without one (no
// arguments, or a file to open) the desktop window opens in its own program.
#include <signal.h>

#include "CommandLine.h"
#include "WindowLauncher.h"

int main(int argc, char** argv) {
  // Past the file-size limit (ulimit -f) writes fail with EFBIG and are reported like a full
  // disk, instead of the process dying silently by SIGXFSZ with its temporary files left.
  signal(SIGXFSZ, SIG_IGN);
  bool Handled = false;
  const int Code = RunCommandLine(argc, argv, Handled);
  return Handled ? Code : OpenWindow(argc, argv);
}
