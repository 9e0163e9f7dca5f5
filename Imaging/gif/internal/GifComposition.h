// Turning raw GIF frames into the pictures an animation shows, one frame after another on one
// canvas, under either rule set: the library's own (the canvas starts and is restored with the
// background colour, "restore previous" replays earlier frames) or the browsers' (a transparent
// canvas, "restore previous" gives back the canvas as it was).
#pragma once
#include "GifInternalOnly.h"

#include <cstdint>
#include <memory>

#include "ImagingTypes.h"
#include "GifTypes.h"
#include "gif/ImagingGif.h"

class TGifCanvas {
public:
  // A canvas of Width x Height; Image() is valid once the first frame is composed. Under library
  // rules, AnyRestorePrevious makes it keep the state a replay needs (one more canvas and a mask).
  static std::unique_ptr<TGifCanvas> Create(TGifRules Rules, int32_t Width, int32_t Height,
                                            bool AnyRestorePrevious);
  virtual ~TGifCanvas();
  TGifCanvas(const TGifCanvas&) = delete;
  TGifCanvas& operator=(const TGifCanvas&) = delete;

  // Applies the previous frame's disposal and draws Frame (Index8; palette entries with alpha 0,
  // the transparent index and those beyond the colour table, are not drawn) placed by Info.
  virtual void Compose(const TImageData& Frame, const TFrameInfo& Info) = 0;
  // The A8R8G8B8 canvas after the last frame composed.
  const TImageData& Image() const { return FImage; }

protected:
  TGifCanvas(int32_t Width, int32_t Height);
  TImageData FImage{};
};

// Replaces the raw Index8 Frames, index for index, by composed frames of CompositionWidth x
// CompositionHeight under the library's rules. Infos holds the frames' records; every frame lies
// inside the composition size. When the composed frames together would exceed MaxPixelCount
// pixels, the error is raised before anything is allocated. On failure Frames is left as it was.
void BuildAnimationFrames(TDynImageDataArray& Frames, const TFrameInfoList& Infos,
                          int32_t CompositionWidth, int32_t CompositionHeight);

// Copies the Index8 image Src onto the A8R8G8B8 image Dest at (X, Y): each pixel whose palette
// entry has a non-zero alpha overwrites the destination with that entry; the others leave it.
// Src must lie inside Dest (checked by assertion).
void PasteOpaquePixels(TImageData& Dest, const TImageData& Src, int32_t X, int32_t Y);
