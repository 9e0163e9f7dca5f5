// Median-cut colour reduction, directly and through conversion to Index8.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "ImageTestSupport.h"
#include "ImagingColorReduction.h"
#include "ImagingErrors.h"
#include "ImagingOptions.h"

namespace {

using F = TImageFormat;

constexpr uint32_t OpaqueBlack = 0xFF000000;

TEST(ConvertToIndex8, FewColoursGiveAnExactPaletteByDecreasingCount) {
  // Colour k appears k + 1 times, so the palette order is the reverse of k.
  const int32_t ColourCount = 200;
  auto Colour = [](uint32_t K) { return ((K * 7) & 0xFF) << 24 | (255 - K) << 16 | ((K * 3) & 0xFF) << 8 | K; };
  std::vector<uint32_t> Pixels;
  for (int32_t K = 0; K < ColourCount; ++K)
    for (int32_t N = 0; N <= K; ++N) Pixels.push_back(Colour(uint32_t(K)));
  std::mt19937 Random(7);
  std::shuffle(Pixels.begin(), Pixels.end(), Random);

  TTestImage Image(int32_t(Pixels.size()), 1, F::A8R8G8B8);
  std::memcpy(Image.Bytes(), Pixels.data(), Pixels.size() * 4);
  ASSERT_TRUE(ConvertImageData(Image.Data, F::Index8));
  for (int32_t I = 0; I < ColourCount; ++I) {
    const int32_t K = ColourCount - 1 - I;
    EXPECT_EQ(Image.Data.Palette[I].Color, Colour(uint32_t(K))) << I;
  }
  for (int32_t I = ColourCount; I < 256; ++I) EXPECT_EQ(Image.Data.Palette[I].Color, OpaqueBlack) << I;
  for (size_t X = 0; X < Pixels.size(); ++X) ASSERT_EQ(Image.Data.Palette[Image.Bytes()[X]].Color, Pixels[X]) << X;
}

TEST(ConvertToIndex8, SingleColourImage) {
  TTestImage Image(5, 3, F::R8G8B8);
  for (int32_t I = 0; I < 15; ++I) {
    Image.Bytes()[I * 3] = 10;
    Image.Bytes()[I * 3 + 1] = 20;
    Image.Bytes()[I * 3 + 2] = 30;
  }
  ASSERT_TRUE(ConvertImageData(Image.Data, F::Index8));
  EXPECT_EQ(Image.Data.Palette[0].Color, 0xFF1E140Au);
  for (int32_t I = 1; I < 256; ++I) EXPECT_EQ(Image.Data.Palette[I].Color, OpaqueBlack);
  EXPECT_EQ(Image.Copy(), std::vector<uint8_t>(15, 0));
}

// Runs all four steps over A8R8G8B8 pixels into an Index8 buffer.
std::vector<uint8_t> Reduce(const std::vector<uint32_t>& Pixels, int32_t MaxColors, uint8_t Mask,
                            std::vector<TColor32Rec>& Palette) {
  std::vector<uint8_t> Indices(Pixels.size());
  Palette.assign(size_t(std::clamp(MaxColors, 2, 4096)), TColor32Rec{});
  MedianCutReduce(int64_t(Pixels.size()), Pixels.data(), Indices.data(), GetFormatInfo(F::A8R8G8B8),
                  GetFormatInfo(F::Index8), MaxColors, Mask, Palette.data(), AllReduceSteps);
  return Indices;
}

TEST(MedianCutReduce, MaskMergesColoursDifferingOnlyInLowBits) {
  const std::vector<uint32_t> Pixels = {0xFF102030, 0xFF1F2F3F, 0xFF172737, 0x80A0B0C0, 0x8FAFBFCF};
  std::vector<TColor32Rec> Palette;
  const std::vector<uint8_t> Indices = Reduce(Pixels, 256, 0xF0, Palette);
  EXPECT_EQ(Indices[0], Indices[1]);
  EXPECT_EQ(Indices[0], Indices[2]);
  EXPECT_EQ(Indices[3], Indices[4]);
  EXPECT_NE(Indices[0], Indices[3]);
  EXPECT_EQ(Palette[Indices[0]].Color, 0xF0102030u); // averages of the masked values
  EXPECT_EQ(Palette[2].Color, OpaqueBlack);
}

TEST(ConvertToIndex8, ReductionMaskOptionMergesNearColours) {
  const int32_t Saved = ReductionMask;
  ReductionMask = 0xF0;
  TTestImage Image(3, 1, F::A8R8G8B8);
  Image.SetArgb(0, 0, 0xFF405060);
  Image.SetArgb(1, 0, 0xFF4F5F6F);
  Image.SetArgb(2, 0, 0xFF000000);
  const bool Converted = ConvertImageData(Image.Data, F::Index8);
  ReductionMask = Saved;
  ASSERT_TRUE(Converted);
  EXPECT_EQ(Image.Bytes()[0], Image.Bytes()[1]);
  EXPECT_NE(Image.Bytes()[0], Image.Bytes()[2]);
}

TEST(MedianCutReduce, ManyColoursAreSplitIntoNearbyBoxes) {
  std::mt19937 Random(42);
  std::vector<uint32_t> Pixels(20000);
  for (uint32_t& P : Pixels) P = 0xFF000000u | (Random() & 0xFFFFFF);
  std::vector<TColor32Rec> Palette;
  const std::vector<uint8_t> Indices = Reduce(Pixels, 256, 0xFF, Palette);
  int64_t Error = 0;
  for (size_t I = 0; I < Pixels.size(); ++I) {
    TColor32Rec P;
    P.Color = Pixels[I];
    const TColor32Rec Q = Palette[Indices[I]];
    Error += std::abs(P.R - Q.R) + std::abs(P.G - Q.G) + std::abs(P.B - Q.B);
  }
  // 256 boxes over a uniformly filled cube leave boxes about 40 levels wide per channel.
  EXPECT_LT(double(Error) / double(Pixels.size()), 3 * 24.0);
}

TEST(MedianCutReduce, StepsMayRunSeparatelyOverSeveralImages) {
  const std::vector<uint32_t> First = {0xFF0000FF, 0xFF0000FF}, Second = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
  std::vector<TColor32Rec> Palette(256);
  const PImageFormatInfo Argb = GetFormatInfo(F::A8R8G8B8), Index = GetFormatInfo(F::Index8);
  MedianCutReduce(2, First.data(), nullptr, Argb, Index, 256, 0xFF, nullptr, rsNewHistogram | rsCountColors);
  MedianCutReduce(3, Second.data(), nullptr, Argb, Index, 256, 0xFF, nullptr, rsCountColors);
  MedianCutReduce(0, nullptr, nullptr, Argb, Index, 256, 0xFF, Palette.data(), rsBuildPalette);
  EXPECT_EQ(Palette[0].Color, 0xFFFF0000u); // three pixels
  EXPECT_EQ(Palette[1].Color, 0xFF0000FFu); // two pixels
  uint8_t Indices[2] = {9, 9};
  MedianCutReduce(2, First.data(), Indices, Argb, Index, 256, 0xFF, nullptr, rsMapPixels);
  EXPECT_EQ(Indices[0], 1);
  EXPECT_EQ(Indices[1], 1);
}

TEST(MedianCutReduce, EmptyHistogramGivesOpaqueBlackPalette) {
  std::vector<TColor32Rec> Palette;
  Reduce({}, 16, 0xFF, Palette);
  ASSERT_EQ(Palette.size(), 16u);
  for (const TColor32Rec& Entry : Palette) EXPECT_EQ(Entry.Color, OpaqueBlack);
}

TEST(MedianCutReduce, IndexedSourceIsAPrecondition) {
  const uint8_t Pixel = 0;
  uint8_t Out = 0;
  std::vector<TColor32Rec> Palette(256);
  EXPECT_THROW(MedianCutReduce(1, &Pixel, &Out, GetFormatInfo(F::Index8), GetFormatInfo(F::Index8), 256, 0xFF,
                               Palette.data(), AllReduceSteps),
               EAssertionFailed);
}

} // namespace
