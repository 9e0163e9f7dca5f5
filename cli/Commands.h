// The subcommands behind RunCommandLine, each with its parsed options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SheetRequest.h"

// How the frames of a file are read, as the sheet request has it.
using TFrameReadingOptions = TFrameReading;

// The sheet request, and what the command line does besides: parallel jobs and what it prints.
struct TSheetCommandOptions {
  TSheetRequest Request;
  int32_t Jobs = 1; // 0: one per processor core
  bool Quiet = false;
  bool Verbose = false;
  bool Json = false;
};

struct TInfoCommandOptions {
  std::string Input;
  bool Json = false;
  bool CheckFrames = false; // decode every frame instead of answering from the file's structure
  TFrameReadingOptions Reading;
};

struct TFramesCommandOptions {
  std::string Input;
  std::string OutputDir;
  bool Force = false;
  bool Quiet = false;
  TFrameReadingOptions Reading;
};

struct TAnimateCommandOptions {
  std::string Data;
  std::string Output;
  std::string Animation; // empty: every animation of the data
  bool Force = false;
  bool Quiet = false;
};

// Each returns the exit code. Usage errors found only after parsing (option combinations)
// are reported by the commands themselves with ExitUsageError.
int RunSheetCommand(const TSheetCommandOptions& Options);
int RunInfoCommand(const TInfoCommandOptions& Options);
int RunFramesCommand(const TFramesCommandOptions& Options);
int RunAnimateCommand(const TAnimateCommandOptions& Options);

// "tessary: " + Text on standard error.
void PrintError(const std::string& Text);
// "tessary: warning: " + Input + ": " + each problem on standard error.
void PrintFrameProblems(const std::string& Input, const std::vector<std::string>& Problems);
