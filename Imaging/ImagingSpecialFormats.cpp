// Block-compressed and 1-bit formats: choosing the codec of a format, the 1-bit (Binary) codec,
// and the whole-image conversion path ConvertImageData takes when a special format is involved.
#include <algorithm>
#include <cstring>

#include "ImagingConversion.h"
#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "ImagingSpecialFormats.h"
#include "ImagingSpecialFormatsBlocks.h"

namespace {

const TImageFormatInfo& SpecialInfo(TImageFormat Format) {
  const PImageFormatInfo Info = GetFormatInfo(Format);
  ImagingAssertMsg(Info != nullptr && Info->IsSpecial, "Not a block-compressed or 1-bit format.");
  return *Info;
}

// The special image must hold at least as many bytes as its format's size rule asks for its
// dimensions; the codecs read and write exactly that many.
void CheckSpecialBuffer(const TImageData& Image, const TImageFormatInfo& Info) {
  ImagingAssertMsg(Image.Width > 0 && Image.Height > 0 && Image.Bits != nullptr, "Empty special-format image.");
  const int32_t Needed = Info.GetPixelsSize(Info.Format, Image.Width, Image.Height);
  if (Needed <= 0 || Image.Size < Needed)
    throw EImagingError(FormatText("%s image of %d x %d pixels holds %d bytes, %d needed.",
                                   {ImageFormatName(Info.Format), Image.Width, Image.Height, Image.Size, Needed}));
}

int32_t BinaryRowBytes(int32_t Width) { return (Width + 7) / 8; }

// Gray values above the threshold become set bits, most significant bit first in every byte.
void EncodeBinary(const uint8_t* Src, uint8_t* Dst, int32_t Width, int32_t Height, int32_t Threshold) {
  const int32_t RowBytes = BinaryRowBytes(Width);
  std::memset(Dst, 0, size_t(RowBytes) * size_t(Height));
  for (int32_t Y = 0; Y < Height; ++Y) {
    const uint8_t* Line = Src + size_t(Y) * size_t(Width);
    uint8_t* Out = Dst + size_t(Y) * size_t(RowBytes);
    for (int32_t X = 0; X < Width; ++X)
      if (Line[X] > Threshold) Out[X / 8] |= uint8_t(0x80 >> (X % 8));
  }
}

} // namespace

void DecodeSpecialImage(const TImageData& Image, void* Dst, TImageFormat Format) {
  const TImageFormatInfo& Info = SpecialInfo(Format);
  CheckSpecialBuffer(Image, Info);
  ImagingAssert(Dst != nullptr);
  const uint8_t* Src = static_cast<const uint8_t*>(Image.Bits);
  const int32_t W = Image.Width, H = Image.Height;
  switch (Format) {
  case TImageFormat::DXT1:
  case TImageFormat::DXT3:
  case TImageFormat::DXT5:
    SpecialBlocks::DecodeDXT(Src, static_cast<TColor32Rec*>(Dst), W, H, Format);
    break;
  case TImageFormat::BTC:
    SpecialBlocks::DecodeBTC(Src, static_cast<uint8_t*>(Dst), W, H);
    break;
  case TImageFormat::ATI1N:
    SpecialBlocks::DecodeATI1N(Src, static_cast<uint8_t*>(Dst), W, H);
    break;
  case TImageFormat::ATI2N:
    SpecialBlocks::DecodeATI2N(Src, static_cast<TColor32Rec*>(Dst), W, H);
    break;
  case TImageFormat::Binary:
    Expand1BitPixels(Src, Dst, W, true, BinaryRowBytes(W), H);
    break;
  default:
    ImagingAssertMsg(false, "No decoder for this format.");
  }
}

void EncodeSpecialImage(const void* Src, TImageData& Image, TImageFormat Format) {
  const TImageFormatInfo& Info = SpecialInfo(Format);
  CheckSpecialBuffer(Image, Info);
  ImagingAssert(Src != nullptr);
  uint8_t* Dst = static_cast<uint8_t*>(Image.Bits);
  const int32_t W = Image.Width, H = Image.Height;
  switch (Format) {
  case TImageFormat::DXT1:
  case TImageFormat::DXT3:
  case TImageFormat::DXT5:
    SpecialBlocks::EncodeDXT(static_cast<const TColor32Rec*>(Src), Dst, W, H, Format);
    break;
  case TImageFormat::BTC:
    SpecialBlocks::EncodeBTC(static_cast<const uint8_t*>(Src), Dst, W, H);
    break;
  case TImageFormat::ATI1N:
    SpecialBlocks::EncodeATI1N(static_cast<const uint8_t*>(Src), Dst, W, H);
    break;
  case TImageFormat::ATI2N:
    SpecialBlocks::EncodeATI2N(static_cast<const TColor32Rec*>(Src), Dst, W, H);
    break;
  case TImageFormat::Binary:
    // The option is read once per image; values outside a byte would make every or no pixel set.
    EncodeBinary(static_cast<const uint8_t*>(Src), Dst, W, H, std::clamp(BinaryThreshold, 0, 255));
    break;
  default:
    ImagingAssertMsg(false, "No encoder for this format.");
  }
}

