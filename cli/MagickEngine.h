// The window's ImageMagick workflow run without a window: the same tool lookup, the same two
// runs through the same console runner, and the same log lines, printed as they come.
#pragma once

#include <string>

struct TMagickConversion {
  bool Succeeded = false;
  std::string Sheet; // Output, once written
  std::string Log;   // everything the workflow logged
};

// Converts Input into the sheet Output, which appears only when complete (kept unless
// Overwrite). File names are passed to ImageMagick literally, whatever characters they hold.
// ToolFolder empty: the folder on PATH that holds ImageMagick. When Echo is set every log line
// is also printed on standard output while the tools run.
TMagickConversion RunMagickConversion(const std::string& Input, const std::string& Output, const std::string& ToolFolder,
                                      int Columns, bool Echo, bool Overwrite);
