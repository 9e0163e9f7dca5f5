// What the colour chunks (PLTE, tRNS, bKGD) do to a decoded frame.
#include <algorithm>
#include <cstring>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingUtility.h"
#include "PngLoader.h"

namespace ImagingNetworkGraphics {

namespace {

// A tRNS or bKGD colour: up to four 16-bit samples in the target formats' order (blue first for
// colour files), already scaled to the image's sample range.
struct TChunkColor {
  uint16_t Words[4] = {0, 0, 0, 0};
};

TChunkColor ReadChunkColor(const std::vector<uint8_t>& Data, const TIHDR& Header) {
  uint8_t Bytes[8] = {};
  std::memcpy(Bytes, Data.data(), std::min<size_t>(Data.size(), sizeof(Bytes)));
  TChunkColor Color;
  for (int I = 0; I < 4; ++I)
    Color.Words[I] = uint16_t((Bytes[2 * I] << 8) | Bytes[2 * I + 1]);
  if (Header.ColorType == ColorTypeRGB || Header.ColorType == ColorTypeRGBA)
    std::swap(Color.Words[0], Color.Words[2]);
  else if (Header.ColorType == ColorTypeGray && Header.BitDepth < 8)
    // Small grey depths are scaled up to 0-255 when decoded; the key must match them there.
    Color.Words[0] = uint16_t(Color.Words[0] * (255 / ((1 << Header.BitDepth) - 1)));
  return Color;
}

void BuildPalette(const TFrameInfo& Frame, TImageData& Image, const TImageFormatInfo& Info) {
  const int32_t Entries = Info.PaletteEntries;
  auto* Palette = static_cast<PPalette32>(AllocMem(size_t(Entries) * sizeof(TColor32Rec)));
  FillBytes(Palette, int64_t(Entries) * int64_t(sizeof(TColor32Rec)), 0xFF);
  const int32_t ColorCount = std::min(Frame.PaletteEntries(), Entries);
  for (int32_t I = 0; I < ColorCount; ++I) {
    Palette[I].R = Frame.Palette[3 * I];
    Palette[I].G = Frame.Palette[3 * I + 1];
    Palette[I].B = Frame.Palette[3 * I + 2];
  }
  const int32_t AlphaCount = std::min(Frame.TransparencySize(), Entries);
  for (int32_t I = 0; I < AlphaCount; ++I)
    Palette[I].A = Frame.Transparency[I];
  FreeBlock(Image.Palette);
  Image.Palette = Palette;
}

// A raw pixel of Format holding the colour's samples and the given alpha.
std::vector<uint8_t> MakeRawPixel(TImageFormat Format, const TChunkColor& Color, uint16_t Alpha) {
  const uint16_t* W = Color.Words;
  switch (Format) {
  case TImageFormat::A8Gray8:
    return {uint8_t(W[0]), uint8_t(Alpha)};
  case TImageFormat::A8R8G8B8:
    return {uint8_t(W[0]), uint8_t(W[1]), uint8_t(W[2]), uint8_t(Alpha)};
  case TImageFormat::A16Gray16:
    return {uint8_t(W[0]), uint8_t(W[0] >> 8), uint8_t(Alpha), uint8_t(Alpha >> 8)};
  default: { // A16R16G16B16
    std::vector<uint8_t> Raw;
    for (uint16_t Sample : {W[0], W[1], W[2], Alpha}) {
      Raw.push_back(uint8_t(Sample));
      Raw.push_back(uint8_t(Sample >> 8));
    }
    return Raw;
  }
  }
}

// Keyed pixels become fully transparent, in the background colour (the key itself without
// bKGD). Formats without a matching alpha format (Binary, Index8) are left alone.
void ApplyColorKey(TImageData& Image, const TChunkColor& Key, const TChunkColor& Background) {
  TImageFormat Target;
  uint16_t Opaque = 0xFF;
  switch (Image.Format) {
  case TImageFormat::Gray8: Target = TImageFormat::A8Gray8; break;
  case TImageFormat::R8G8B8: Target = TImageFormat::A8R8G8B8; break;
  case TImageFormat::Gray16: Target = TImageFormat::A16Gray16; Opaque = 0xFFFF; break;
  case TImageFormat::R16G16B16: Target = TImageFormat::A16R16G16B16; Opaque = 0xFFFF; break;
  default: return;
  }
  if (!ConvertImageData(Image, Target))
    RaiseImagingError("Could not apply the transparent colour to %s.", {DescribeImageData(Image)});
  const std::vector<uint8_t> OldColor = MakeRawPixel(Target, Key, Opaque);
  const std::vector<uint8_t> NewColor = MakeRawPixel(Target, Background, 0);
  ReplaceImageColor(Image, 0, 0, Image.Width, Image.Height, OldColor.data(), NewColor.data());
}

} // namespace

void TNGFileLoader::ApplyFrameSettings(const TFrameInfo& Frame, TImageData& Image) {
  const TImageFormatInfo* Info = GetFormatInfo(Image.Format);
  if (Info == nullptr)
    return; // a JPEG frame, which stays empty
  bool HasColorKey = false;
  TChunkColor TransparentColor, BackgroundColor;
  if (!Frame.Transparency.empty() && !Info->IsIndexed && !Info->HasAlphaChannel) {
    TransparentColor = ReadChunkColor(Frame.Transparency, Frame.IHDR);
    HasColorKey = true;
  }
  const bool HasBackground = !Frame.Background.empty();
  if (HasBackground)
    BackgroundColor = ReadChunkColor(Frame.Background, Frame.IHDR);
  if (Info->IsIndexed)
    BuildPalette(Frame, Image, *Info);
  if (HasColorKey && !Info->HasAlphaChannel)
    ApplyColorKey(Image, TransparentColor, HasBackground ? BackgroundColor : TransparentColor);
}

} // namespace ImagingNetworkGraphics
