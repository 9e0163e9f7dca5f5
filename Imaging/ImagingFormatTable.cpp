/*
 * Builds and serves the pixel-format catalogue. BuildFormatRegistry turns the fixed row table into
 * format descriptions and points the registry slots at them. It must run before any lookup: until
 * then every slot is null, so GetFormatInfo, IsImageDataValid and StandardPixelsSize all treat
 * each format as unknown. The size and dimension callbacks stored in the descriptions compute in
 * 64 bits and answer 0 for results that do not fit. The palette helpers run their loops inside
 * GuardPalette, so any exception reaches the caller as one imaging error naming the palette.
 */
#include "ImagingFormatTable.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "ImagingErrors.h"
#include "ImagingUtility.h"

// Indexed by the format's integer value. A slot with no catalogue row stays null, and
// GetFormatInfo reports such a format as unknown.
std::array<PImageFormatInfo, MaxImageFormatValue + 1> FormatRegistry{};

namespace {

using F = TImageFormat;

// Bit-field layouts, computed by BuildFormatRegistry; the descriptions point at them.
TPixelFormatInfo PFX5R1G1B1, PFR3G3B2, PFR5G6B5, PFA1R5G5B5, PFA4R4G4B4, PFX1R5G5B5, PFX4R4G4B4;

// Catalogue rows: the flags and rules that vary per format. Accessors are installed later.
struct TFormatRow {
  F Format;
  const char* Name;
  // Bytes is 0 for the block and binary formats; their buffer size comes from the Size callback,
  // not from bytes per pixel.
  int32_t Bytes, Channels, PaletteEntries;
  bool Gray, Alpha, Float, Indexed;
  // RBSwapFormat names the twin with red and blue reversed; RBSwapped is true only on the
  // blue-first member of each pair.
  F RBSwapFormat;
  bool RBSwapped;
  // A value other than Unknown marks the format as special and names the plain format it maps to;
  // special formats get no pixel accessors.
  F SpecialNearest;
  TPixelFormatInfo* BitFields;
  TFormatGetPixelsSizeFunc Size;
  TFormatCheckDimensionsProc Dimensions;
};

constexpr bool y = true, n = false;

// Columns follow TFormatRow's field order. Row order fixes the position in Descriptions but not
// the registry slot, which comes from each row's Format.
const TFormatRow FormatRows[] = {
  {F::Index8, "Index8", 1, 1, 256, n, y, n, y, F::Unknown, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::Gray8, "Gray8", 1, 1, 0, y, n, n, n, F::Unknown, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::A8Gray8, "A8Gray8", 2, 2, 0, y, y, n, n, F::Unknown, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::Gray16, "Gray16", 2, 1, 0, y, n, n, n, F::Unknown, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::Gray32, "Gray32", 4, 1, 0, y, n, n, n, F::Unknown, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::Gray64, "Gray64", 8, 1, 0, y, n, n, n, F::Unknown, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::A16Gray16, "A16Gray16", 4, 2, 0, y, y, n, n, F::Unknown, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::X5R1G1B1, "X5R1G1B1", 1, 3, 0, n, n, n, n, F::Unknown, n, F::Unknown, &PFX5R1G1B1, StandardPixelsSize, KeepDimensions},
  {F::R3G3B2, "R3G3B2", 1, 3, 0, n, n, n, n, F::Unknown, n, F::Unknown, &PFR3G3B2, StandardPixelsSize, KeepDimensions},
  {F::R5G6B5, "R5G6B5", 2, 3, 0, n, n, n, n, F::Unknown, n, F::Unknown, &PFR5G6B5, StandardPixelsSize, KeepDimensions},
  {F::A1R5G5B5, "A1R5G5B5", 2, 4, 0, n, y, n, n, F::Unknown, n, F::Unknown, &PFA1R5G5B5, StandardPixelsSize, KeepDimensions},
  {F::A4R4G4B4, "A4R4G4B4", 2, 4, 0, n, y, n, n, F::Unknown, n, F::Unknown, &PFA4R4G4B4, StandardPixelsSize, KeepDimensions},
  {F::X1R5G5B5, "X1R5G5B5", 2, 3, 0, n, n, n, n, F::Unknown, n, F::Unknown, &PFX1R5G5B5, StandardPixelsSize, KeepDimensions},
  {F::X4R4G4B4, "X4R4G4B4", 2, 3, 0, n, n, n, n, F::Unknown, n, F::Unknown, &PFX4R4G4B4, StandardPixelsSize, KeepDimensions},
  {F::R8G8B8, "R8G8B8", 3, 3, 0, n, n, n, n, F::Unknown, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::A8R8G8B8, "A8R8G8B8", 4, 4, 0, n, y, n, n, F::Unknown, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::X8R8G8B8, "X8R8G8B8", 4, 3, 0, n, n, n, n, F::Unknown, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::R16G16B16, "R16G16B16", 6, 3, 0, n, n, n, n, F::B16G16R16, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::A16R16G16B16, "A16R16G16B16", 8, 4, 0, n, y, n, n, F::A16B16G16R16, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::B16G16R16, "B16G16R16", 6, 3, 0, n, n, n, n, F::R16G16B16, y, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::A16B16G16R16, "A16B16G16R16", 8, 4, 0, n, y, n, n, F::A16R16G16B16, y, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::R32F, "R32F", 4, 1, 0, n, n, y, n, F::Unknown, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::A32R32G32B32F, "A32R32G32B32F", 16, 4, 0, n, y, y, n, F::A32B32G32R32F, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::A32B32G32R32F, "A32B32G32R32F", 16, 4, 0, n, y, y, n, F::A32R32G32B32F, y, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::R16F, "R16F", 2, 1, 0, n, n, y, n, F::Unknown, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::A16R16G16B16F, "A16R16G16B16F", 8, 4, 0, n, y, y, n, F::A16B16G16R16F, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::A16B16G16R16F, "A16B16G16R16F", 8, 4, 0, n, y, y, n, F::A16R16G16B16F, y, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::R32G32B32F, "R32G32B32F", 12, 3, 0, n, n, y, n, F::B32G32R32F, n, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::B32G32R32F, "B32G32R32F", 12, 3, 0, n, n, y, n, F::R32G32B32F, y, F::Unknown, nullptr, StandardPixelsSize, KeepDimensions},
  {F::DXT1, "DXT1", 0, 4, 0, n, y, n, n, F::Unknown, n, F::A8R8G8B8, nullptr, BlockPixelsSize, RoundDimensionsToBlocks},
  {F::DXT3, "DXT3", 0, 4, 0, n, y, n, n, F::Unknown, n, F::A8R8G8B8, nullptr, BlockPixelsSize, RoundDimensionsToBlocks},
  {F::DXT5, "DXT5", 0, 4, 0, n, y, n, n, F::Unknown, n, F::A8R8G8B8, nullptr, BlockPixelsSize, RoundDimensionsToBlocks},
  {F::BTC, "BTC", 0, 1, 0, n, n, n, n, F::Unknown, n, F::Gray8, nullptr, BTCPixelsSize, RoundDimensionsToBlocks},
  {F::ATI1N, "ATI1N", 0, 1, 0, n, n, n, n, F::Unknown, n, F::Gray8, nullptr, BlockPixelsSize, RoundDimensionsToBlocks},
  {F::ATI2N, "ATI2N", 0, 2, 0, n, n, n, n, F::Unknown, n, F::A8R8G8B8, nullptr, BlockPixelsSize, RoundDimensionsToBlocks},
  {F::Binary, "Binary", 0, 1, 0, n, n, n, n, F::Unknown, n, F::Gray8, nullptr, BinaryPixelsSize, KeepDimensions},
};
constexpr size_t FormatCount = sizeof(FormatRows) / sizeof(FormatRows[0]);
// Pins the row count, so adding or removing a row fails to compile until this number is changed.
static_assert(FormatCount == 36);

// The registry points into this array, one record per row.
TImageFormatInfo Descriptions[FormatCount];

// UsePixelFormat is derived from the presence of a bit-field layout, and IsSpecial from
// SpecialNearest. Copying at most sizeof Name - 1 characters into the zeroed record keeps Name
// terminated.
TImageFormatInfo DescribeRow(const TFormatRow& Row) {
  TImageFormatInfo Info{};
  Info.Format = Row.Format;
  std::strncpy(Info.Name, Row.Name, sizeof Info.Name - 1);
  Info.BytesPerPixel = Row.Bytes;
  Info.ChannelCount = Row.Channels;
  Info.PaletteEntries = Row.PaletteEntries;
  Info.HasGrayChannel = Row.Gray;
  Info.HasAlphaChannel = Row.Alpha;
  Info.IsFloatingPoint = Row.Float;
  Info.UsePixelFormat = Row.BitFields != nullptr;
  Info.IsRBSwapped = Row.RBSwapped;
  Info.RBSwapFormat = Row.RBSwapFormat;
  Info.IsIndexed = Row.Indexed;
  Info.IsSpecial = Row.SpecialNearest != F::Unknown;
  Info.IsPasstrough = false;
  Info.PixelFormat = Row.BitFields;
  Info.GetPixelsSize = Row.Size;
  Info.CheckDimensions = Row.Dimensions;
  Info.SpecialNearestFormat = Row.SpecialNearest;
  return Info;
}

// No range check here; GetFormatInfo checks the range before it indexes.
int32_t FormatIndex(TImageFormat Format) { return static_cast<int32_t>(Format); }

// Sizes are computed wide; a size that does not fit the record's 32-bit field cannot be
// created, so it answers 0 like an unknown format instead of wrapping around.
int32_t NarrowSize(int64_t Size) {
  // Example: a 50000 x 50000 Gray32 image needs 10,000,000,000 bytes, which is above INT32_MAX, so
  // the answer is 0.
  return Size < 0 || Size > std::numeric_limits<int32_t>::max() ? 0 : int32_t(Size);
}

// Rounds up to a multiple of 4: 5 gives 8 and 8 stays 8. Working in 64 bits keeps INT32_MAX + 3
// from overflowing.
int64_t RoundUpTo4(int32_t V) { return (int64_t(V) + 3) & ~int64_t(3); }

// Any exception from Work becomes RaiseImagingError(Msg, Args). A return inside Work ends only the
// lambda.
template <typename Fn> void GuardPalette(Fn Work, const char* Msg, TFormatArgs Args) {
  try {
    Work();
  } catch (...) {
    RaiseImagingError(Msg, Args);
  }
}

} // namespace

