// Adam7, PNG's interlacing: seven passes, each a sub-image of every n-th pixel of every m-th row.
#pragma once
#include "PngInternalOnly.h"

#include <cstdint>

namespace ImagingNetworkGraphics {

struct TAdam7Pass {
  int32_t StartRow, StartColumn, RowStep, ColumnStep;
};

constexpr int32_t Adam7PassCount = 7;
inline constexpr TAdam7Pass Adam7Passes[Adam7PassCount] = {
    {0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
    {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1},
};

// Number of pixels (columns) of one row of the pass; 0 when the image is too narrow for it.
inline int64_t Adam7PassWidth(const TAdam7Pass& Pass, int64_t Width) {
  if (Pass.StartColumn >= Width)
    return 0;
  return (Width + Pass.ColumnStep - Pass.StartColumn - 1) / Pass.ColumnStep;
}

// Number of rows of the pass.
inline int64_t Adam7PassHeight(const TAdam7Pass& Pass, int64_t Height) {
  if (Pass.StartRow >= Height)
    return 0;
  return (Height + Pass.RowStep - Pass.StartRow - 1) / Pass.RowStep;
}

// Bytes of one packed pass row without its filter byte.
inline int64_t PackedRowBytes(int64_t Pixels, int32_t BitsPerPixel) {
  return (Pixels * BitsPerPixel + 7) / 8;
}

// Puts the pixels of one unfiltered pass row into their columns of the packed image row.
// Sub-byte depths (1, 2, 4) are ORed into place, so the image row must start zeroed; larger
// pixels are copied whole. Columns at or beyond Width are not placed.
void PlacePassPixels(const uint8_t* PassRow, int32_t PassWidth, uint8_t* ImageRow,
                     const TAdam7Pass& Pass, int32_t BitsPerPixel, int32_t Width);

} // namespace ImagingNetworkGraphics
