// A sequence of still images as one animation: each file is opened, decoded and let go in turn,
// so memory holds one file and one frame however many there are. Frames of different sizes are
// placed at the top-left of a canvas as wide as the widest and as high as the highest, the way
// editors import layers and engines anchor sprites, so that no frame is scaled or cut.
#pragma once

#include <memory>

#include "FrameSequence.h"
#include "FrameSource.h"

class TSequenceFrameSource : public TFrameSource {
public:
  // Reads the structure of every file (no pixel is decoded where the codec has a frame stream).
  // Raises EImagingError naming the file that is no image this program reads, or an animation
  // of several frames, which belongs on a sheet of its own.
  TSequenceFrameSource(TFrameSequence Sequence, int32_t DelayMs, TGifRules Rules);
  ~TSequenceFrameSource() override;

  bool NextFrame(const TImageData*& Frame) override;
  const TFrameSequence& Sequence() const { return FSequence; }

private:
  // The frame's place at the canvas's top-left, the rest transparent.
  const TImageData* OnCanvas(const TImageData& Frame);

  TFrameSequence FSequence;
  TGifRules FRules;
  std::vector<std::pair<int32_t, int32_t>> FSizes; // of each file, to see a file change between reads
  std::unique_ptr<TFrameSource> FCurrent;
  TImageData FCanvas;
};