// Packs the fields from A in the high bits down to B at bit 0. For R5G6B5: B is 0x1F with shift 0,
// G is 0x7E0 with shift 5, R is 0xF800 with shift 11, and the A mask is 0. Each RecDiv is the
// largest value its field holds (31 for 5 bits), or 1 for an absent field.
TPixelFormatInfo MakeBitFieldFormat(uint8_t A, uint8_t R, uint8_t G, uint8_t B) {
  auto FieldMask = [](uint32_t Bits) { return (uint32_t(1) << Bits) - 1; };
  auto RecDiv = [&](uint32_t Bits) { return uint8_t(Bits == 0 ? 1 : FieldMask(Bits)); };
  TPixelFormatInfo P{};
  P.ABitCount = A;
  P.RBitCount = R;
  P.GBitCount = G;
  P.BBitCount = B;
  P.ABitMask = FieldMask(A) << (R + G + B);
  P.RBitMask = FieldMask(R) << (G + B);
  P.GBitMask = FieldMask(G) << B;
  P.BBitMask = FieldMask(B);
  P.AShift = uint8_t(R + G + B);
  P.RShift = uint8_t(G + B);
  P.GShift = B;
  P.BShift = 0;
  P.ARecDiv = RecDiv(A);
  P.RRecDiv = RecDiv(R);
  P.GRecDiv = RecDiv(G);
  P.BRecDiv = RecDiv(B);
  return P;
}

