// Frames straight onto a palette sheet. A GIF's pixels are palette indexes to begin with, so the
// sheet's colours are learnt from the entries the frames' pixels use (no colour is looked up per
// pixel, TAnimationFrameStream::UsedColors), and the frames are composed as indexes of the
// sheet's palette instead of as colours that would have to be looked up again before writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ImagingTypes.h"
#include "png/PngPaletteMap.h"

// Rewrites a decoded frame's palette (TAnimationFrameStream::SetPaletteRewrite) so that the canvas
// composes, instead of each colour, 0xFF000000 | its index in the sheet's palette; transparent
// pixels stay 0, which is transparent black's index. The low byte of every composed pixel is
// then the index the PNG writer wants.
class TSheetIndexRewrite {
public:
  // SheetPalette: the sheet's colours as handed to the PNG writer, transparent black among them.
  explicit TSheetIndexRewrite(const std::vector<uint32_t>& SheetPalette);
  // Raises EImagingError when a pixel of Frame uses a colour the sheet's palette lacks.
  void operator()(TImageData& Frame) const;

private:
  ImagingNetworkGraphics::TPngPaletteMap FMap; // the writer's order of the palette
};
