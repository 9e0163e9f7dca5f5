// Composition of animated PNG frames into full canvases, one per animation frame.
#pragma once
#include "PngInternalOnly.h"

#include <memory>
#include <vector>

#include "ImagingTypes.h"
#include "PngFileHandler.h"

namespace ImagingNetworkGraphics {

// Values of the fcTL dispose and blend fields.
enum : uint8_t { DisposeNone = 0, DisposeBackground = 1, DisposePrevious = 2 };
enum : uint8_t { BlendSource = 0, BlendOver = 1 };

// The frame's place on the canvas. fcTL offsets are unsigned 32-bit; anything beyond the canvas
// draws nothing, so they are limited to the canvas to keep the rectangle arithmetic in range.
TRect FramePlacement(const TFrameInfo& Frame, int32_t CanvasWidth, int32_t CanvasHeight);

class TAPNGAnimator {
public:
  // Replaces Images (decoded at each frame's own fcTL size, in frame order) by the composed
  // canvases the animation shows. Images stays as it is when the frames need no composition:
  // they all cover the whole canvas, are replaced whole and are as many as acTL announces.
  static void Animate(TDynImageDataArray& Images, const TacTL& acTL,
                      const std::vector<std::unique_ptr<TFrameInfo>>& SrcFrames);

  // False when the decoded frames already are the animation: all cover the whole canvas, are
  // replaced whole and are as many as acTL announces.
  static bool NeedsComposition(const TacTL& acTL, const std::vector<std::unique_ptr<TFrameInfo>>& Frames);
  // 1 when the default image has no fcTL of its own and so is only what viewers without APNG
  // support show; 0 when it is the first animation frame.
  static size_t FirstAnimationFrame(const TacTL& acTL, const std::vector<std::unique_ptr<TFrameInfo>>& Frames);
  // Raises EImagingError for a canvas of no pixels, and when the composed frames (one whole
  // canvas each) would exceed the pixel-count limit together; checked before anything is decoded.
  static void CheckComposedPixels(const TacTL& acTL, const std::vector<std::unique_ptr<TFrameInfo>>& Frames);
};

} // namespace ImagingNetworkGraphics
