// Helpers shared by the ImagingOperations*.cpp files; not part of the public interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ImagingTypes.h"

namespace ImagingOperationsDetail {

// The description of a valid image's format (the caller has checked validity).
const TImageFormatInfo& InfoOf(const TImageData& Image);

[[noreturn]] void RaiseUnsupportedPixelSize(int32_t BytesPerPixel);

// CreateImageData for the work images of an operation: a size the record cannot hold (more
// than 2 GiB of pixels) raises EImagingError instead of answering false, so the operation
// never carries on with an empty record in its hands.
void CreateWorkImage(int32_t Width, int32_t Height, TImageFormat Format, TImageData& Image);

// Address of pixel (X, Y) of an ordinary-format image.
inline uint8_t* PixelAddress(const TImageData& Image, int32_t X, int32_t Y, int32_t BytesPerPixel) {
  return static_cast<uint8_t*>(Image.Bits) +
         (size_t(Y) * size_t(Image.Width) + size_t(X)) * size_t(BytesPerPixel);
}

// Block-compressed and 1-bit images have no pixel accessors. Operations that touch pixels
// decompress such an image to A8R8G8B8 on construction and recompress it with Restore() once
// their work succeeded. On a fault the image is left decompressed (still valid), because
// recompressing during unwinding could itself fail.
class TOrdinaryPixels {
public:
  explicit TOrdinaryPixels(TImageData& Image);
  TOrdinaryPixels(const TOrdinaryPixels&) = delete;
  TOrdinaryPixels& operator=(const TOrdinaryPixels&) = delete;
  void Restore();

private:
  TImageData& FImage;
  TImageFormat FOriginalFormat;
  bool FConverted;
};

// The source of a copy or stretch in the destination's format: the source record itself when
// the formats agree, otherwise a converted clone that lives as long as this object.
class TWorkingSource {
public:
  TWorkingSource(const TImageData& Source, TImageFormat Format);
  ~TWorkingSource();
  TWorkingSource(const TWorkingSource&) = delete;
  TWorkingSource& operator=(const TWorkingSource&) = delete;
  const TImageData& Image() const { return *FImage; }

private:
  TImageData FClone;
  const TImageData* FImage;
};

template <size_t N> struct TPixelSize {
  static constexpr size_t Bytes = N;
};

// Calls Work(TPixelSize<N>{}) for the pixel size of an ordinary format, so that row loops are
// instantiated per size and move whole pixels with fixed-size copies. The choice is made once
// per image.
template <typename TWork> void DispatchPixelSize(int32_t BytesPerPixel, TWork&& Work) {
  switch (BytesPerPixel) {
  case 1: Work(TPixelSize<1>{}); break;
  case 2: Work(TPixelSize<2>{}); break;
  case 3: Work(TPixelSize<3>{}); break;
  case 4: Work(TPixelSize<4>{}); break;
  case 6: Work(TPixelSize<6>{}); break;
  case 8: Work(TPixelSize<8>{}); break;
  case 12: Work(TPixelSize<12>{}); break;
  case 16: Work(TPixelSize<16>{}); break;
  default: RaiseUnsupportedPixelSize(BytesPerPixel);
  }
}

// True when the rectangle lies wholly inside an image of ImageWidth x ImageHeight pixels.
bool RectInsideImage(int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t ImageWidth, int32_t ImageHeight);

} // namespace ImagingOperationsDetail
