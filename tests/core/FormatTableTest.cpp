/*
 * Checks the format registry, a table indexed by format value from 0 to MaxImageFormatValue with
 * one description per format, and what is built on it: lookup, names, per-format size rules, block
 * rounding, image validity and the palette helpers. GetFormatInfo returns a pointer into the table
 * or null. QueryImageFormatInfo copies the entry out and reports success.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"

namespace {

using F = TImageFormat;

// Default has its own slot pointing at the A8R8G8B8 entry, so it is left out of the count. A value
// past the table, such as 300, gives null.
TEST(FormatRegistry, HoldsThirtySixFormatsAndDefaultSharesA8R8G8B8) {
  int Count = 0;
  for (int32_t V = 0; V <= MaxImageFormatValue; ++V)
    if (FormatRegistry[V] && V != int32_t(F::Default)) ++Count;
  EXPECT_EQ(Count, 36);
  EXPECT_EQ(GetFormatInfo(F::Default), GetFormatInfo(F::A8R8G8B8));
  EXPECT_EQ(GetFormatInfo(F::Unknown), nullptr);
  EXPECT_EQ(GetFormatInfo(TImageFormat(300)), nullptr);
  EXPECT_TRUE(IsKnownImageFormat(F::Default));
  EXPECT_FALSE(IsKnownImageFormat(F::Unknown));
}

TEST(FormatRegistry, DescriptionsFollowTheCatalogue) {
  // Each row holds the bytes per pixel (0 for block and special formats, whose size comes from
  // their size rule), the channel and palette counts and five flags. It also holds the red-blue
  // swap partner, whether this format is the swapped one, and the nearest plain format for special
  // ones.
  struct Row { F Format; int Bytes, Channels, Pal; bool Gray, Alpha, Float, Indexed, Special; F Swap; bool Swapped; F Nearest; };
  const Row Rows[] = {
      {F::Index8, 1, 1, 256, false, true, false, true, false, F::Unknown, false, F::Unknown},
      {F::A16Gray16, 4, 2, 0, true, true, false, false, false, F::Unknown, false, F::Unknown},
      {F::X8R8G8B8, 4, 3, 0, false, false, false, false, false, F::Unknown, false, F::Unknown},
      {F::B16G16R16, 6, 3, 0, false, false, false, false, false, F::R16G16B16, true, F::Unknown},
      {F::A32R32G32B32F, 16, 4, 0, false, true, true, false, false, F::A32B32G32R32F, false, F::Unknown},
      {F::ATI2N, 0, 2, 0, false, false, false, false, true, F::Unknown, false, F::A8R8G8B8},
      {F::BTC, 0, 1, 0, false, false, false, false, true, F::Unknown, false, F::Gray8},
  };
  for (const Row& R : Rows) {
    TImageFormatInfo I;
    ASSERT_TRUE(QueryImageFormatInfo(R.Format, I));
    SCOPED_TRACE(I.Name);
    EXPECT_EQ(I.BytesPerPixel, R.Bytes);
    EXPECT_EQ(I.ChannelCount, R.Channels);
    EXPECT_EQ(I.PaletteEntries, R.Pal);
    EXPECT_EQ(std::tie(I.HasGrayChannel, I.HasAlphaChannel, I.IsFloatingPoint, I.IsIndexed, I.IsSpecial),
              std::tie(R.Gray, R.Alpha, R.Float, R.Indexed, R.Special));
    EXPECT_EQ(I.RBSwapFormat, R.Swap);
    EXPECT_EQ(I.IsRBSwapped, R.Swapped);
    EXPECT_EQ(I.SpecialNearestFormat, R.Nearest);
    EXPECT_FALSE(I.IsPasstrough);
    // UsePixelFormat must agree with whether a bit-field layout is attached.
    EXPECT_EQ(I.UsePixelFormat, I.PixelFormat != nullptr);
  }
}

TEST(FormatRegistry, BitFieldLayouts) {
  const TPixelFormatInfo* P = GetFormatInfo(F::R5G6B5)->PixelFormat;
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(std::tie(P->RBitMask, P->GBitMask, P->BBitMask, P->ABitMask), std::make_tuple(0xF800u, 0x07E0u, 0x001Fu, 0u));
  EXPECT_EQ(std::tie(P->AShift, P->RShift, P->GShift, P->BShift), std::make_tuple(16, 11, 5, 0));
  // Each RecDiv is the largest value of its field, 31 for five bits and 63 for six, and it is 1
  // where the field is absent.
  EXPECT_EQ(std::tie(P->ARecDiv, P->RRecDiv, P->GRecDiv, P->BRecDiv), std::make_tuple(1, 31, 63, 31));
  const TPixelFormatInfo* A = GetFormatInfo(F::A1R5G5B5)->PixelFormat;
  EXPECT_EQ(A->ABitMask, 0x8000u);
  EXPECT_EQ(A->AShift, 15);
  const TPixelFormatInfo* X = GetFormatInfo(F::X5R1G1B1)->PixelFormat;
  EXPECT_EQ(std::tie(X->RBitMask, X->AShift, X->RRecDiv), std::make_tuple(0x4u, 3, 1));
  // Formats without packed bit fields, here byte-aligned, indexed and compressed ones, carry no
  // layout.
  for (F Plain : {F::R8G8B8, F::Index8, F::DXT1}) EXPECT_EQ(GetFormatInfo(Plain)->PixelFormat, nullptr);
}

TEST(FormatRegistry, Names) {
  EXPECT_EQ(ImageFormatName(F::Default), "A8R8G8B8");
  EXPECT_EQ(ImageFormatName(F::A32B32G32R32F), "A32B32G32R32F");
  // Values with no entry, whether inside or outside the table or negative, all fall back to the
  // same name.
  for (int32_t V : {0, 11, 300, -5}) EXPECT_EQ(ImageFormatName(F(V)), "Unknown and unsupported format");
  TImageFormatInfo Info;
  // Filling with 0xAB first means the comparison with a zeroed struct proves that a failed query
  // clears the whole output instead of leaving it as it was.
  std::memset(&Info, 0xAB, sizeof Info);
  EXPECT_FALSE(QueryImageFormatInfo(F::Unknown, Info));
  const TImageFormatInfo Zero{};
  EXPECT_EQ(std::memcmp(&Info, &Zero, sizeof Info), 0);
}

TEST(SizeRules, AreAppliedPerFormat) {
  // A8R8G8B8 at 3 x 2 and four bytes per pixel is 24 bytes. DXT1 rounds 5 x 5 up to 8 x 8, which
  // is four blocks of 8 bytes, 32 in all; DXT5 doubles that. Binary packs each 9-pixel row into 2
  // bytes, so three rows take 6. 40000 x 40000 x 16 passes 2^31 and yields 0.
  struct Case { F Format; int32_t W, H, Size; } Cases[] = {
      {F::A8R8G8B8, 3, 2, 24}, {F::R8G8B8, 5, 1, 15}, {F::Index8, 10, 10, 100}, {F::DXT1, 5, 5, 32},
      {F::DXT5, 5, 5, 64},     {F::BTC, 5, 5, 16},    {F::ATI1N, 4, 4, 8},      {F::Binary, 9, 3, 6},
      // A size beyond the 32-bit field cannot be created: the rule answers 0 instead of wrapping.
      {F::A32R32G32B32F, 40000, 40000, 0},
  };
  for (const Case& C : Cases) {
    PImageFormatInfo Info = GetFormatInfo(C.Format);
    EXPECT_EQ(Info->GetPixelsSize(C.Format, C.W, C.H), C.Size) << Info->Name;
  }
  int32_t W = 5, H = 6;
  // Block formats round each dimension up to a multiple of 4, in place.
  RoundDimensionsToBlocks(F::DXT1, W, H);
  EXPECT_EQ(std::tie(W, H), std::make_tuple(8, 8));
}

TEST(Validity, DependsOnFormatAndSizeOnly) {
  TImageData Image;
  EXPECT_FALSE(IsImageDataValid(Image));
  Image.Format = F::A8R8G8B8;
  // Validity is judged from format and size alone, so a non-null dummy pointer is enough. DXT1 at
  // 5 x 5 must state exactly 32 bytes, and 31 fails.
  Image.Bits = reinterpret_cast<void*>(1); // never followed
  EXPECT_TRUE(IsImageDataValid(Image));
  Image = TImageData{5, 5, F::DXT1, 32};
  EXPECT_TRUE(IsImageDataValid(Image));
  Image.Size = 31;
  EXPECT_FALSE(IsImageDataValid(Image));
  Image = TImageData{1, 1, F(300), 4};
  EXPECT_FALSE(IsImageDataValid(Image));
  // An empty list is not valid, and one invalid entry fails the whole list.
  EXPECT_FALSE(AllImageDataValid({}));
  EXPECT_TRUE(AllImageDataValid({TImageData{1, 1, F::Gray8, 1}, TImageData{2, 1, F::Gray8, 2}}));
  EXPECT_FALSE(AllImageDataValid({TImageData{1, 1, F::Gray8, 1}, TImageData{}}));
}

TColor32Rec Rgba(uint8_t R, uint8_t G, uint8_t B, uint8_t A) {
  TColor32Rec C;
  C.R = R, C.G = G, C.B = B, C.A = A;
  return C;
}

TEST(Palettes, FindNearestColor) {
  TColor32Rec White[] = {Rgba(255, 255, 255, 255)};
  // With one or no palette entry the search answers -1 here. Ties, such as (10,0,0) and (0,10,0)
  // lying equally far from black, go to the lowest index.
  EXPECT_EQ(FindNearestColor(White, 1, Rgba(0, 0, 0, 0)), -1);
  EXPECT_EQ(FindNearestColor(White, 0, Rgba(0, 0, 0, 0)), -1);
  TColor32Rec Pal[] = {Rgba(10, 0, 0, 255), Rgba(0, 10, 0, 255), Rgba(0, 0, 0, 255)};
  EXPECT_EQ(FindNearestColor(Pal, 3, Rgba(0, 0, 0, 255)), 2);
  EXPECT_EQ(FindNearestColor(Pal, 2, Rgba(0, 0, 0, 255)), 0); // equally near: lowest index
  EXPECT_THROW(FindNearestColor(nullptr, 2, Rgba(0, 0, 0, 0)), EAssertionFailed);
}

TEST(Palettes, FillBitFieldPalette) {
  TColor32Rec Pal[256];
  FillBitFieldPalette(Pal, 256, 3, 3, 2, 255);
  EXPECT_EQ(Pal[0].Color, Rgba(0, 0, 0, 255).Color);
  EXPECT_EQ(Pal[255].Color, Rgba(255, 255, 255, 255).Color);
  EXPECT_EQ(Pal[2].Color, Rgba(0, 36, 170, 255).Color);
  EXPECT_EQ(Pal[4].Color, Rgba(0, 72, 0, 255).Color);
  FillBitFieldPalette(Pal, 256, 1, 1, 1, 255);
  // Only the eight entries that one bit per channel can address get colours. The rest, still set
  // by the previous call, are cleared to zero.
  EXPECT_NE(Pal[7].Color, 0u);
  for (int I = 8; I < 256; ++I) ASSERT_EQ(Pal[I].Color, 0u) << I;
  TColor32Rec Small[8];
  // A count of 8 is accepted with 3,3,2 bits, and the alpha argument still reaches the last entry.
  FillBitFieldPalette(Small, 8, 3, 3, 2, 255);
  EXPECT_EQ(Small[7].A, 255);
}

TEST(Palettes, GrayCopyAndSwap) {
  TColor32Rec Pal[4];
  // The gray ramp steps by one per index instead of stretching to 255, so entry 3 is (3,3,3).
  FillGrayPalette(Pal, 4);
  EXPECT_EQ(Pal[3].Color, Rgba(3, 3, 3, 255).Color);
  Pal[0] = Rgba(1, 2, 3, 4);
  SwapPaletteChannels(Pal, 1, RedChannel, BlueChannel);
  EXPECT_EQ(Pal[0].Color, Rgba(3, 2, 1, 4).Color);
  // Copying entries 0-2 onto 1-3 acts like memmove: entry 1 gets the old entry 0 (the swapped
  // colour) and entry 3 gets the old entry 2, which is gray 2.
  CopyPaletteEntries(Pal, Pal, 0, 1, 3); // overlapping ranges copy as through a temporary
  EXPECT_EQ(Pal[1].Color, Rgba(3, 2, 1, 4).Color);
  EXPECT_EQ(Pal[3].Color, Rgba(2, 2, 2, 255).Color);
  // Channel 4 and a negative start index both fail the assertion checks.
  EXPECT_THROW(SwapPaletteChannels(Pal, 1, 0, 4), EAssertionFailed);
  EXPECT_THROW(CopyPaletteEntries(Pal, Pal, -1, 0, 1), EAssertionFailed);
}

} // namespace
