// Helpers shared by the image operations: temporary decompression of special formats and
// working copies of sources in the destination's format.
#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingOperationsInternal.h"

namespace ImagingOperationsDetail {

// Looks up the format's table entry and asserts it exists, so callers can use the reference
// without a null check.
const TImageFormatInfo& InfoOf(const TImageData& Image) {
  PImageFormatInfo Info = GetFormatInfo(Image.Format);
  ImagingAssert(Info != nullptr);
  return *Info;
}

void RaiseUnsupportedPixelSize(int32_t BytesPerPixel) {
  throw EImagingError(FormatText("Pixels of %d bytes are not supported here.", {BytesPerPixel}));
}

// CreateImageData signals failure by returning false; this turns that into an EImagingError naming
// the size and format.
void CreateWorkImage(int32_t Width, int32_t Height, TImageFormat Format, TImageData& Image) {
  if (!CreateImageData(Width, Height, Format, Image))
    throw EImagingError(FormatText("Cannot create an image of %d x %d pixels in format %s: it would be too large.",
                                   {Width, Height, ImageFormatName(Format)}));
}

// An image in a special format is converted in place to the default format, and FConverted records
// this so Restore knows whether to convert back to FOriginalFormat.
TOrdinaryPixels::TOrdinaryPixels(TImageData& Image)
    : FImage(Image), FOriginalFormat(Image.Format), FConverted(InfoOf(Image).IsSpecial) {
  if (FConverted) ConvertImageData(FImage, TImageFormat::Default);
}

void TOrdinaryPixels::Restore() {
  if (FConverted) {
    // Cleared before converting, so a second Restore does nothing.
    FConverted = false;
    ConvertImageData(FImage, FOriginalFormat);
  }
}

// When the formats match, FImage is the caller's image and nothing is copied; otherwise it points
// at this object's own converted clone.
TWorkingSource::TWorkingSource(const TImageData& Source, TImageFormat Format) : FImage(&Source) {
  if (Source.Format != Format) {
    CloneImageData(Source, FClone);
    ConvertImageData(FClone, Format);
    FImage = &FClone;
  }
}

TWorkingSource::~TWorkingSource() {
  try {
    ReleaseImageData(FClone);
  } catch (...) {
    // Releasing a clone we made cannot meaningfully fail; never throw from a destructor.
  }
}

bool RectInsideImage(int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t ImageWidth, int32_t ImageHeight) {
  // Sums are taken in 64 bits because X = 2147483647 with Width = 1 would overflow int32. Zero
  // width or height counts as inside.
  return X >= 0 && Y >= 0 && Width >= 0 && Height >= 0 && int64_t(X) + Width <= ImageWidth &&
         int64_t(Y) + Height <= ImageHeight;
}

} // namespace ImagingOperationsDetail
