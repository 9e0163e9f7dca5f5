// A progress bar for one long file on standard error ("Writing frames [#####     ] 120/240"),
// rewritten in place and shown only on a terminal, so logs and pipes stay clean.
#pragma once

#include <cstdint>
#include <string>

class TConsoleProgress {
public:
  // Total 0 (unknown) shows the count alone.
  TConsoleProgress(const std::string& Label, int32_t Total, bool Enabled);
  ~TConsoleProgress() { Clear(); }
  TConsoleProgress(const TConsoleProgress&) = delete;
  TConsoleProgress& operator=(const TConsoleProgress&) = delete;

  // One more frame done.
  void Step();
  // Removes the bar from the terminal.
  void Clear();

private:
  std::string FLabel;
  int32_t FTotal;
  int32_t FDone = 0;
  bool FEnabled;
  bool FShown = false;
  int32_t FLastFilled = -1;
};