// The layouts are filled before the loop, so each description is complete when its accessors are
// installed. Filling the registry with null first means a repeated build starts from empty slots.
void BuildFormatRegistry() {
  PFX5R1G1B1 = MakeBitFieldFormat(0, 1, 1, 1);
  PFR3G3B2 = MakeBitFieldFormat(0, 3, 3, 2);
  PFR5G6B5 = MakeBitFieldFormat(0, 5, 6, 5);
  PFA1R5G5B5 = MakeBitFieldFormat(1, 5, 5, 5);
  PFA4R4G4B4 = MakeBitFieldFormat(4, 4, 4, 4);
  PFX1R5G5B5 = MakeBitFieldFormat(0, 5, 5, 5);
  PFX4R4G4B4 = MakeBitFieldFormat(0, 4, 4, 4);
  FormatRegistry.fill(nullptr);
  for (size_t I = 0; I < FormatCount; ++I) {
    Descriptions[I] = DescribeRow(FormatRows[I]);
    if (!Descriptions[I].IsSpecial) InstallPixelAccessors(Descriptions[I]);
    FormatRegistry[FormatIndex(Descriptions[I].Format)] = &Descriptions[I];
  }
  // Must come after the loop, because it copies a pointer the loop set. Default then shares
  // DefaultImageFormat's record.
  FormatRegistry[FormatIndex(TImageFormat::Default)] = FormatRegistry[FormatIndex(DefaultImageFormat)];
}

