/*
 * Parses frame lists into inclusive ranges and expands them against a frame count:
 * ParseFrameSelection checks only the syntax, FramePlayingOrder checks ranges against FrameCount,
 * and ResolveFrameSelection sorts that list and drops repeats.
 */
#include "FrameSelection.h"

#include <algorithm>

#include "ImagingErrors.h"

namespace {

// Frame numbers stay far below this; the bound keeps the parse from overflowing.
constexpr int64_t MaxFrameNumber = 100000000;

std::string Trimmed(const std::string& Text) {
  const size_t First = Text.find_first_not_of(" \t");
  // Blank or empty text gives "", which ParseFrameNumber reports as an empty entry.
  if (First == std::string::npos) return "";
  const size_t Last = Text.find_last_not_of(" \t");
  return Text.substr(First, Last - First + 1);
}

int32_t ParseFrameNumber(const std::string& Part, const std::string& Whole) {
  const std::string Text = Trimmed(Part);
  if (Text.empty()) RaiseImagingError("The frame list \"%s\" has an empty entry.", {Whole});
  int64_t Value = 0;
  for (char C : Text) {
    if (C < '0' || C > '9')
      RaiseImagingError("The frame list \"%s\" has \"%s\", which is not a frame number.", {Whole, Text});
    Value = Value * 10 + (C - '0');
    // Checked after every digit, so Value stays below 10 x MaxFrameNumber + 10 in int64, and an
    // accepted value fits int32.
    if (Value > MaxFrameNumber) RaiseImagingError("The frame number %s is too large.", {Text});
  }
  return int32_t(Value);
}

} // namespace

std::vector<TFrameRange> ParseFrameSelection(const std::string& Text) {
  std::vector<TFrameRange> Ranges;
  if (Trimmed(Text).empty()) RaiseImagingError("The frame list is empty.", {});
  size_t Start = 0;
  for (;;) {
    const size_t Comma = Text.find(',', Start);
    // Empty entries are kept, so "1,,2" or a trailing comma reaches ParseFrameNumber blank and is
    // refused.
    const std::string Entry = Text.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start);
    TFrameRange Range;
    // Only the first dash splits: "1-2-3" parses "2-3" as the end, which is refused as not a
    // number.
    const size_t Dash = Entry.find('-');
    if (Dash == std::string::npos) {
      Range.First = Range.Last = ParseFrameNumber(Entry, Text);
    } else {
      Range.First = ParseFrameNumber(Entry.substr(0, Dash), Text);
      Range.Last = ParseFrameNumber(Entry.substr(Dash + 1), Text);
      if (Range.Last < Range.First)
        RaiseImagingError("The frame range \"%s\" ends before it starts.", {Trimmed(Entry)});
    }
    Ranges.push_back(Range);
    if (Comma == std::string::npos) break;
    Start = Comma + 1;
  }
  return Ranges;
}

std::vector<int32_t> FramePlayingOrder(const std::vector<TFrameRange>& Ranges, int32_t FrameCount) {
  std::vector<int32_t> Frames;
  if (Ranges.empty()) {
    for (int32_t I = 0; I < FrameCount; ++I) Frames.push_back(I);
    return Frames;
  }
  for (const TFrameRange& Range : Ranges) {
    // First is not checked; ParseFrameSelection makes First <= Last. With 4 frames, "3-5" reports
    // frame 5 and frames 0 to 3.
    if (Range.Last >= FrameCount) {
      if (FrameCount == 1)
        RaiseImagingError("Frame %d was asked for, but the animation has only frame 0.", {Range.Last});
      RaiseImagingError("Frame %d was asked for, but the animation has frames 0 to %d only.",
                        {Range.Last, FrameCount - 1});
    }
    for (int32_t I = Range.First; I <= Range.Last; ++I) Frames.push_back(I);
  }
  return Frames;
}

std::vector<int32_t> ResolveFrameSelection(const std::vector<TFrameRange>& Ranges, int32_t FrameCount) {
  std::vector<int32_t> Frames = FramePlayingOrder(Ranges, FrameCount);
  std::sort(Frames.begin(), Frames.end());
  // "5,0-2,1" plays 5,0,1,2,1; sorting gives 0,1,1,2,5 and unique leaves 0,1,2,5.
  Frames.erase(std::unique(Frames.begin(), Frames.end()), Frames.end());
  return Frames;
}
