// The tessary program: a subcommand runs headless and never needs a display; without one (no
// arguments, or a file to open) the desktop window opens in its own program.
#include "CommandLine.h"
#include "WindowLauncher.h"

int main(int argc, char** argv) {
  bool Handled = false;
  const int Code = RunCommandLine(argc, argv, Handled);
  return Handled ? Code : OpenWindow(argc, argv);
}
