// Sheet or atlas data read back: the sheet images it names, where each frame lies on them and
// where that rectangle belongs in the full frame, and the animations made of those frames. One
// record for every data format read (see SheetDataReader.h), so rebuilding knows no format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TAnimationImage {
  std::string Name; // as the data names it
  std::string Path; // found from the data file's folder (see SheetImagePath.h)
};

struct TAnimationFrame {
  std::string Name;
  int32_t Image = 0; // index into TAnimationData::Images
  // The rectangle on the image as the data gives it; a rotated frame lies on the image turned a
  // quarter clockwise, so it covers Height x Width pixels there.
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  bool Rotated = false;
  // Where the rectangle sits in the full frame of SourceWidth x SourceHeight.
  int32_t SourceX = 0, SourceY = 0, SourceWidth = 0, SourceHeight = 0;
  int32_t DurationMs = 0;
};

struct TAnimationSequence {
  std::string Name;
  std::vector<int32_t> Frames; // indexes into TAnimationData::Frames, in playing order
  int32_t Plays = 0;           // 0: endless
};

struct TAnimationData {
  std::vector<TAnimationImage> Images;
  std::vector<TAnimationFrame> Frames;
  std::vector<TAnimationSequence> Animations;
};

// Frames without a duration in the data (TexturePacker's data has none) show this long, the
// delay the sheet command gives frames whose file states none.
constexpr int32_t DefaultFrameDurationMs = 100;
