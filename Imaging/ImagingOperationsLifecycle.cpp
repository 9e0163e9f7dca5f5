// Birth, death, copying and format conversion of image records.
#include "ImagingOperations.h"

#include <cstring>
#include <memory>

#include "ImagingConversion.h"
#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperationsInternal.h"
#include "ImagingSpecialFormats.h"
#include "ImagingUtility.h"

using namespace ImagingOperationsDetail;

namespace {

struct TBlockDeleter {
  void operator()(void* P) const { FreeBlock(P); }
};
// A heap block that is released unless ownership is handed to an image record.
using TOwnedBlock = std::unique_ptr<void, TBlockDeleter>;

} // namespace

bool CreateImageData(int32_t Width, int32_t Height, TImageFormat Format, TImageData& Image) {
  ImagingAssert(Width > 0 && Height > 0);
  ImagingAssert(IsKnownImageFormat(Format));
  try {
    ReleaseImageData(Image);
    Image.Width = Width;
    Image.Height = Height;
    Image.Format = Format == TImageFormat::Default ? DefaultImageFormat : Format;
    PImageFormatInfo Info = GetFormatInfo(Image.Format);
    if (!Info) {
      ClearImageData(Image);
      return false;
    }
    Info->CheckDimensions(Image.Format, Image.Width, Image.Height);
    // The size rules answer 0 for sizes that do not fit the record's 32-bit Size field.
    Image.Size = Info->GetPixelsSize(Image.Format, Image.Width, Image.Height);
    if (Image.Size == 0) {
      ClearImageData(Image);
      return false;
    }
    Image.Bits = AllocMemZero(size_t(Image.Size));
    if (Info->PaletteEntries > 0)
      Image.Palette = static_cast<PPalette32>(AllocMemZero(size_t(Info->PaletteEntries) * sizeof(TColor32Rec)));
    return IsImageDataValid(Image);
  } catch (...) {
    // Only blocks allocated above can be in the record here: ReleaseImageData cleared it first.
    FreeBlock(Image.Bits);
    FreeBlock(Image.Palette);
    ClearImageData(Image);
    PrefixCurrentException("Error while creating image data with params: Width=%d Height=%d Format=%s.",
                           {Width, Height, ImageFormatName(Format)});
  }
}

void ReleaseImageData(TImageData& Image) {
  try {
    // An invalid record may hold anything; only a valid one is trusted to own its blocks.
    if (IsImageDataValid(Image)) {
      FreeBlock(Image.Bits);
      FreeBlock(Image.Palette);
    }
    ClearImageData(Image);
  } catch (...) {
    PrefixCurrentException("Error while freeing image. %s", {DescribeImageData(Image)});
  }
}

bool CloneImageData(const TImageData& Image, TImageData& Clone) {
  if (!IsImageDataValid(Image)) return false;
  // Read everything from a snapshot: Clone may be the very record Image refers to, and
  // clearing it below must not lose the source.
  const TImageData Source = Image;
  try {
    if (IsImageDataValid(Clone) && Clone.Bits != Source.Bits)
      ReleaseImageData(Clone);
    else
      ClearImageData(Clone); // shares the source's pixels: releasing would free the source
    const TImageFormatInfo& Info = InfoOf(Source);
    TOwnedBlock Palette;
    if (Info.PaletteEntries > 0) {
      const size_t PaletteBytes = size_t(Info.PaletteEntries) * sizeof(TColor32Rec);
      Palette.reset(AllocMemZero(PaletteBytes));
      if (Source.Palette) std::memcpy(Palette.get(), Source.Palette, PaletteBytes);
    }
    TOwnedBlock Bits(AllocMem(size_t(Source.Size)));
    if (Source.Bits && Source.Size > 0) std::memcpy(Bits.get(), Source.Bits, size_t(Source.Size));
    Clone.Width = Source.Width;
    Clone.Height = Source.Height;
    Clone.Format = Source.Format;
    Clone.Size = Source.Size;
    Clone.Bits = Bits.release();
    Clone.Palette = static_cast<PPalette32>(Palette.release());
    return true;
  } catch (...) {
    PrefixCurrentException("Error while cloning image. %s", {DescribeImageData(Source)});
  }
}

bool ConvertImageData(TImageData& Image, TImageFormat DestFormat) {
  ImagingAssert(IsKnownImageFormat(DestFormat));
  if (!IsImageDataValid(Image)) return false;
  if (DestFormat == TImageFormat::Default) DestFormat = DefaultImageFormat;
  try {
    const TImageFormatInfo& SrcInfo = InfoOf(Image);
    const TImageFormatInfo& DstInfo = *GetFormatInfo(DestFormat);
    if (&SrcInfo == &DstInfo) return true;

    // Red-blue partners store the same channels; exchanging two channels in place is enough.
    if (DestFormat == SrcInfo.RBSwapFormat && DstInfo.RBSwapFormat == Image.Format) {
      const bool Swapped = SwapImageChannels(Image, RedChannel, BlueChannel);
      Image.Format = DestFormat;
      return Swapped;
    }

    if (SrcInfo.IsSpecial || DstInfo.IsSpecial) {
      ConvertSpecialFormat(Image, SrcInfo, DstInfo);
      return true;
    }

    const int64_t PixelCount = int64_t(Image.Width) * Image.Height;
    const int64_t NewSize = PixelCount * DstInfo.BytesPerPixel;
    if (NewSize > INT32_MAX)
      throw EImagingError(FormatText("An image of %d x %d pixels does not fit in 2 GiB as %s.",
                                     {Image.Width, Image.Height, ImageFormatName(DestFormat)}));
    TOwnedBlock NewBits(AllocMemZero(size_t(NewSize)));
    TOwnedBlock NewPalette;
    if (DstInfo.PaletteEntries > 0)
      NewPalette.reset(AllocMemZero(size_t(DstInfo.PaletteEntries) * sizeof(TColor32Rec)));
    ConvertPixelRun(int32_t(PixelCount), Image.Bits, NewBits.get(), static_cast<PPalette32>(NewPalette.get()),
                    Image.Palette, DstInfo, SrcInfo);
    FreeBlock(Image.Bits);
    FreeBlock(Image.Palette);
    Image.Format = DestFormat;
    Image.Size = int32_t(NewSize);
    Image.Bits = NewBits.release();
    Image.Palette = static_cast<PPalette32>(NewPalette.release());
    return true;
  } catch (...) {
    PrefixCurrentException("Error while converting image to format \"%s\". %s",
                           {ImageFormatName(DestFormat), DescribeImageData(Image)});
  }
}
