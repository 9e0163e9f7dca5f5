// The tessary program: a subcommand ("sheet", "info", "frames") runs headless and never needs a
// display; without one (no arguments, or a GIF to open) the desktop window opens.
#include "CommandLine.h"
#include "RunWindow.h"

int main(int argc, char** argv) {
  bool Handled = false;
  const int ExitCode = RunCommandLine(argc, argv, Handled);
  return Handled ? ExitCode : RunWindow(argc, argv);
}
