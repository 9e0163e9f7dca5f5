// The frames of several animations read as one, for an atlas holding them all: each input's
// frames in turn, drawn at the top left of a canvas as large as the largest input (so a packed
// sheet, which trims every frame, stores only each frame's own pixels). One input is open at a
// time. Frames an input announces but cannot decode are handed out transparent and listed, so
// that every input's frames keep the numbers its part says.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FrameSource.h"

struct TAtlasInput {
  std::string Name; // the animation's name in the data
  std::string File;
};

struct TAtlasPart {
  TAtlasInput Input;
  TAnimationInfo Info;    // as the input announces it
  int32_t FirstFrame = 0; // its first frame among all
};

class TAtlasFrameSource : public TFrameSource {
public:
  // Reads every input's structure; raises EImagingError naming the file that cannot be read.
  TAtlasFrameSource(const std::vector<TAtlasInput>& Inputs, TGifRules Rules);

  bool NextFrame(const TImageData*& Frame) override;

  const std::vector<TAtlasPart>& Parts() const { return FParts; }
  // Frames handed out transparent because their input could not decode them.
  const std::vector<int32_t>& Missing() const { return FMissing; }

private:
  bool NextPart();

  std::vector<TAtlasPart> FParts;
  TGifRules FRules;
  size_t FPart = 0;           // the part FCurrent reads
  int32_t FPartFramesRead = 0;
  std::unique_ptr<TFrameSource> FCurrent;
  std::vector<uint32_t> FPixels; // transparent beyond the last frame's own pixels
  int32_t FDrawnWidth = 0;       // the last frame's own pixels, at the top left
  int32_t FDrawnHeight = 0;
  TImageData FFrame;
  std::vector<int32_t> FMissing;
};
