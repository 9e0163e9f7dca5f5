// Composition of animated PNG frames into full canvases, one per animation frame.
#pragma once

#include <memory>
#include <vector>

#include "ImagingTypes.h"
#include "png/PngFileHandler.h"

namespace ImagingNetworkGraphics {

class TAPNGAnimator {
public:
  // Replaces Images (decoded at each frame's own fcTL size, in frame order) by the composed
  // canvases the animation shows. Images stays as it is when the frames need no composition:
  // they all cover the whole canvas, are replaced whole and are as many as acTL announces.
  static void Animate(TDynImageDataArray& Images, const TacTL& acTL,
                      const std::vector<std::unique_ptr<TFrameInfo>>& SrcFrames);
};

} // namespace ImagingNetworkGraphics
