// Single pixels, channel exchange and the one-line description of an image.
#include "ImagingOperations.h"

#include <utility>

#include "ImagingConversion.h"
#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperationsInternal.h"

using namespace ImagingOperationsDetail;

namespace {

// The description of a pixel-accessible format, or null for special (and unknown) formats,
// which single-pixel access does not support.
PImageFormatInfo OrdinaryInfo(const TImageData& Image) {
  PImageFormatInfo Info = GetFormatInfo(Image.Format);
  return Info && !Info->IsSpecial ? Info : nullptr;
}

// X and Y are not checked against Width and Height here.
uint8_t* PixelOf(const TImageData& Image, int32_t X, int32_t Y, const TImageFormatInfo& Info) {
  return PixelAddress(Image, X, Y, Info.BytesPerPixel);
}

// Reads, changes and writes back every pixel of the image in place.
template <typename TRead, typename TWrite> void ForEachPixel(TImageData& Image, int32_t Bpp, TRead Read, TWrite Write) {
  uint8_t* P = static_cast<uint8_t*>(Image.Bits);
  const size_t Count = size_t(Image.Width) * size_t(Image.Height);
  // Read gets the pixel's bytes and its result goes straight to Write at the same address, so each
  // pixel is rebuilt from its own value; the walk covers Width * Height pixels with no gap between
  // rows.
  for (size_t I = 0; I < Count; ++I, P += Bpp) Write(P, Read(P));
}

void SwapChannelsInPlace(TImageData& Image, int32_t SrcChannel, int32_t DstChannel) {
  const TImageFormatInfo& Info = InfoOf(Image);
  const int32_t Bpp = Info.BytesPerPixel;
  // For these two byte-per-channel formats the channel number is used directly as a byte offset,
  // matching the B, G, R, A order of the Words table below: exchanging channels 2 and 0 in
  // A8R8G8B8 swaps bytes 2 and 0 of each 4-byte pixel. A swap that involves alpha goes to the
  // word-based branch at the end instead.
  const bool ByteChannels = Image.Format == TImageFormat::R8G8B8 || Image.Format == TImageFormat::A8R8G8B8;
  if (ByteChannels && SrcChannel != AlphaChannel && DstChannel != AlphaChannel) {
    uint8_t* P = static_cast<uint8_t*>(Image.Bits);
    const size_t Count = size_t(Image.Width) * size_t(Image.Height);
    for (size_t I = 0; I < Count; ++I, P += Bpp) std::swap(P[SrcChannel], P[DstChannel]);
  } else if (Info.IsIndexed) {
    // Indexed pixels hold only palette indices, so the exchange is made once per palette entry;
    // without a palette nothing changes.
    if (Image.Palette) SwapPaletteChannels(Image.Palette, Info.PaletteEntries, SrcChannel, DstChannel);
  } else if (Info.IsFloatingPoint) {
    // Floating-point pixels go through the generic accessors with no palette, since the branch
    // above has already taken every indexed format.
    ForEachPixel(
        Image, Bpp, [&](const uint8_t* P) { return GenericGetPixelFP(P, &Info, nullptr); },
        [&](uint8_t* P, TColorFPRec C) {
          std::swap(C.Channels[SrcChannel], C.Channels[DstChannel]);
          GenericSetPixelFP(P, &Info, nullptr, C);
        });
  } else if (Info.HasGrayChannel) {
    // A gray pixel has only a gray value and perhaps alpha: exchanging gray with alpha is the
    // one swap that changes anything. Every other swap on a gray image leaves it as it is.
    if (Info.HasAlphaChannel && (SrcChannel == AlphaChannel) != (DstChannel == AlphaChannel))
      ForEachPixel(
          Image, Bpp, [&](const uint8_t* P) { return ReadGrayPixel(P, Info); },
          [&](uint8_t* P, TGrayValue V) {
            WriteGrayPixel(P, Info, TGrayValue::FromWorkingGray(V.Alpha, V.WorkingGray()));
          });
  } else {
    ForEachPixel(
        Image, Bpp, [&](const uint8_t* P) { return ReadChannelPixel(P, Info); },
        [&](uint8_t* P, TChannelWords C) {
          // The array maps channel numbers 0..3 to B, G, R and A, so the swap works through
          // pointers into the local copy before it is written back.
          uint16_t* Words[4] = {&C.B, &C.G, &C.R, &C.A};
          std::swap(*Words[SrcChannel], *Words[DstChannel]);
          WriteChannelPixel(P, Info, C);
        });
  }
}

} // namespace

