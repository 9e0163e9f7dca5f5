// Rectangle operations: raw copies, fills, colour replacement and stretching between images.
#include "ImagingOperations.h"

#include <cstring>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperationsInternal.h"
#include "ImagingResampling.h"
#include "ImagingUtility.h"

using namespace ImagingOperationsDetail;

namespace {

// Clipping always works against the whole image, starting at the origin.
TRect WholeImage(const TImageData& Image) { return {0, 0, Image.Width, Image.Height}; }

// Fills the first row of the rectangle with the pattern's fill loop, then copies that row
// into the others.
void FillRows(TImageData& Image, int32_t X, int32_t Y, int32_t Width, int32_t Height, const void* FillColor) {
  // Bpp is read after the caller's TOrdinaryPixels has run, so for a block or 1-bit image it is
  // that of the decompressed A8R8G8B8 pixels, and FillColor must be given in that layout.
  const int32_t Bpp = InfoOf(Image).BytesPerPixel;
  const size_t RowBytes = size_t(Width) * size_t(Bpp);
  uint8_t* First = PixelAddress(Image, X, Y, Bpp);
  switch (Bpp) {
  case 1: FillBytes(First, int64_t(RowBytes), *static_cast<const uint8_t*>(FillColor)); break;
  case 2: {
    uint16_t Value;
    // The colour is copied into a local word, so FillColor is never read as a uint16_t through a
    // pointer that may be unaligned.
    std::memcpy(&Value, FillColor, sizeof Value);
    FillWords(First, int64_t(RowBytes), Value);
    break;
  }
  case 4: {
    uint32_t Value;
    std::memcpy(&Value, FillColor, sizeof Value);
    FillDWords(First, int64_t(RowBytes), Value);
    break;
  }
  default:
    // Pixel sizes without a fill routine, such as 3, 6, 8, 12 or 16 bytes, are written one pixel
    // at a time.
    for (int32_t I = 0; I < Width; ++I) std::memcpy(First + size_t(I) * size_t(Bpp), FillColor, size_t(Bpp));
  }
  // Later rows copy the finished first row whole; with Height 1 this loop does nothing.
  for (int32_t Row = 1; Row < Height; ++Row) std::memcpy(PixelAddress(Image, X, Y + Row, Bpp), First, RowBytes);
}

void ReplaceInRows(TImageData& Image, int32_t X, int32_t Y, int32_t Width, int32_t Height, const void* OldColor,
                   const void* NewColor) {
  const int32_t Bpp = InfoOf(Image).BytesPerPixel;
  DispatchPixelSize(Bpp, [&](auto Size) {
    constexpr size_t N = decltype(Size)::Bytes;
    // Both colours are copied out before the walk, so the comparison stays fixed even if OldColor
    // or NewColor point into the pixels being replaced.
    uint8_t Old[N], New[N];
    std::memcpy(Old, OldColor, N);
    std::memcpy(New, NewColor, N);
    for (int32_t Row = 0; Row < Height; ++Row) {
      uint8_t* P = PixelAddress(Image, X, Y + Row, Bpp);
      for (int32_t I = 0; I < Width; ++I, P += N)
        if (std::memcmp(P, Old, N) == 0) std::memcpy(P, New, N);
    }
  });
}

} // namespace

bool CopyImageRect(const TImageData& SrcImage, int32_t SrcX, int32_t SrcY, int32_t Width, int32_t Height,
                   TImageData& DstImage, int32_t DstX, int32_t DstY) {
  if (!IsImageDataValid(SrcImage) || !IsImageDataValid(DstImage)) return false;
  // ClipCopyRect works on the local copies of the positions and the size; if the result is empty
  // the copy returns false, unlike a fill, which counts an empty rectangle as done.
  ClipCopyRect(SrcX, SrcY, Width, Height, DstX, DstY, SrcImage.Width, SrcImage.Height, WholeImage(DstImage));
  if (Width <= 0 || Height <= 0) return false;
  // The copy below trusts the clipped rectangle; never let it reach outside either image.
  if (!RectInsideImage(SrcX, SrcY, Width, Height, SrcImage.Width, SrcImage.Height) ||
      !RectInsideImage(DstX, DstY, Width, Height, DstImage.Width, DstImage.Height))
    return false;
  try {
    // The destination is made ordinary first, so DstImage.Format below is the format the source is
    // converted to, and one Bpp serves both images.
    TOrdinaryPixels DstPixels(DstImage);
    {
      // The inner block ends Source, and with it any converted clone, before Restore recompresses
      // the destination.
      TWorkingSource Source(SrcImage, DstImage.Format);
      const int32_t Bpp = InfoOf(DstImage).BytesPerPixel;
      const size_t RowBytes = size_t(Width) * size_t(Bpp);
      // memmove rather than memcpy, because when both images share pixels a source row and a
      // destination row can overlap.
      for (int32_t Row = 0; Row < Height; ++Row)
        std::memmove(PixelAddress(DstImage, DstX, DstY + Row, Bpp), PixelAddress(Source.Image(), SrcX, SrcY + Row, Bpp),
                     RowBytes);
    }
    DstPixels.Restore();
    return true;
  } catch (...) {
    RaiseImagingError("Error while copying rect from image %s to image %s.",
                      {DescribeImageData(SrcImage), DescribeImageData(DstImage)});
  }
}

