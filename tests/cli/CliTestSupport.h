#pragma once

#include <string>
#include <vector>

struct TCliRun {
  int Code = -1;
  std::string Out;
  std::string Err;
};

// How the program is started beyond its arguments.
struct TCliSetup {
  std::vector<std::string> Unset;       // environment variables taken away
  std::vector<std::string> Set;         // "NAME=VALUE" added
  std::string Input = "/dev/null";      // standard input
};

// Runs the tessary program with Arguments in the folder WorkDir, capturing its standard
// output and standard error separately.
TCliRun RunCli(const std::vector<std::string>& Arguments, const std::string& WorkDir, const TCliSetup& Setup = {});

// The environment of this process changed as Setup says.
std::vector<std::string> CliEnvironment(const TCliSetup& Setup);
