// tessary-cli: the command line without the window, for headless machines and the tests.
#include <iostream>

#include "CommandLine.h"

int main(int argc, char** argv) {
  bool Handled = false;
  const int Code = RunCommandLine(argc, argv, Handled);
  if (Handled) return Code;
  std::cerr << "usage: tessary-cli sheet|info|frames ... (tessary-cli --help for more)" << std::endl;
  return ExitUsageError;
}
