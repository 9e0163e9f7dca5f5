// One input's outcome in the sheet command, typed from the engine's result to where it is
// printed, and the text it crosses a pipe as when the job ran in a child process (see JobPool.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The sheet's measures as --json reports them (the built-in engine's; the first sheet's size).
struct TSheetMeasures {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Frames = 0;
  int32_t Columns = 0;
  int32_t Rows = 0;
  int32_t FrameWidth = 0;
  int32_t FrameHeight = 0;
  int32_t Sheets = 0;
};

struct TSheetJobOutcome {
  bool Ok = false;
  std::string Error;                 // why it failed
  std::string Output;                // the first (or only) sheet
  std::vector<std::string> Outputs;  // every sheet, when there are several
  std::string Data;                  // empty: no data
  std::vector<std::string> MoreData; // the data's other files
  std::string Page;                  // empty: no page
  std::vector<std::string> Removed;  // sheets of an earlier run taken away
  std::vector<std::string> Warnings;
  std::string Log;                   // the ImageMagick workflow's log
  std::optional<TSheetMeasures> Measures;
};

TSheetJobOutcome FailedOutcome(const std::string& Error);

// As "key=value" lines, backslash and newline escaped; lists as one line an entry.
std::string EncodeOutcome(const TSheetJobOutcome& Outcome);
// Decoded; nullopt when Text holds no outcome (a process that ended before it answered).
std::optional<TSheetJobOutcome> DecodeOutcome(const std::string& Text);
