// The window's ImageMagick workflow run without a window: the same tool lookup, the same two
// runs through the same console runner, and the same log lines, printed as they come.
#pragma once

#include <string>

struct TMagickConversion {
  bool Succeeded = false;
  std::string Sheet; // where the workflow writes: beside the input, with the extension ".png"
  std::string Log;   // everything the workflow logged
};

// ToolFolder empty: the folder on PATH that holds ImageMagick. When Echo is set every log
// line is also printed on standard output while the tools run.
TMagickConversion RunMagickConversion(const std::string& Input, const std::string& ToolFolder, int Columns,
                                      bool Echo);
