// The frames of an animation put back together from its sheet images: each frame's rectangle is
// copied from its image (turned back when the data says it was rotated) to its place in the full
// frame, on a transparent canvas the size of the animation's largest full frame (frames of a
// smaller full size sit at its top left, as the atlas drew them).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AnimationData.h"
#include "ImagingTypes.h"

// Owns one image record.
class TOwnedImage {
public:
  TOwnedImage() = default;
  ~TOwnedImage();
  TOwnedImage(const TOwnedImage&) = delete;
  TOwnedImage& operator=(const TOwnedImage&) = delete;
  TImageData& Data() { return FData; }
  const TImageData& Data() const { return FData; }

private:
  TImageData FData;
};

// The sheet images of the data, each decoded once when a frame first needs it (A8R8G8B8).
class TSheetImages {
public:
  explicit TSheetImages(const TAnimationData& Data) : FData(Data), FImages(Data.Images.size()) {}
  // Raises EImagingError naming the image when it is missing or cannot be decoded, and the
  // pixel limit's refusal for an image beyond it.
  const TImageData& Image(int32_t Index);

private:
  const TAnimationData& FData;
  std::vector<std::unique_ptr<TOwnedImage>> FImages;
};

// The canvas of Animation: the largest full frame among its frames. Raises EImagingError for an
// animation without frames or of more than 65536, and the pixel limit's refusal when one canvas, or the canvases of all
// its frames together (the GIF and APNG writers hold every frame), exceed it.
void AnimationCanvas(const TAnimationData& Data, const TAnimationSequence& Animation, int32_t& Width,
                     int32_t& Height);

// Calls Emit with each composed frame of Animation (valid during the call) and its duration.
// Raises EImagingError for a frame whose rectangle lies outside its image or whose place reaches
// past its full frame.
void RebuildFrames(const TAnimationData& Data, const TAnimationSequence& Animation, TSheetImages& Images,
                   const std::function<void(const TImageData& Frame, int32_t DurationMs)>& Emit);
