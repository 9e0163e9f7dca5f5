/*
 * Spreads one decoded Adam7 pass row across its full-size image row. Pass pixel K lands at column
 * StartColumn + K * ColumnStep, and the loop stops at the image width. Pixels smaller than a byte
 * are merged in with OR, so the image row's bits for those columns must start at zero; larger
 * pixels are copied whole.
 */
#include "PngInterlace.h"

#include <cstring>

namespace ImagingNetworkGraphics {

void PlacePassPixels(const uint8_t* PassRow, int32_t PassWidth, uint8_t* ImageRow,
                     const TAdam7Pass& Pass, int32_t BitsPerPixel, int32_t Width) {
  if (BitsPerPixel < 8) {
    const int32_t PixelsPerByte = 8 / BitsPerPixel;
    const uint32_t Mask = (1u << BitsPerPixel) - 1;
    for (int32_t K = 0; K < PassWidth; ++K) {
      const int32_t Column = Pass.StartColumn + K * Pass.ColumnStep;
      if (Column >= Width)
        break;
      // Pixels sit from the most significant bits down, in the pass row and in the image row.
      const int32_t SourceShift = 8 - BitsPerPixel * (K % PixelsPerByte + 1);
      const uint32_t Value = (PassRow[K / PixelsPerByte] >> SourceShift) & Mask;
      // For 2-bit pixels at column 5, there are 4 pixels per byte, so the pixel goes to byte 1
      // with shift 8 - 2*(1+1) = 4.
      const int32_t TargetShift = 8 - BitsPerPixel * (Column % PixelsPerByte + 1);
      ImageRow[Column / PixelsPerByte] |= static_cast<uint8_t>(Value << TargetShift);
    }
    return;
  }
  // For example, 48 bits per pixel makes a 6-byte copy for each pixel.
  const int32_t PixelBytes = BitsPerPixel / 8;
  for (int32_t K = 0; K < PassWidth; ++K) {
    const int32_t Column = Pass.StartColumn + K * Pass.ColumnStep;
    if (Column >= Width)
      break;
    std::memcpy(ImageRow + static_cast<size_t>(Column) * PixelBytes,
                PassRow + static_cast<size_t>(K) * PixelBytes, static_cast<size_t>(PixelBytes));
  }
}

} // namespace ImagingNetworkGraphics
