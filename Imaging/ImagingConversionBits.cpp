// Unpacking of 1-, 2- and 4-bit pixels into one byte each (1-bit images, low-depth codec rows).
#include <cstddef>
#include <cstdint>

#include "ImagingConversion.h"
#include "ImagingErrors.h"

namespace {

// BitsPerPixel divides 8; pixels are taken from the most significant bits of each byte first.
void ExpandPackedPixels(const void* Src, void* Dst, int32_t Width, bool Scale, int32_t SrcRowBytes, int32_t Height,
                        uint32_t BitsPerPixel) {
  if (Width <= 0 || Height <= 0) return;
  // A row shorter than its pixels would be read past its end.
  ImagingAssert(Src != nullptr && Dst != nullptr && int64_t(SrcRowBytes) * 8 >= int64_t(Width) * BitsPerPixel);
  const uint8_t* S = static_cast<const uint8_t*>(Src);
  uint8_t* D = static_cast<uint8_t*>(Dst);
  const uint32_t PixelsPerByte = 8 / BitsPerPixel;
  const uint32_t MaxValue = (1u << BitsPerPixel) - 1;
  const uint32_t Factor = Scale ? 255 / MaxValue : 1; // 255, 85 or 17: the largest value maps to 255
  for (int32_t Row = 0; Row < Height; ++Row) {
    const uint8_t* Line = S + size_t(Row) * size_t(SrcRowBytes);
    for (int32_t X = 0; X < Width; ++X) {
      const uint32_t Slot = uint32_t(X) % PixelsPerByte;
      const uint32_t Shift = 8 - BitsPerPixel * (Slot + 1);
      const uint32_t Value = (Line[uint32_t(X) / PixelsPerByte] >> Shift) & MaxValue;
      *D++ = uint8_t(Value * Factor);
    }
  }
}

} // namespace

void Expand1BitPixels(const void* Src, void* Dst, int32_t Width, bool Scale, int32_t SrcRowBytes, int32_t Height) {
  ExpandPackedPixels(Src, Dst, Width, Scale, SrcRowBytes, Height, 1);
}

void Expand2BitPixels(const void* Src, void* Dst, int32_t Width, bool Scale, int32_t SrcRowBytes, int32_t Height) {
  ExpandPackedPixels(Src, Dst, Width, Scale, SrcRowBytes, Height, 2);
}

void Expand4BitPixels(const void* Src, void* Dst, int32_t Width, bool Scale, int32_t SrcRowBytes, int32_t Height) {
  ExpandPackedPixels(Src, Dst, Width, Scale, SrcRowBytes, Height, 4);
}