bool FillImageRect(TImageData& Image, int32_t X, int32_t Y, int32_t Width, int32_t Height, const void* FillColor) {
  ImagingAssert(FillColor != nullptr);
  if (!IsImageDataValid(Image)) return false;
  ClipFillRect(X, Y, Width, Height, WholeImage(Image));
  // An empty fill after clipping counts as success.
  if (Width <= 0 || Height <= 0) return true;
  try {
    TOrdinaryPixels Pixels(Image);
    FillRows(Image, X, Y, Width, Height, FillColor);
    Pixels.Restore();
    return true;
  } catch (...) {
    RaiseImagingError("Error while filling rectangle X:%d Y:%d W:%d H:%d in image %s",
                      {X, Y, Width, Height, DescribeImageData(Image)});
  }
}

bool ReplaceImageColor(TImageData& Image, int32_t X, int32_t Y, int32_t Width, int32_t Height, const void* OldColor,
                       const void* NewColor) {
  ImagingAssert(OldColor != nullptr && NewColor != nullptr);
  if (!IsImageDataValid(Image)) return false;
  ClipFillRect(X, Y, Width, Height, WholeImage(Image));
  if (Width <= 0 || Height <= 0) return true;
  try {
    TOrdinaryPixels Pixels(Image);
    // Matching compares every byte of a pixel, so only exact matches inside the clipped rectangle
    // change.
    ReplaceInRows(Image, X, Y, Width, Height, OldColor, NewColor);
    Pixels.Restore();
    return true;
  } catch (...) {
    RaiseImagingError("Error while replacing colors in rectangle X:%d Y:%d W:%d H:%d of image %s",
                      {X, Y, Width, Height, DescribeImageData(Image)});
  }
}

bool StretchImageRect(const TImageData& SrcImage, int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                      TImageData& DstImage, int32_t DstX, int32_t DstY, int32_t DstWidth, int32_t DstHeight,
                      TResizeFilter Filter) {
  if (!IsImageDataValid(SrcImage) || !IsImageDataValid(DstImage)) return false;
  // An empty or inverted rectangle has no scale to keep; clipping would divide by it.
  if (SrcWidth <= 0 || SrcHeight <= 0 || DstWidth <= 0 || DstHeight <= 0) return false;
  // ClipStretchRect may shrink both rectangles, so they are tested again for emptiness and bounds
  // afterwards.
  ClipStretchRect(SrcX, SrcY, SrcWidth, SrcHeight, DstX, DstY, DstWidth, DstHeight, SrcImage.Width, SrcImage.Height,
                  WholeImage(DstImage));
  // Equal sizes after clipping need no resampling and go through the plain copy, which runs its
  // own clipping and checks.
  if (SrcWidth == DstWidth && SrcHeight == DstHeight)
    return CopyImageRect(SrcImage, SrcX, SrcY, SrcWidth, SrcHeight, DstImage, DstX, DstY);
  if (SrcWidth <= 0 || SrcHeight <= 0 || DstWidth <= 0 || DstHeight <= 0) return false;
  if (!RectInsideImage(SrcX, SrcY, SrcWidth, SrcHeight, SrcImage.Width, SrcImage.Height) ||
      !RectInsideImage(DstX, DstY, DstWidth, DstHeight, DstImage.Width, DstImage.Height))
    return false;
  try {
    // As in the copy, the destination is made ordinary before the source is converted to its
    // format.
    TOrdinaryPixels DstPixels(DstImage);
    {
      TWorkingSource Source(SrcImage, DstImage.Format);
      // Filtering would blend palette indices, which means nothing.
      if (InfoOf(DstImage).IsIndexed) Filter = rfNearest;
      // A negative kernel index selects nearest sampling; any other index picks the matching
      // entries of KernelTable and KernelRadii.
      const int32_t Kernel = ResizeFilterKernelIndex(Filter);
      if (Kernel < 0)
        NearestStretchRect(Source.Image(), SrcX, SrcY, SrcWidth, SrcHeight, DstImage, DstX, DstY, DstWidth, DstHeight);
      else
        ResampleRect(Source.Image(), SrcX, SrcY, SrcWidth, SrcHeight, DstImage, DstX, DstY, DstWidth, DstHeight,
                     KernelTable[Kernel], KernelRadii[Kernel], false);
    }
    DstPixels.Restore();
    return true;
  } catch (...) {
    RaiseImagingError("Error while stretching rect from image %s to image %s.",
                      {DescribeImageData(SrcImage), DescribeImageData(DstImage)});
  }
}
