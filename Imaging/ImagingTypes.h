// Shared vocabulary of the imaging core: the image record, pixel format identifiers and their
// static descriptions, colour records and palettes.
#pragma once

#include <cstdint>
#include <vector>

// Pixel format identifiers. The values are fixed: they are stored in options (a format is an
// option value) and index the format registry directly.
enum class TImageFormat : int32_t {
  Unknown = 0,
  Default = 1, // stands for DefaultImageFormat (A8R8G8B8)
  Index8 = 10,
  Gray8 = 40,
  A8Gray8 = 41,
  Gray16 = 42,
  Gray32 = 43,
  Gray64 = 44,
  A16Gray16 = 45,
  X5R1G1B1 = 80,
  R3G3B2 = 81,
  R5G6B5 = 82,
  A1R5G5B5 = 83,
  A4R4G4B4 = 84,
  X1R5G5B5 = 85,
  X4R4G4B4 = 86,
  R8G8B8 = 87,
  A8R8G8B8 = 88,
  X8R8G8B8 = 89,
  R16G16B16 = 90,
  A16R16G16B16 = 91,
  B16G16R16 = 92,
  A16B16G16R16 = 93,
  R32F = 160,
  A32R32G32B32F = 161,
  A32B32G32R32F = 162,
  R16F = 163,
  A16R16G16B16F = 164,
  A16B16G16R16F = 165,
  R32G32B32F = 166,
  B32G32R32F = 167,
  DXT1 = 200,
  DXT3 = 201,
  DXT5 = 202,
  BTC = 203,
  ATI1N = 204,
  ATI2N = 205,
  Binary = 206,
};

// Registry indices run from 0 to this value; anything above has no description.
constexpr int32_t MaxImageFormatValue = 206;

struct TColor24Rec {
  union {
    struct {
      uint8_t B, G, R;
    };
    uint8_t Channels[3];
  };
};
static_assert(sizeof(TColor24Rec) == 3);

// 32-bit colour, bytes B, G, R, A in memory, so Color reads as 0xAARRGGBB.
struct TColor32Rec {
  union {
    struct {
      uint8_t B, G, R, A;
    };
    uint32_t Color;
    uint8_t Channels[4];
    TColor24Rec Color24Rec;
  };
};
static_assert(sizeof(TColor32Rec) == 4);

struct TColor96FPRec {
  union {
    struct {
      float B, G, R;
    };
    float Channels[3];
  };
};

// Floating-point colour, nominal range 0.0 to 1.0 per channel.
struct TColorFPRec {
  union {
    struct {
      float B, G, R, A;
    };
    float Channels[4];
    TColor96FPRec Color96Rec;
  };
};
static_assert(sizeof(TColorFPRec) == 16);

using PColor32Rec = TColor32Rec*;
using PColorFPRec = TColorFPRec*;
using TColor32RecArray = TColor32Rec*;
using PColor32RecArray = TColor32Rec*;
using PPalette32 = TColor32Rec*;
using PPalette24 = TColor24Rec*;
using PByteArray = uint8_t*;

// Channel indices into the Channels arrays above.
constexpr int32_t BlueChannel = 0;
constexpr int32_t GreenChannel = 1;
constexpr int32_t RedChannel = 2;
constexpr int32_t AlphaChannel = 3;

enum TResizeFilter : int32_t { rfNearest = 0, rfBilinear = 1, rfBicubic = 2, rfLanczos = 3 };

// One image. A plain record: copying it shares Bits and Palette, and only one copy may be
// released (ReleaseImageData). Rows run top to bottom without padding.
struct TImageData {
  int32_t Width = 0;
  int32_t Height = 0;
  TImageFormat Format = TImageFormat::Unknown;
  int32_t Size = 0;
  void* Bits = nullptr;
  PPalette32 Palette = nullptr;
  void* Tag = nullptr;
};
using PImageData = TImageData*;
using TDynImageDataArray = std::vector<TImageData>;

// Bit-field layout of the packed 8- and 16-bit formats.
struct TPixelFormatInfo {
  uint8_t ABitCount, RBitCount, GBitCount, BBitCount;
  uint32_t ABitMask, RBitMask, GBitMask, BBitMask;
  uint8_t AShift, RShift, GShift, BShift;
  uint8_t ARecDiv, RRecDiv, GRecDiv, BRecDiv;
};
using PPixelFormatInfo = TPixelFormatInfo*;

struct TImageFormatInfo;
using PImageFormatInfo = const TImageFormatInfo*;

using TFormatGetPixelsSizeFunc = int32_t (*)(TImageFormat Format, int32_t Width, int32_t Height);
using TFormatCheckDimensionsProc = void (*)(TImageFormat Format, int32_t& Width, int32_t& Height);
using TGetPixel32Func = TColor32Rec (*)(const void* Bits, PImageFormatInfo Info, PPalette32 Palette);
using TGetPixelFPFunc = TColorFPRec (*)(const void* Bits, PImageFormatInfo Info, PPalette32 Palette);
using TSetPixel32Proc = void (*)(void* Bits, PImageFormatInfo Info, PPalette32 Palette,
                                 const TColor32Rec& Color);
using TSetPixelFPProc = void (*)(void* Bits, PImageFormatInfo Info, PPalette32 Palette,
                                 const TColorFPRec& Color);

// Static description of one pixel format (see ImagingFormatTable.cpp for the catalogue).
struct TImageFormatInfo {
  TImageFormat Format;
  char Name[16];
  int32_t BytesPerPixel;
  int32_t ChannelCount;
  int32_t PaletteEntries;
  bool HasGrayChannel;
  bool HasAlphaChannel;
  bool IsFloatingPoint;
  bool UsePixelFormat;
  bool IsRBSwapped;
  TImageFormat RBSwapFormat;
  bool IsIndexed;
  bool IsSpecial;
  bool IsPasstrough;
  PPixelFormatInfo PixelFormat;
  TFormatGetPixelsSizeFunc GetPixelsSize;
  TFormatCheckDimensionsProc CheckDimensions;
  TGetPixel32Func GetPixel32;
  TGetPixelFPFunc GetPixelFP;
  TSetPixel32Proc SetPixel32;
  TSetPixelFPProc SetPixelFP;
  TImageFormat SpecialNearestFormat;
};

// Rectangle with exclusive Right and Bottom.
struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
  int32_t Width = 0, Height = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

struct TPoint {
  int32_t X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};