PImageFormatInfo GetFormatInfo(TImageFormat Format) {
  const int32_t Index = FormatIndex(Format);
  // A negative value, or one above MaxImageFormatValue, gives null instead of indexing outside the
  // array.
  if (Index < 0 || Index > MaxImageFormatValue) return nullptr;
  return FormatRegistry[Index];
}

bool IsKnownImageFormat(TImageFormat Format) { return GetFormatInfo(Format) != nullptr; }

bool QueryImageFormatInfo(TImageFormat Format, TImageFormatInfo& Info) {
  // Reset first, so a false result leaves an empty record rather than the caller's old contents.
  Info = TImageFormatInfo{};
  PImageFormatInfo Found = GetFormatInfo(Format);
  if (!Found) return false;
  Info = *Found;
  return true;
}

std::string ImageFormatName(TImageFormat Format) {
  PImageFormatInfo Info = GetFormatInfo(Format);
  if (!Info) return "Unknown and unsupported format";
  // Bounded by the array size, so the length never runs past Name.
  return std::string(Info->Name, strnlen(Info->Name, sizeof Info->Name));
}

void ClearImageData(TImageData& Image) { Image = TImageData{}; }

// Valid means a known format with a size callback whose result equals the stored Size; a 10x10
// R8G8B8 image must have Size 300. An exception from the callback answers false.
bool IsImageDataValid(const TImageData& Image) {
  try {
    PImageFormatInfo Info = GetFormatInfo(Image.Format);
    if (!Info || !Info->GetPixelsSize) return false;
    return Info->GetPixelsSize(Image.Format, Image.Width, Image.Height) == Image.Size;
  } catch (...) {
    return false;
  }
}

bool AllImageDataValid(const TDynImageDataArray& Images) {
  // An empty array counts as invalid.
  if (Images.empty()) return false;
  for (const TImageData& Image : Images)
    if (!IsImageDataValid(Image)) return false;
  return true;
}

// memmove keeps copies between overlapping ranges of the same palette correct. The indices are not
// checked against either palette's length.
void CopyPaletteEntries(const TColor32Rec* SrcPal, PPalette32 DstPal, int32_t SrcIdx, int32_t DstIdx,
                        int32_t Count) {
  ImagingAssert(SrcPal != nullptr && DstPal != nullptr);
  ImagingAssert(SrcIdx >= 0 && DstIdx >= 0 && Count >= 0);
  GuardPalette([&] { std::memmove(DstPal + DstIdx, SrcPal + SrcIdx, size_t(Count) * sizeof(TColor32Rec)); },
               "Error while copying %d entries from palette @%p to @%p", {Count, (const void*)SrcPal, (const void*)DstPal});
}

// An exact match returns the earliest equal entry. Otherwise the sum of the four absolute channel
// differences is used, and the strict < keeps the earliest of equally near entries. Entries <= 0
// answers -1.
int32_t FindNearestColor(const TColor32Rec* Pal, int32_t Entries, TColor32Rec Color) {
  ImagingAssert(Pal != nullptr);
  int32_t Result = -1;
  GuardPalette(
      [&] {
        for (int32_t I = 0; I < Entries; ++I)
          if (Pal[I].Color == Color.Color) {
            Result = I;
            return;
          }
        int32_t Best = 4 * 255;
        for (int32_t I = 0; I < Entries; ++I) {
          int32_t Distance = 0;
          for (int C = 0; C < 4; ++C) Distance += std::abs(int32_t(Pal[I].Channels[C]) - Color.Channels[C]);
          if (Distance < Best) {
            Best = Distance;
            Result = I;
          }
        }
      },
      "Error while finding color in palette @%p with %d entries.", {(const void*)Pal, Entries});
  return Result;
}

void FillGrayPalette(PPalette32 Pal, int32_t Entries) {
  ImagingAssert(Pal != nullptr);
  GuardPalette(
      [&] {
        for (int32_t I = 0; I < Entries; ++I) {
          Pal[I].B = Pal[I].G = Pal[I].R = uint8_t(I);
          Pal[I].A = 255;
        }
      },
      "Error while filling grayscale palette @%p with %d entries.", {(const void*)Pal, Entries});
}