bool SwapImageChannels(TImageData& Image, int32_t SrcChannel, int32_t DstChannel) {
  ImagingAssert(SrcChannel >= 0 && SrcChannel <= 3 && DstChannel >= 0 && DstChannel <= 3);
  // Identical channels and invalid records both return false and leave the image untouched.
  if (!IsImageDataValid(Image) || SrcChannel == DstChannel) return false;
  try {
    // A special-format image is decompressed to A8R8G8B8 first, so its swap takes the byte path
    // above and the image is recompressed once the swap succeeds.
    TOrdinaryPixels Pixels(Image);
    SwapChannelsInPlace(Image, SrcChannel, DstChannel);
    Pixels.Restore();
    return true;
  } catch (...) {
    RaiseImagingError("Error while swapping channels of image. %s", {DescribeImageData(Image)});
  }
}

TColor32Rec ReadImagePixel32(const TImageData& Image, int32_t X, int32_t Y) {
  PImageFormatInfo Info = OrdinaryInfo(Image);
  if (!Info) {
    TColor32Rec None{};
    PImageFormatInfo Special = GetFormatInfo(Image.Format);
    // Special and unknown formats give black, which is opaque (A 255) unless the format is known
    // and carries alpha, in which case it is fully transparent.
    if (!Special || !Special->HasAlphaChannel) None.A = 255;
    return None;
  }
  return GenericGetPixel32(PixelOf(Image, X, Y, *Info), Info, Image.Palette);
}

void WriteImagePixel32(TImageData& Image, int32_t X, int32_t Y, const TColor32Rec& Color) {
  // A write to a special or unknown format is silently ignored.
  if (PImageFormatInfo Info = OrdinaryInfo(Image)) GenericSetPixel32(PixelOf(Image, X, Y, *Info), Info, Image.Palette, Color);
}

TColorFPRec ReadImagePixelFP(const TImageData& Image, int32_t X, int32_t Y) {
  PImageFormatInfo Info = OrdinaryInfo(Image);
  if (!Info) {
    TColorFPRec None{};
    PImageFormatInfo Special = GetFormatInfo(Image.Format);
    // The same rule as the 32-bit reader, with 1.0 standing for opaque.
    if (!Special || !Special->HasAlphaChannel) None.A = 1.0f;
    return None;
  }
  return GenericGetPixelFP(PixelOf(Image, X, Y, *Info), Info, Image.Palette);
}

void WriteImagePixelFP(TImageData& Image, int32_t X, int32_t Y, const TColorFPRec& Color) {
  if (PImageFormatInfo Info = OrdinaryInfo(Image)) GenericSetPixelFP(PixelOf(Image, X, Y, *Info), Info, Image.Palette, Color);
}

std::string DescribeImageData(const TImageData& Image) {
  const void* Address = &Image;
  // An invalid record is described by its address alone, without reading its fields.
  if (!IsImageDataValid(Image))
    return FormatText("Access violation encountered when getting info on image at address %p.", {Address});
  double Size = Image.Size;
  const char* Unit = "B";
  // Sizes above 8192 bytes are shown in KiB: a Size of 10000 gives 10000 / 1024, which in integer
  // arithmetic is 9.
  if (Image.Size > 8192) {
    Size = Image.Size / 1024;
    Unit = "KiB";
  }
  return FormatText(
      "Image @%p info: Width = %dpx, Height = %dpx, Format = %s, Size = %.0n %s, Bits @%p, Palette @%p.",
      {Address, Image.Width, Image.Height, ImageFormatName(Image.Format), Size, Unit, static_cast<const void*>(Image.Bits),
       static_cast<const void*>(Image.Palette)});
}