bool FitToBlockSize(TImageData& Image, const TImageFormatInfo& DstInfo) {
  ImagingAssert(DstInfo.CheckDimensions != nullptr);
  int32_t Width = Image.Width, Height = Image.Height;
  DstInfo.CheckDimensions(DstInfo.Format, Width, Height);
  if (Width == Image.Width && Height == Image.Height) return false;
  // Stretched rather than padded, so the whole picture survives in whole blocks.
  ResizeImageData(Image, Width, Height, rfNearest);
  return true;
}

namespace {

void CreateOrFail(int32_t Width, int32_t Height, TImageFormat Format, TImageData& Image) {
  if (!CreateImageData(Width, Height, Format, Image))
    throw EImagingError(FormatText("Could not create a %d x %d image of format %s.",
                                   {Width, Height, ImageFormatName(Format)}));
}

void ConvertOrFail(TImageData& Image, TImageFormat Format) {
  if (!ConvertImageData(Image, Format))
    throw EImagingError(FormatText("Could not convert the working image to format %s.", {ImageFormatName(Format)}));
}

// A new image of the special DstInfo format encoded from Source (in DstInfo's nearest format,
// already fitted to whole blocks).
TImageData EncodeToNewImage(const TImageData& Source, const TImageFormatInfo& DstInfo) {
  TImageData Encoded;
  try {
    CreateOrFail(Source.Width, Source.Height, DstInfo.Format, Encoded);
    EncodeSpecialImage(Source.Bits, Encoded, DstInfo.Format);
  } catch (...) {
    ReleaseImageData(Encoded);
    throw;
  }
  return Encoded;
}

// A new image in SrcInfo's nearest ordinary format holding the decoded pixels of Image.
TImageData DecodeToNewImage(const TImageData& Image, const TImageFormatInfo& SrcInfo) {
  TImageData Decoded;
  try {
    CreateOrFail(Image.Width, Image.Height, SrcInfo.SpecialNearestFormat, Decoded);
    DecodeSpecialImage(Image, Decoded.Bits, SrcInfo.Format);
  } catch (...) {
    ReleaseImageData(Decoded);
    throw;
  }
  return Decoded;
}

} // namespace

// Image is replaced only once the new pixels exist, so a failure while decoding or converting
// leaves it as it was. Going into a special format from an ordinary one hands the pixels to the
// working copy first (as a conversion in place would), so a failure after that point leaves
// Image cleared rather than pointing at released blocks.
void ConvertSpecialFormat(TImageData& Image, const TImageFormatInfo& SrcInfo, const TImageFormatInfo& DstInfo) {
  if (SrcInfo.IsSpecial) {
    TImageData Work = DecodeToNewImage(Image, SrcInfo);
    try {
      if (DstInfo.IsSpecial) {
        if (DstInfo.SpecialNearestFormat != SrcInfo.SpecialNearestFormat)
          ConvertOrFail(Work, DstInfo.SpecialNearestFormat);
        FitToBlockSize(Work, DstInfo);
        TImageData Encoded = EncodeToNewImage(Work, DstInfo);
        ReleaseImageData(Work);
        Work = Encoded;
      } else {
        ConvertOrFail(Work, DstInfo.Format);
      }
    } catch (...) {
      ReleaseImageData(Work);
      throw;
    }
    ReleaseImageData(Image);
    Image = Work;
    return;
  }

  ImagingAssert(DstInfo.IsSpecial);
  // Work on a copy: a failure further on (the block-size rule, the encoder) must leave Image as
  // it was, and converting a record that shares Image's pixels would release them.
  TImageData Work;
  if (!CloneImageData(Image, Work)) RaiseImagingError("Could not copy the image for conversion.");
  try {
    ConvertOrFail(Work, DstInfo.SpecialNearestFormat);
    FitToBlockSize(Work, DstInfo);
    TImageData Encoded = EncodeToNewImage(Work, DstInfo);
    ReleaseImageData(Work);
    ReleaseImageData(Image);
    Image = Encoded;
  } catch (...) {
    ReleaseImageData(Work);
    throw;
  }
}
