// Turning one frame's zlib stream of filtered (possibly interlaced) scanlines into an image.
#include <algorithm>
#include <cstring>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "ImagingUtility.h"
#include "PngFilters.h"
#include "PngInterlace.h"
#include "PngLoader.h"
#include "PngZLib.h"

namespace ImagingNetworkGraphics {

namespace {

struct TPixelLayout {
  TImageFormat Format = TImageFormat::Unknown;
  int32_t BitsPerPixel = 0; // in a filtered row
};

bool IsBlackWhitePalette(const TFrameInfo& Frame) {
  static const uint8_t BlackWhite[6] = {0, 0, 0, 255, 255, 255};
  return Frame.Palette.size() / 3 == 2 && std::equal(BlackWhite, BlackWhite + 6, Frame.Palette.begin());
}

TPixelLayout FramePixelLayout(const TFrameInfo& Frame) {
  const TIHDR& H = Frame.IHDR;
  const int32_t Depth = H.BitDepth;
  // A 1-bit image with transparency goes to Gray8/Index8 instead of Binary, which has no
  // room for the transparency to be applied.
  const bool HasTransparency = !Frame.Transparency.empty();
  switch (H.ColorType) {
  case ColorTypeGray:
    if (Depth == 1)
      return {HasTransparency ? TImageFormat::Gray8 : TImageFormat::Binary, 1};
    if (Depth == 2 || Depth == 4 || Depth == 8)
      return {TImageFormat::Gray8, Depth};
    if (Depth == 16)
      return {TImageFormat::Gray16, 16};
    break;
  case ColorTypeRGB:
    if (Depth == 8)
      return {TImageFormat::R8G8B8, 24};
    if (Depth == 16)
      return {TImageFormat::R16G16B16, 48};
    break;
  case ColorTypePalette:
    if (Depth == 1 && IsBlackWhitePalette(Frame) && !HasTransparency)
      return {TImageFormat::Binary, 1};
    if (Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8)
      return {TImageFormat::Index8, Depth};
    break;
  case ColorTypeGrayAlpha:
    if (Depth == 8)
      return {TImageFormat::A8Gray8, 16};
    if (Depth == 16)
      return {TImageFormat::A16Gray16, 32};
    break;
  case ColorTypeRGBA:
    if (Depth == 8)
      return {TImageFormat::A8R8G8B8, 32};
    if (Depth == 16)
      return {TImageFormat::A16R16G16B16, 64};
    break;
  default:
    break;
  }
  return {};
}

void CheckHeader(const TFrameInfo& Frame) {
  const TIHDR& H = Frame.IHDR;
  if (H.Compression != 0)
    RaiseImagingError("Unknown PNG compression method %d. File may be corrupted.", {int(H.Compression)});
  if (H.Filter != 0 && H.Filter != FilterMethodIntrapixel)
    RaiseImagingError("Unknown PNG filter method %d. File may be corrupted.", {int(H.Filter)});
  if (H.Interlacing > 1)
    RaiseImagingError("Unknown PNG interlace method %d. File may be corrupted.", {int(H.Interlacing)});
  if (Frame.FrameWidth <= 0 || Frame.FrameHeight <= 0)
    RaiseImagingError("Invalid PNG frame size %dx%d. File may be corrupted.",
                      {Frame.FrameWidth, Frame.FrameHeight});
}

// PNG stores red first; the target formats store blue first.
void SwapRedBlue(uint8_t* Row, int64_t PixelCount, int32_t BitDepth, int32_t BytesPerPixel) {
  if (BitDepth == 8) {
    for (int64_t I = 0; I < PixelCount; ++I, Row += BytesPerPixel)
      std::swap(Row[0], Row[2]);
  } else {
    for (int64_t I = 0; I < PixelCount; ++I, Row += BytesPerPixel) {
      std::swap(Row[0], Row[4]);
      std::swap(Row[1], Row[5]);
    }
  }
}

// Sub-byte samples become one byte each, taken from the most significant bits down.
void ExpandPackedPixels(const uint8_t* Packed, int64_t PackedRowSize, uint8_t* Pixels, int32_t Width,
                        int32_t Height, int32_t BitDepth, bool ScaleToByte) {
  const uint32_t Mask = (1u << BitDepth) - 1;
  const uint32_t Scale = ScaleToByte ? 255u / Mask : 1u;
  const int32_t PerByte = 8 / BitDepth;
  for (int32_t Y = 0; Y < Height; ++Y) {
    const uint8_t* Src = Packed + Y * PackedRowSize;
    uint8_t* Dst = Pixels + int64_t(Y) * Width;
    for (int32_t X = 0; X < Width; ++X) {
      const int32_t Shift = 8 - BitDepth * (X % PerByte + 1);
      Dst[X] = uint8_t(((Src[X / PerByte] >> Shift) & Mask) * Scale);
    }
  }
}

// MNG's filter method 64: red and blue were stored as differences to green.
void UndoIntrapixelDifferencing(uint8_t* Pixels, int64_t PixelCount, int32_t BitDepth, int32_t BytesPerPixel) {
  for (int64_t I = 0; I < PixelCount; ++I, Pixels += BytesPerPixel) {
    if (BitDepth == 8) {
      Pixels[0] = uint8_t(Pixels[0] + Pixels[1]);
      Pixels[2] = uint8_t(Pixels[2] + Pixels[1]);
    } else {
      // Samples are still big-endian here.
      const uint32_t Green = (uint32_t(Pixels[2]) << 8) | Pixels[3];
      for (int32_t Offset : {0, 4}) {
        const uint32_t Value = ((uint32_t(Pixels[Offset]) << 8) | Pixels[Offset + 1]) + Green;
        Pixels[Offset] = uint8_t(Value >> 8);
        Pixels[Offset + 1] = uint8_t(Value);
      }
    }
  }
}

void SwapSampleBytes(uint8_t* Data, int64_t ByteCount) {
  for (int64_t I = 0; I + 1 < ByteCount; I += 2)
    std::swap(Data[I], Data[I + 1]);
}

} // namespace

void TNGFileLoader::LoadImageFromPNGFrame(const TFrameInfo& Frame, TImageData& Image, int32_t* RowsDecoded) {
  CheckHeader(Frame);
  const TIHDR& H = Frame.IHDR;
  const TPixelLayout Layout = FramePixelLayout(Frame);
  if (Layout.Format == TImageFormat::Unknown)
    RaiseImagingError("Unsupported PNG colour type %d with bit depth %d.", {int(H.ColorType), int(H.BitDepth)});

  const int32_t Width = Frame.FrameWidth;
  const int32_t Height = Frame.FrameHeight;
  CheckPixelCountLimit(Width, Height, "PNG frame");
  // zlib would only say "buffer error" about an empty stream.
  if (Frame.IDATMemory.empty() && !RowsDecoded) {
    if (Frame.Index == 0)
      RaiseImagingError("the PNG has no image data (IDAT)", {});
    RaiseImagingError("frame %d of the APNG has no image data (fdAT)", {Frame.Index});
  }

  const int32_t BitsPerPixel = Layout.BitsPerPixel;
  const int32_t BytesPerPixel = std::max(1, (BitsPerPixel + 7) / 8);
  const int64_t RowSize = PackedRowBytes(Width, BitsPerPixel);
  size_t Total = 0;
  const bool Packed = BitsPerPixel < 8 && Layout.Format != TImageFormat::Binary;
  const TImageFormatInfo* Info = GetFormatInfo(Layout.Format);
  ImagingAssert(Info != nullptr);
  // The image record counts bytes in 32 bits.
  if (!CheckedMul(size_t(RowSize), size_t(Height), Total) || Total > size_t(INT32_MAX) ||
      int64_t(Info->GetPixelsSize(Layout.Format, Width, 1)) * Height > INT32_MAX)
    RaiseImagingError("PNG frame of %dx%d pixels is too large to load.", {Width, Height});

  ReleaseImageData(Image);
  // Depths of 8 and 16 bits and Binary are unfiltered straight into the image's pixels; smaller
  // depths go through a packed buffer first and are expanded afterwards. Every row of a plain
  // image is written in full, so only interlaced images (whose passes are ORed or scattered
  // into place) need a zeroed buffer; skipping the clearing saves a pass over large images.
  uint8_t* Unfiltered =
      static_cast<uint8_t*>(H.Interlacing == 0 && !RowsDecoded ? AllocMem(Total) : AllocMemZero(Total));
  std::vector<uint8_t> Lines;
  try {
    // A frame that may break off is inflated by zlib, which gives out every byte the data it
    // has decodes to, as Chromium's decoder does.
    TZLibInflater Inflater(Frame.IDATMemory.data(), Frame.IDATMemory.size(),
                           RowsDecoded ? TInflateEngine::ZLib : TInflateEngine::Fastest);
    const bool IsColor = H.ColorType == ColorTypeRGB || H.ColorType == ColorTypeRGBA;
    if (RowsDecoded) *RowsDecoded = 0;
    bool BrokeOff = false;
    // Reads the next Count bytes of the stream; false when a frame that may break off does.
    auto ReadRow = [&](uint8_t* Buffer, size_t Count) {
      if (!RowsDecoded) {
        Inflater.Read(Buffer, Count);
        return true;
      }
      try {
        Inflater.Read(Buffer, Count);
        return true;
      } catch (const EBaseException&) {
        BrokeOff = true;
        return false;
      }
    };
    if (Frame.IDATMemory.empty()) {
      BrokeOff = true;
    } else if (H.Interlacing == 0) {
      // One filter byte, then the row; the prior row of row 0 is all zero.
      Lines.assign(size_t(RowSize) * 2 + 1, 0);
      uint8_t* Line = Lines.data();
      const uint8_t* Prior = Lines.data() + RowSize + 1;
      for (int32_t Y = 0; Y < Height; ++Y) {
        if (!ReadRow(Line, size_t(RowSize) + 1)) break;
        if (RowsDecoded) *RowsDecoded = Y + 1;
        if (IsColor)
          SwapRedBlue(Line + 1, Width, H.BitDepth, BytesPerPixel);
        uint8_t* Output = Unfiltered + Y * RowSize;
        // An unknown filter type leaves the row zero.
        if (!UnfilterRow(Line[0], BytesPerPixel, Line + 1, int32_t(RowSize), Output, Prior))
          std::memset(Output, 0, size_t(RowSize));
        Prior = Output;
      }
    } else {
      Lines.assign((size_t(RowSize) + 1) * 2, 0);
      uint8_t* Current = Lines.data();
      uint8_t* Previous = Lines.data() + RowSize + 1;
      for (const TAdam7Pass& Pass : Adam7Passes) {
        const int64_t PassWidth = Adam7PassWidth(Pass, Width);
        if (PassWidth == 0)
          continue;
        const int64_t PassRowSize = PackedRowBytes(PassWidth, BitsPerPixel);
        std::fill(Lines.begin(), Lines.end(), 0);
        for (int32_t Y = Pass.StartRow; Y < Height && !BrokeOff; Y += Pass.RowStep) {
          if (!ReadRow(Current, size_t(PassRowSize) + 1)) break;
          if (IsColor)
            SwapRedBlue(Current + 1, PassWidth, H.BitDepth, BytesPerPixel);
          // An unknown filter type leaves the filtered bytes as they are.
          UnfilterRow(Current[0], BytesPerPixel, Current + 1, int32_t(PassRowSize), Current + 1, Previous + 1);
          PlacePassPixels(Current + 1, int32_t(PassWidth), Unfiltered + Y * RowSize, Pass, BitsPerPixel, Width);
          std::swap(Current, Previous);
        }
      }
    }
    if (BrokeOff && H.Interlacing != 0) {
      std::memset(Unfiltered, 0, Total);
    } else if (!BrokeOff && RowsDecoded) {
      *RowsDecoded = Height;
      try {
        Inflater.Finish();
      } catch (const EBaseException&) {
        // The rows are all there: what follows them does not matter to a frame shown in part.
      }
    } else if (!BrokeOff) {
      Inflater.Finish();
    }

    Image.Width = Width;
    Image.Height = Height;
    Image.Format = Layout.Format;
    Image.Size = Info->GetPixelsSize(Layout.Format, Width, Height);
    if (Packed) {
      uint8_t* Pixels = static_cast<uint8_t*>(AllocMem(size_t(Image.Size)));
      ExpandPackedPixels(Unfiltered, RowSize, Pixels, Width, Height, H.BitDepth,
                         Layout.Format == TImageFormat::Gray8);
      FreeBlock(Unfiltered);
      Unfiltered = Pixels;
    }
    Image.Bits = Unfiltered;
    Unfiltered = nullptr;
    // The colour table is filled in by ApplyFrameSettings; until then it is all zero, as in
    // any newly created indexed image.
    if (Info->PaletteEntries > 0)
      Image.Palette = static_cast<PPalette32>(AllocMemZero(size_t(Info->PaletteEntries) * sizeof(TColor32Rec)));
  } catch (...) {
    FreeBlock(Unfiltered);
    FreeBlock(Image.Bits);
    ClearImageData(Image);
    throw;
  }

  const int64_t PixelCount = int64_t(Width) * Height;
  if (H.Filter == FilterMethodIntrapixel && (H.ColorType == ColorTypeRGB || H.ColorType == ColorTypeRGBA))
    UndoIntrapixelDifferencing(static_cast<uint8_t*>(Image.Bits), PixelCount, H.BitDepth, BytesPerPixel);
  if (H.BitDepth == 16)
    SwapSampleBytes(static_cast<uint8_t*>(Image.Bits), PixelCount * BytesPerPixel);
}

} // namespace ImagingNetworkGraphics
