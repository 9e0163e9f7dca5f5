/*
 * Turns the core's pixels of any format into BGRA display bitmaps. A reader for one pixel is
 * chosen by format, and each reader is wrapped in a templated row loop, while A8R8G8B8 rows are
 * copied with a single memcpy. CopyRegionToDisplayBitmap clips the rectangle and then copies it
 * row by row with the chosen row function. A special format is first cloned and converted to
 * A8R8G8B8, and that copy goes through the same function again. ImageDataToDisplayBitmap reshapes
 * the bitmap when needed and then copies the whole image at the origin.
 */
#include "ImagingFmx.h"

#include <bit>
#include <cstring>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingUtility.h"

// Display bitmaps are written byte by byte in the order blue, green, red, alpha, which is
// what QImage::Format_ARGB32 holds only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

namespace {

// Per-format pixel readers. 16-bit channels are little-endian, so their high byte is the
// second one; it is taken without rounding.
void Index8Pixel(const uint8_t* Src, uint8_t* Dst, const TImageFormatInfo&, PPalette32 Palette) {
  // The palette entry already holds a full colour with alpha, so its fields are only reordered
  // into blue, green, red, alpha bytes.
  const TColor32Rec& Entry = Palette[Src[0]];
  Dst[0] = Entry.B;
  Dst[1] = Entry.G;
  Dst[2] = Entry.R;
  Dst[3] = Entry.A;
}

void Gray8Pixel(const uint8_t* Src, uint8_t* Dst, const TImageFormatInfo&, PPalette32) {
  // The gray level goes into all three colour bytes, and the pixel is opaque.
  Dst[0] = Dst[1] = Dst[2] = Src[0];
  Dst[3] = 255;
}

void A8Gray8Pixel(const uint8_t* Src, uint8_t* Dst, const TImageFormatInfo&, PPalette32) {
  Dst[0] = Dst[1] = Dst[2] = Src[0];
  // In this format the gray byte comes first and the alpha byte second.
  Dst[3] = Src[1];
}

void Gray16Pixel(const uint8_t* Src, uint8_t* Dst, const TImageFormatInfo&, PPalette32) {
  // Src[1] is the high byte of the little-endian value, so a gray of 0x12AB is shown as 0x12.
  Dst[0] = Dst[1] = Dst[2] = Src[1];
  Dst[3] = 255;
}

void R8G8B8Pixel(const uint8_t* Src, uint8_t* Dst, const TImageFormatInfo&, PPalette32) {
  // The bytes of R8G8B8 already lie in memory in blue, green, red order, so they are copied as
  // they stand and alpha is set to opaque.
  Dst[0] = Src[0];
  Dst[1] = Src[1];
  Dst[2] = Src[2];
  Dst[3] = 255;
}

void A8R8G8B8Pixel(const uint8_t* Src, uint8_t* Dst, const TImageFormatInfo&, PPalette32) {
  // The memory layout of A8R8G8B8 matches the display layout, so the four bytes are copied
  // unchanged.
  std::memcpy(Dst, Src, 4);
}

void R16G16B16Pixel(const uint8_t* Src, uint8_t* Dst, const TImageFormatInfo&, PPalette32) {
  // The high bytes of the three 16-bit channels sit at offsets 1, 3 and 5.
  Dst[0] = Src[1];
  Dst[1] = Src[3];
  Dst[2] = Src[5];
  Dst[3] = 255;
}

void A16R16G16B16Pixel(const uint8_t* Src, uint8_t* Dst, const TImageFormatInfo&, PPalette32) {
  Dst[0] = Src[1];
  Dst[1] = Src[3];
  Dst[2] = Src[5];
  Dst[3] = Src[7];
}

void GenericPixel(const uint8_t* Src, uint8_t* Dst, const TImageFormatInfo& Info,
                  PPalette32 Palette) {
  // Any other format goes through the format's own 32-bit getter, which handles every format but
  // costs an indirect call per pixel.
  TColor32Rec Color = Info.GetPixel32(Src, &Info, Palette);
  Dst[0] = Color.B;
  Dst[1] = Color.G;
  Dst[2] = Color.R;
  Dst[3] = Color.A;
}

using TDisplayPixelFunc = void (*)(const uint8_t*, uint8_t*, const TImageFormatInfo&, PPalette32);
using TDisplayRowFunc = void (*)(const uint8_t* Src, uint8_t* Dst, int32_t Count,
                                 const TImageFormatInfo& Info, PPalette32 Palette);

TDisplayPixelFunc SelectDisplayPixel(TImageFormat Format) {
  switch (Format) {
  case TImageFormat::Index8: return Index8Pixel;
  case TImageFormat::Gray8: return Gray8Pixel;
  case TImageFormat::A8Gray8: return A8Gray8Pixel;
  case TImageFormat::Gray16: return Gray16Pixel;
  case TImageFormat::R8G8B8: return R8G8B8Pixel;
  case TImageFormat::Default:
  case TImageFormat::A8R8G8B8: return A8R8G8B8Pixel;
  case TImageFormat::R16G16B16: return R16G16B16Pixel;
  case TImageFormat::A16R16G16B16: return A16R16G16B16Pixel;
  default: return GenericPixel;
  }
}

// The pixel reader is a template argument so that each row loop is compiled with its
// reader inlined; the choice of row function is made once per copy.
template <TDisplayPixelFunc Pixel>
void DisplayRow(const uint8_t* Src, uint8_t* Dst, int32_t Count, const TImageFormatInfo& Info,
                PPalette32 Palette) {
  // Src steps by the format's pixel size while Dst always steps by 4 bytes.
  for (int32_t I = 0; I < Count; ++I, Src += Info.BytesPerPixel, Dst += 4)
    Pixel(Src, Dst, Info, Palette);
}

void CopyA8R8G8B8Row(const uint8_t* Src, uint8_t* Dst, int32_t Count, const TImageFormatInfo&,
                     PPalette32) {
  std::memcpy(Dst, Src, static_cast<size_t>(Count) * 4);
}

TDisplayRowFunc SelectDisplayRow(TImageFormat Format) {
  switch (Format) {
  case TImageFormat::Index8: return DisplayRow<Index8Pixel>;
  case TImageFormat::Gray8: return DisplayRow<Gray8Pixel>;
  case TImageFormat::A8Gray8: return DisplayRow<A8Gray8Pixel>;
  case TImageFormat::Gray16: return DisplayRow<Gray16Pixel>;
  case TImageFormat::R8G8B8: return DisplayRow<R8G8B8Pixel>;
  case TImageFormat::Default:
  // Default and A8R8G8B8 skip the per-pixel loop entirely.
  case TImageFormat::A8R8G8B8: return CopyA8R8G8B8Row;
  case TImageFormat::R16G16B16: return DisplayRow<R16G16B16Pixel>;
  case TImageFormat::A16R16G16B16: return DisplayRow<A16R16G16B16Pixel>;
  default: return DisplayRow<GenericPixel>;
  }
}

// Releases the converted copy of a special-format image however the inner copy ends.
class TImageDataScope {
public:
  TImageDataScope() = default;
  TImageDataScope(const TImageDataScope&) = delete;
  TImageDataScope& operator=(const TImageDataScope&) = delete;
  // The converted copy is released even when the nested copy throws.
  ~TImageDataScope() { ReleaseImageData(Data); }
  TImageData Data;
};

} // namespace