// Count is the number of distinct codes, 2^(R+G+B), capped at Entries. Every entry is zeroed
// first, so entries beyond Count stay zero. Scale stretches a field to 0..255: with 3 bits, 7
// gives 255 and 3 gives 109.
void FillBitFieldPalette(PPalette32 Pal, int32_t Entries, uint8_t RBits, uint8_t GBits, uint8_t BBits,
                         uint8_t Alpha) {
  ImagingAssert(Pal != nullptr);
  GuardPalette(
      [&] {
        const int32_t TotalBits = RBits + GBits + BBits;
        const int64_t Possible = TotalBits >= 31 ? INT64_MAX : int64_t(1) << TotalBits;
        const int32_t Count = int32_t(Possible < Entries ? Possible : Entries);
        for (int32_t I = 0; I < Entries; ++I) Pal[I].Color = 0;
        auto Field = [](int32_t Value, int Bits) { return Value & ((1 << Bits) - 1); };
        auto Scale = [](int32_t Value, int Bits) { return uint8_t(Value * 255 / ((1 << Bits) - 1)); };
        const int RShift = GBits + BBits - 1 > 0 ? GBits + BBits - 1 : 0;
        const int GShift = BBits - 1 > 0 ? BBits - 1 : 0;
        for (int32_t I = 0; I < Count; ++I) {
          Pal[I].A = Alpha;
          if (RBits > 0) Pal[I].R = Scale(Field(I >> RShift, RBits), RBits);
          if (GBits > 0) Pal[I].G = Scale(Field(I >> GShift, GBits), GBits);
          if (BBits > 0) Pal[I].B = Scale(Field(I, BBits), BBits);
        }
      },
      "Error while filling custom palette @%p with %d entries.", {(const void*)Pal, Entries});
}

// Exchanges the two channel slots in every entry; equal SrcChannel and DstChannel leave the
// palette unchanged.
void SwapPaletteChannels(PPalette32 Pal, int32_t Entries, int32_t SrcChannel, int32_t DstChannel) {
  ImagingAssert(Pal != nullptr);
  ImagingAssert(SrcChannel >= 0 && SrcChannel <= 3 && DstChannel >= 0 && DstChannel <= 3);
  GuardPalette(
      [&] {
        for (int32_t I = 0; I < Entries; ++I) ExchangeValues(Pal[I].Channels[SrcChannel], Pal[I].Channels[DstChannel]);
      },
      "Error while swapping channels of palette @%p with %d entries.", {(const void*)Pal, Entries});
}

// Width * Height * BytesPerPixel, computed in 64 bits; 640x480 A8R8G8B8 gives 1,228,800. An
// unknown format gives 0.
int32_t StandardPixelsSize(TImageFormat Format, int32_t Width, int32_t Height) {
  PImageFormatInfo Info = GetFormatInfo(Format);
  if (!Info) return 0;
  return NarrowSize(int64_t(Width) * Height * Info->BytesPerPixel);
}

// Both dimensions are rounded up to multiples of 4. DXT1 and ATI1N take half a byte per pixel and
// the rest one byte: a 10x6 DXT5 image is 12 * 8 = 96 bytes, and DXT1 is 48.
int32_t BlockPixelsSize(TImageFormat Format, int32_t Width, int32_t Height) {
  int64_t Size = RoundUpTo4(Width) * RoundUpTo4(Height);
  if (Format == TImageFormat::DXT1 || Format == TImageFormat::ATI1N) Size /= 2;
  return NarrowSize(Size);
}

// A quarter byte per pixel of the 4-rounded area: 10x6 gives 96 / 4 = 24.
int32_t BTCPixelsSize(TImageFormat, int32_t Width, int32_t Height) {
  return NarrowSize(RoundUpTo4(Width) * RoundUpTo4(Height) / 4);
}

// Each row is rounded up to whole bytes, so a width of 10 takes 2 bytes per row, multiplied by
// Height.
int32_t BinaryPixelsSize(TImageFormat, int32_t Width, int32_t Height) {
  return NarrowSize((int64_t(Width) + 7) / 8 * Height);
}

// The row-table callback for formats that accept any dimensions unchanged.
void KeepDimensions(TImageFormat, int32_t&, int32_t&) {}

// Rounds each dimension up to a multiple of 4, so 5x3 becomes 8x4. A result above INT32_MAX is
// clamped to 2147483644, the largest multiple of 4 that fits.
void RoundDimensionsToBlocks(TImageFormat, int32_t& Width, int32_t& Height) {
  Width = int32_t(RoundUpTo4(Width) > INT32_MAX ? INT32_MAX & ~3 : RoundUpTo4(Width));
  Height = int32_t(RoundUpTo4(Height) > INT32_MAX ? INT32_MAX & ~3 : RoundUpTo4(Height));
}
