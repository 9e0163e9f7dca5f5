// Helpers of the pixel conversion tests: an owning image record, byte builders for pixel
// values and a direct run of the pixel converters.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "ImagingConversion.h"
#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "TestImage.h"

using TBytes = std::vector<uint8_t>;


// Little-endian byte images of pixel values.
inline TBytes Words(std::initializer_list<uint16_t> Values) {
  // Each value becomes its low byte then its high byte, so 0x1234 gives {0x34, 0x12}.
  TBytes B;
  for (uint16_t V : Values) B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8)});
  return B;
}
inline TBytes DWords(std::initializer_list<uint32_t> Values) {
  TBytes B;
  // Four bytes per value, least significant first: 0x12345678 gives {0x78, 0x56, 0x34, 0x12}.
  for (uint32_t V : Values) B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)});
  return B;
}
inline TBytes Singles(std::initializer_list<float> Values) {
  TBytes B;
  for (float V : Values) {
    // The float's bit pattern is split, not its value, so NaN and -0.0 keep their exact encoding.
    const uint32_t Bits = std::bit_cast<uint32_t>(V);
    B.insert(B.end(), {uint8_t(Bits), uint8_t(Bits >> 8), uint8_t(Bits >> 16), uint8_t(Bits >> 24)});
  }
  return B;
}

// Arguments go in alpha, red, green, blue order; fields are set by name, so this order does not
// follow the record's byte layout.
inline TColor32Rec Argb(uint8_t A, uint8_t R, uint8_t G, uint8_t B) {
  TColor32Rec C;
  C.A = A, C.R = R, C.G = G, C.B = B;
  return C;
}

inline const TImageFormatInfo& InfoOf(TImageFormat Format) { return *GetFormatInfo(Format); }

// The result of converting raw pixels with the run converters directly.
struct TConverted {
  TBytes Pixels;
  std::vector<TColor32Rec> Palette;
};

inline TConverted RunConverter(TImageFormat Src, const TBytes& Pixels, TImageFormat Dst,
                               std::vector<TColor32Rec> SrcPalette = {}) {
  const TImageFormatInfo& SrcInfo = InfoOf(Src);
  const TImageFormatInfo& DstInfo = InfoOf(Dst);
  // Integer division drops a trailing partial pixel: 7 bytes of R8G8B8 convert as 2 pixels.
  const int32_t Count = int32_t(Pixels.size() / size_t(SrcInfo.BytesPerPixel));
  TConverted Out;
  // Output starts zeroed, so bytes a converter does not write read as 0, as the X8R8G8B8 byte-3
  // expectations rely on.
  Out.Pixels.assign(size_t(Count) * size_t(DstInfo.BytesPerPixel), 0);
  // Sized to the target format's palette entries; when that count is zero, a null pointer is
  // passed below.
  Out.Palette.assign(size_t(DstInfo.PaletteEntries), TColor32Rec{});
  // A short source palette is padded with zeroed entries up to the source format's count, so one
  // entry is enough for cases that read index 0.
  if (SrcInfo.PaletteEntries > 0) SrcPalette.resize(size_t(SrcInfo.PaletteEntries));
  // The destination description comes before the source description in this call.
  ConvertPixelRun(Count, Pixels.data(), Out.Pixels.data(), Out.Palette.empty() ? nullptr : Out.Palette.data(),
                  SrcPalette.empty() ? nullptr : SrcPalette.data(), DstInfo, SrcInfo);
  return Out;
}

// Every ordinary (not block-compressed or 1-bit) format with its name, in catalogue order.
// Spelled out because parameterised suites are built before the format registry exists.
struct TNamedFormat {
  TImageFormat Format;
  const char* Name;
};
// #Name supplies the string that names each test instance.
#define PIXCONV_FORMAT(Name) TNamedFormat{TImageFormat::Name, #Name}
// Built once on first call and kept for the program's life; it lists 29 formats.
inline const std::vector<TNamedFormat>& OrdinaryFormats() {
  static const std::vector<TNamedFormat> Formats = {
      PIXCONV_FORMAT(Index8),        PIXCONV_FORMAT(Gray8),         PIXCONV_FORMAT(A8Gray8),
      PIXCONV_FORMAT(Gray16),        PIXCONV_FORMAT(Gray32),        PIXCONV_FORMAT(Gray64),
      PIXCONV_FORMAT(A16Gray16),     PIXCONV_FORMAT(X5R1G1B1),      PIXCONV_FORMAT(R3G3B2),
      PIXCONV_FORMAT(R5G6B5),        PIXCONV_FORMAT(A1R5G5B5),      PIXCONV_FORMAT(A4R4G4B4),
      PIXCONV_FORMAT(X1R5G5B5),      PIXCONV_FORMAT(X4R4G4B4),      PIXCONV_FORMAT(R8G8B8),
      PIXCONV_FORMAT(A8R8G8B8),      PIXCONV_FORMAT(X8R8G8B8),      PIXCONV_FORMAT(R16G16B16),
      PIXCONV_FORMAT(A16R16G16B16),  PIXCONV_FORMAT(B16G16R16),     PIXCONV_FORMAT(A16B16G16R16),
      PIXCONV_FORMAT(R32F),          PIXCONV_FORMAT(A32R32G32B32F), PIXCONV_FORMAT(A32B32G32R32F),
      PIXCONV_FORMAT(R16F),          PIXCONV_FORMAT(A16R16G16B16F), PIXCONV_FORMAT(A16B16G16R16F),
      PIXCONV_FORMAT(R32G32B32F),    PIXCONV_FORMAT(B32G32R32F)};
  return Formats;
}
#undef PIXCONV_FORMAT