void FetchDisplayPixel(const uint8_t* Src, uint8_t* Dst, const TImageFormatInfo& Info,
                       PPalette32 Palette) {
  // The reader is chosen anew on each call, which fits single pixels but not whole rows.
  SelectDisplayPixel(Info.Format)(Src, Dst, Info, Palette);
}

void ImageDataToDisplayBitmap(const TImageData& Image, QImage& Bitmap) {
  ImagingAssertMsg(IsImageDataValid(Image), "Invalid image");
  // A new bitmap is allocated only when the size or format differs, so a bitmap of the right shape
  // keeps its buffer.
  if (Bitmap.width() != Image.Width || Bitmap.height() != Image.Height ||
      Bitmap.format() != QImage::Format_ARGB32) {
    Bitmap = QImage(Image.Width, Image.Height, QImage::Format_ARGB32);
    // A null QImage here means the pixel buffer could not be allocated.
    if (Bitmap.isNull())
      RaiseImagingError("Cannot create a display bitmap of %dx%d pixels",
                        {Image.Width, Image.Height});
  }
  CopyRegionToDisplayBitmap(Image, Bitmap, 0, 0, Image.Width, Image.Height, 0, 0);
}

void CopyRegionToDisplayBitmap(const TImageData& Image, QImage& Bitmap, int32_t SrcX, int32_t SrcY,
                               int32_t Width, int32_t Height, int32_t DstX, int32_t DstY) {
  ImagingAssertMsg(IsImageDataValid(Image), "Invalid image");
  ImagingAssertMsg(!Bitmap.isNull(), "Empty display bitmap");
  if (Bitmap.format() != QImage::Format_ARGB32)
    Bitmap.convertTo(QImage::Format_ARGB32);

  // The rectangle is clipped to both the image and the bitmap, and the checks below work on the
  // clipped values.
  ClipCopyRect(SrcX, SrcY, Width, Height, DstX, DstY, Image.Width, Image.Height,
               TRect{0, 0, Bitmap.width(), Bitmap.height()});
  PImageFormatInfo Info = GetFormatInfo(Image.Format);
  ImagingAssertMsg(Info != nullptr, "Unknown image format");

  // A special format has no addressable pixels, so it is cloned and converted to A8R8G8B8 first.
  // If either step fails, nothing is copied and no error is raised.
  if (Info->IsSpecial) {
    TImageDataScope Copy;
    if (CloneImageData(Image, Copy.Data) && ConvertImageData(Copy.Data, TImageFormat::A8R8G8B8))
      CopyRegionToDisplayBitmap(Copy.Data, Bitmap, SrcX, SrcY, Width, Height, DstX, DstY);
    return;
  }
  ImagingAssertMsg(!Info->IsIndexed || Image.Palette != nullptr, "Indexed image without palette");
  // A region that is empty after clipping copies nothing.
  if (Width <= 0 || Height <= 0)
    return;

  const TDisplayRowFunc CopyRow = SelectDisplayRow(Image.Format);
  // Source rows are tightly packed, so a 100-pixel R8G8B8 row takes 300 bytes.
  const size_t SrcPitch = static_cast<size_t>(Image.Width) * Info->BytesPerPixel;
  const auto* SrcBits = static_cast<const uint8_t*>(Image.Bits);
  for (int32_t Row = 0; Row < Height; ++Row) {
    // The size_t casts keep the offset of a large image from overflowing an int.
    const uint8_t* Src = SrcBits + static_cast<size_t>(SrcY + Row) * SrcPitch +
                         static_cast<size_t>(SrcX) * Info->BytesPerPixel;
    // Going through scanLine follows the bitmap's own row stride instead of assuming width × 4.
    uint8_t* Dst = Bitmap.scanLine(DstY + Row) + static_cast<size_t>(DstX) * 4;
    CopyRow(Src, Dst, Width, *Info, Image.Palette);
  }
}
