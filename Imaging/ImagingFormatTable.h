// The catalogue of pixel formats, the validity test of image records and palette routines.
#pragma once

#include <array>
#include <string>

#include "ImagingTypes.h"

// Indexed by format value 0..MaxImageFormatValue; null where a value has no description.
// Default (1) and A8R8G8B8 (88) share one description.
extern std::array<PImageFormatInfo, MaxImageFormatValue + 1> FormatRegistry;
inline constexpr TImageFormat DefaultImageFormat = TImageFormat::A8R8G8B8;

// Fills FormatRegistry, computes the bit-field layouts and lets the pixel conversion module
// install its accessors. Runs once at start-up, before any image is created.
void BuildFormatRegistry();
// Installs GetPixel32/GetPixelFP/SetPixel32/SetPixelFP into one description (pixel conversion).
void InstallPixelAccessors(TImageFormatInfo& Info);

TPixelFormatInfo MakeBitFieldFormat(uint8_t A, uint8_t R, uint8_t G, uint8_t B);

// The description of Format, or nullptr for Unknown, unlisted and out-of-range values.
PImageFormatInfo GetFormatInfo(TImageFormat Format);
bool IsKnownImageFormat(TImageFormat Format);
bool QueryImageFormatInfo(TImageFormat Format, TImageFormatInfo& Info);
std::string ImageFormatName(TImageFormat Format);

void ClearImageData(TImageData& Image);
bool IsImageDataValid(const TImageData& Image);
bool AllImageDataValid(const TDynImageDataArray& Images);

// Palette routines; Entries is the entry count the caller vouches for.
void CopyPaletteEntries(const TColor32Rec* SrcPal, PPalette32 DstPal, int32_t SrcIdx, int32_t DstIdx,
                        int32_t Count);
int32_t FindNearestColor(const TColor32Rec* Pal, int32_t Entries, TColor32Rec Color);
void FillGrayPalette(PPalette32 Pal, int32_t Entries);
void FillBitFieldPalette(PPalette32 Pal, int32_t Entries, uint8_t RBits, uint8_t GBits, uint8_t BBits,
                         uint8_t Alpha);
void SwapPaletteChannels(PPalette32 Pal, int32_t Entries, int32_t SrcChannel, int32_t DstChannel);

// Size rules and dimension procedures referenced by the descriptions.
int32_t StandardPixelsSize(TImageFormat Format, int32_t Width, int32_t Height);
int32_t BlockPixelsSize(TImageFormat Format, int32_t Width, int32_t Height);
int32_t BTCPixelsSize(TImageFormat Format, int32_t Width, int32_t Height);
int32_t BinaryPixelsSize(TImageFormat Format, int32_t Width, int32_t Height);
void KeepDimensions(TImageFormat Format, int32_t& Width, int32_t& Height);
void RoundDimensionsToBlocks(TImageFormat Format, int32_t& Width, int32_t& Height);
