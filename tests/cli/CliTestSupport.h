#pragma once

#include <string>
#include <vector>

struct TCliRun {
  int Code = -1;
  std::string Out;
  std::string Err;
};

// Runs the tessary-cli program with Arguments in the folder WorkDir, capturing its standard
// output and standard error separately.
TCliRun RunCli(const std::vector<std::string>& Arguments, const std::string& WorkDir);
