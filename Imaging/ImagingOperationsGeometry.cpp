// Whole-image geometry: flipping, mirroring, resizing and fitting.
#include "ImagingOperations.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperationsInternal.h"
#include "ImagingUtility.h"

using namespace ImagingOperationsDetail;

namespace {

// Swaps whole N-byte pixels from both ends of the row toward the middle until the pointers meet or
// cross, so an odd-width row keeps its centre pixel; with Width 3 and N 4, bytes 0..3 trade with
// bytes 8..11 and the loop stops when both pointers reach byte 4.
template <size_t N> void MirrorRow(uint8_t* Row, int32_t Width) {
  uint8_t* Left = Row;
  uint8_t* Right = Row + size_t(Width - 1) * N;
  uint8_t Temp[N];
  while (Left < Right) {
    std::memcpy(Temp, Left, N);
    std::memcpy(Left, Right, N);
    std::memcpy(Right, Temp, N);
    Left += N;
    Right -= N;
  }
}

} // namespace

bool FlipImageData(TImageData& Image) {
  if (!IsImageDataValid(Image)) return false;
  try {
    // The pixels are made ordinary before the row size is computed, so LineBytes uses the
    // decompressed format's bytes per pixel, not the block format's.
    TOrdinaryPixels Pixels(Image);
    const size_t LineBytes = size_t(Image.Width) * size_t(InfoOf(Image).BytesPerPixel);
    std::vector<uint8_t> Line(LineBytes);
    uint8_t* Bits = static_cast<uint8_t*>(Image.Bits);
    // Only the top half is walked, each row trading with its mirror row; with Height 5, rows 0 and
    // 4 and rows 1 and 3 swap while row 2 stays.
    for (int32_t I = 0; I < Image.Height / 2; ++I) {
      uint8_t* Top = Bits + size_t(I) * LineBytes;
      uint8_t* Bottom = Bits + size_t(Image.Height - 1 - I) * LineBytes;
      std::memcpy(Line.data(), Top, LineBytes);
      std::memcpy(Top, Bottom, LineBytes);
      std::memcpy(Bottom, Line.data(), LineBytes);
    }
    Pixels.Restore();
    return true;
  } catch (...) {
    RaiseImagingError("Error while flipping image. %s", {DescribeImageData(Image)});
  }
}

bool MirrorImageData(TImageData& Image) {
  if (!IsImageDataValid(Image)) return false;
  try {
    TOrdinaryPixels Pixels(Image);
    const int32_t Bpp = InfoOf(Image).BytesPerPixel;
    // The pixel size is chosen once, so every row runs MirrorRow with a compile-time N; a size
    // with no case raises before any row changes.
    DispatchPixelSize(Bpp, [&](auto Size) {
      constexpr size_t N = decltype(Size)::Bytes;
      for (int32_t Y = 0; Y < Image.Height; ++Y) MirrorRow<N>(PixelAddress(Image, 0, Y, Bpp), Image.Width);
    });
    Pixels.Restore();
    return true;
  } catch (...) {
    RaiseImagingError("Error while mirroring image. %s", {DescribeImageData(Image)});
  }
}

bool ResizeImageData(TImageData& Image, int32_t NewWidth, int32_t NewHeight, TResizeFilter Filter) {
  ImagingAssertMsg(NewWidth > 0 && NewHeight > 0, "New width or height is zero.");
  // False means nothing was done, not only failure: asking for the current size also returns
  // false.
  if (!IsImageDataValid(Image) || (NewWidth == Image.Width && NewHeight == Image.Height)) return false;
  TImageData Work;
  try {
    // Block formats round the new size up to whole blocks.
    CreateWorkImage(NewWidth, NewHeight, Image.Format, Work);
    StretchImageRect(Image, 0, 0, Image.Width, Image.Height, Work, 0, 0, Work.Width, Work.Height, Filter);
    // The old pixels are freed only after the stretch succeeded, so a failed stretch leaves Image
    // as it was.
    FreeBlock(Image.Bits);
    if (Image.Palette) {
      // Nearest sampling copied indices, so the original palette still describes them.
      FreeBlock(Work.Palette);
      Work.Palette = Image.Palette;
    }
    Image = Work;
    return true;
  } catch (...) {
    ReleaseImageData(Work);
    PrefixCurrentException("Error while resizing image.  %s", {DescribeImageData(Image)});
  }
}

void FitImageData(const TImageData& SrcImage, int32_t FitWidth, int32_t FitHeight, TResizeFilter Filter,
                  TImageData& DstImage) {
  if (!IsImageDataValid(SrcImage)) throw EImagingError("Invalid input image.");
  const TSize Fit = FitSizeInSize(SrcImage, FitWidth, FitHeight);
  // Built aside and moved into DstImage at the end, so that fitting an image into itself
  // reads the source before the record is replaced.
  TImageData Work;
  try {
    // CreateWorkImage needs positive sizes, so a computed 0 is raised to 1.
    CreateWorkImage(std::max(Fit.Width, 1), std::max(Fit.Height, 1), SrcImage.Format, Work);
    // Indexed images are stretched by nearest sampling, which copies indices, so the new palette
    // must hold the source's entries for those indices to keep their colours.
    if (SrcImage.Palette && Work.Palette)
      CopyPaletteEntries(SrcImage.Palette, Work.Palette, 0, 0, InfoOf(SrcImage).PaletteEntries);
    // With a computed size of 0 the stretch does nothing and the 1-pixel image stays zero.
    StretchImageRect(SrcImage, 0, 0, SrcImage.Width, SrcImage.Height, Work, 0, 0, Fit.Width, Fit.Height, Filter);
  } catch (...) {
    ReleaseImageData(Work);
    throw;
  }
  // The old destination is released only once the new image is complete, so a failure leaves
  // DstImage untouched, and fitting an image into itself frees the source only now.
  ReleaseImageData(DstImage);
  DstImage = Work;
}
