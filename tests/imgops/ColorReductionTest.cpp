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

// Every palette entry the reduction leaves unused is expected to hold this value.
constexpr uint32_t OpaqueBlack = 0xFF000000;

TEST(ConvertToIndex8, FewColoursGiveAnExactPaletteByDecreasingCount) {
  // Colour k appears k + 1 times, so the palette order is the reverse of k.
  const int32_t ColourCount = 200;
  // Blue equals K, so the 200 colours are distinct; K = 1 gives alpha 7, red 254, green 3 and blue
  // 1, i.e. 0x07FE0301.
  auto Colour = [](uint32_t K) { return ((K * 7) & 0xFF) << 24 | (255 - K) << 16 | ((K * 3) & 0xFF) << 8 | K; };
  std::vector<uint32_t> Pixels;
  for (int32_t K = 0; K < ColourCount; ++K)
    for (int32_t N = 0; N <= K; ++N) Pixels.push_back(Colour(uint32_t(K)));
  std::mt19937 Random(7);
  // Shuffling makes the palette order depend on counts alone, not on where colours first appear.
  std::shuffle(Pixels.begin(), Pixels.end(), Random);

  // The image is one row of 1 + 2 + ... + 200 = 20100 pixels.
  TTestImage Image(int32_t(Pixels.size()), 1, F::A8R8G8B8);
  std::memcpy(Image.Bytes(), Pixels.data(), Pixels.size() * 4);
  ASSERT_TRUE(ConvertImageData(Image.Data, F::Index8));
  for (int32_t I = 0; I < ColourCount; ++I) {
    const int32_t K = ColourCount - 1 - I;
    EXPECT_EQ(Image.Data.Palette[I].Color, Colour(uint32_t(K))) << I;
  }
  // The 200 colours fill entries 0 to 199; the other 56 stay opaque black.
  for (int32_t I = ColourCount; I < 256; ++I) EXPECT_EQ(Image.Data.Palette[I].Color, OpaqueBlack) << I;
  // With fewer colours than entries, each pixel's index leads back to its exact original colour.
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
  // R8G8B8 stores blue first, so bytes 10, 20, 30 read as blue 10, green 20 and red 30, i.e.
  // 0xFF1E140A.
  EXPECT_EQ(Image.Data.Palette[0].Color, 0xFF1E140Au);
  for (int32_t I = 1; I < 256; ++I) EXPECT_EQ(Image.Data.Palette[I].Color, OpaqueBlack);
  // All 15 pixels map to the single entry 0.
  EXPECT_EQ(Image.Copy(), std::vector<uint8_t>(15, 0));
}

// Runs all four steps over A8R8G8B8 pixels into an Index8 buffer.
std::vector<uint8_t> Reduce(const std::vector<uint32_t>& Pixels, int32_t MaxColors, uint8_t Mask,
                            std::vector<TColor32Rec>& Palette) {
  std::vector<uint8_t> Indices(Pixels.size());
  // The palette is sized to MaxColors clamped to 2..4096, so MaxColors 16 gives 16 entries and 1
  // gives 2.
  Palette.assign(size_t(std::clamp(MaxColors, 2, 4096)), TColor32Rec{});
  MedianCutReduce(int64_t(Pixels.size()), Pixels.data(), Indices.data(), GetFormatInfo(F::A8R8G8B8),
                  GetFormatInfo(F::Index8), MaxColors, Mask, Palette.data(), AllReduceSteps);
  return Indices;
}

TEST(MedianCutReduce, MaskMergesColoursDifferingOnlyInLowBits) {
  // Under mask 0xF0, the first three pixels all become 0xF0102030 and the last two 0x80A0B0C0,
  // leaving two distinct colours.
  const std::vector<uint32_t> Pixels = {0xFF102030, 0xFF1F2F3F, 0xFF172737, 0x80A0B0C0, 0x8FAFBFCF};
  std::vector<TColor32Rec> Palette;
  const std::vector<uint8_t> Indices = Reduce(Pixels, 256, 0xF0, Palette);
  EXPECT_EQ(Indices[0], Indices[1]);
  EXPECT_EQ(Indices[0], Indices[2]);
  EXPECT_EQ(Indices[3], Indices[4]);
  EXPECT_NE(Indices[0], Indices[3]);
  // Alpha is masked too, so the opaque 0xFF becomes 0xF0.
  EXPECT_EQ(Palette[Indices[0]].Color, 0xF0102030u); // averages of the masked values
  // Only two colours exist, so entries from 2 on are unused.
  EXPECT_EQ(Palette[2].Color, OpaqueBlack);
}

TEST(ConvertToIndex8, ReductionMaskOptionMergesNearColours) {
  // ReductionMask is a global option; it is restored before the ASSERT so that a failure cannot
  // leak it into later tests.
  const int32_t Saved = ReductionMask;
  ReductionMask = 0xF0;
  TTestImage Image(3, 1, F::A8R8G8B8);
  Image.SetArgb(0, 0, 0xFF405060);
  Image.SetArgb(1, 0, 0xFF4F5F6F);
  // Black differs from the other two above the low four bits, so it must keep its own index.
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
  // Uniformly random opaque colours fill the cube evenly, so every region needs splitting.
  for (uint32_t& P : Pixels) P = 0xFF000000u | (Random() & 0xFFFFFF);
  std::vector<TColor32Rec> Palette;
  const std::vector<uint8_t> Indices = Reduce(Pixels, 256, 0xFF, Palette);
  int64_t Error = 0;
  for (size_t I = 0; I < Pixels.size(); ++I) {
    TColor32Rec P;
    P.Color = Pixels[I];
    const TColor32Rec Q = Palette[Indices[I]];
    // Error sums the per-channel absolute differences between each pixel and its palette colour;
    // alpha is left out since all pixels are opaque.
    Error += std::abs(P.R - Q.R) + std::abs(P.G - Q.G) + std::abs(P.B - Q.B);
  }
  // 256 boxes over a uniformly filled cube leave boxes about 40 levels wide per channel.
  EXPECT_LT(double(Error) / double(Pixels.size()), 3 * 24.0);
}

// The median cut written as plainly as possible: boxes holding lists of colours, a linear
// search for the first containing box. The production code must give the same palette and
// indices with its faster storage.
struct TReferenceResult {
  std::vector<uint32_t> Palette;
  std::vector<uint8_t> Indices;
};

// Builds a histogram of masked colours and repeatedly halves the box with the greatest weighted
// channel range until MaxColors boxes exist or none can be split. It then averages each box by
// pixel counts, orders the boxes by decreasing count and maps each unmasked pixel to the first box
// whose widened bounds contain it.
TReferenceResult ReferenceMedianCut(const std::vector<uint32_t>& Pixels, int32_t MaxColors, uint8_t Mask) {
  struct TBox {
    // Starting outside 0..255 lets the first colour measured set both bounds.
    int32_t Min[4] = {256, 256, 256, 256}, Max[4] = {-1, -1, -1, -1}; // order A, R, G, B
    int64_t Total = 0;
    std::vector<std::pair<uint32_t, int64_t>> Colors;
    uint32_t Color = 0;
  };
  // K = 0 reads bits 24-31 (alpha) and K = 3 reads bits 0-7 (blue).
  auto Channel = [](uint32_t C, int K) { return int32_t((C >> (24 - 8 * K)) & 0xFF); }; // A, R, G, B
  auto Measure = [&](TBox& Box) {
    std::fill(Box.Min, Box.Min + 4, 256);
    std::fill(Box.Max, Box.Max + 4, -1);
    Box.Total = 0;
    for (auto [C, N] : Box.Colors) {
      for (int K = 0; K < 4; ++K) Box.Min[K] = std::min(Box.Min[K], Channel(C, K)), Box.Max[K] = std::max(Box.Max[K], Channel(C, K));
      Box.Total += N;
    }
  };
  const int64_t Weights[4] = {1024, 612, 1202, 234};
  auto Extent = [&](const TBox& Box) {
    int64_t E = 0;
    // A box's extent is its largest weighted channel range: a red range of 10 gives 6120 and a
    // blue range of 30 gives 7020, so blue decides.
    for (int K = 0; K < 4; ++K) E = std::max(E, int64_t(Box.Max[K] - Box.Min[K]) * Weights[K]);
    return E;
  };
  std::map<uint32_t, int64_t> Histogram;
  // The byte mask is copied into all four channels, e.g. 0xF0 becomes 0xF0F0F0F0.
  const uint32_t KeyMask = Mask * 0x01010101u;
  for (uint32_t P : Pixels) ++Histogram[P & KeyMask];
  std::vector<TBox> Boxes(1);
  Boxes[0].Colors.assign(Histogram.begin(), Histogram.end());
  Measure(Boxes[0]);
  // An empty histogram skips splitting, leaving one box with Total 0, which becomes opaque black
  // below.
  while (!Histogram.empty() && int32_t(Boxes.size()) < MaxColors) {
    size_t Widest = 0;
    for (size_t I = 1; I < Boxes.size(); ++I)
      if (Extent(Boxes[I]) > Extent(Boxes[Widest])) Widest = I;
    const int64_t E = Extent(Boxes[Widest]);
    // Extent 0 means every box holds one colour, so splitting stops with fewer than MaxColors
    // boxes.
    if (E == 0) break;
    int K = 0;
    while (int64_t(Boxes[Widest].Max[K] - Boxes[Widest].Min[K]) * Weights[K] != E) ++K;
    // The split is the integer midpoint: a channel spanning 16..48 splits at 32, and 32 goes to
    // the low half.
    const int32_t Split = (Boxes[Widest].Min[K] + Boxes[Widest].Max[K]) / 2;
    TBox Low, High;
    for (auto Entry : Boxes[Widest].Colors) (Channel(Entry.first, K) <= Split ? Low : High).Colors.push_back(Entry);
    Measure(Low);
    Measure(High);
    // The low half keeps the split box's place and the high half is appended; this order decides
    // tie-breaks and final indices, which the production code has to match.
    Boxes[Widest] = Low;
    Boxes.push_back(High);
  }
  for (TBox& Box : Boxes) {
    uint32_t Color = 0xFF000000;
    if (Box.Total > 0) {
      Color = 0;
      for (int K = 0; K < 4; ++K) {
        int64_t Sum = 0;
        for (auto [C, N] : Box.Colors) Sum += N * Channel(C, K);
        // Each channel is the count-weighted average, truncated.
        Color |= uint32_t(Sum / Box.Total) << (24 - 8 * K);
      }
    }
    Box.Color = Color;
    // Bounds are widened to cover every raw value that masks into them: with mask 0xF0, a max of
    // 0x30 becomes 0x3F, so unmasked pixels fall inside their box.
    for (int K = 0; K < 4; ++K) Box.Min[K] &= Mask, Box.Max[K] = (Box.Max[K] & Mask) + (255 - Mask);
  }
  // A selection sort by decreasing Total; the strict > keeps the earlier box on ties.
  for (size_t J = 0; J + 1 < Boxes.size(); ++J) {
    size_t Largest = J;
    for (size_t I = J + 1; I < Boxes.size(); ++I)
      if (Boxes[I].Total > Boxes[Largest].Total) Largest = I;
    std::swap(Boxes[J], Boxes[Largest]);
  }
  TReferenceResult Result;
  // Entries past the last box are padded with opaque black up to MaxColors.
  for (int32_t I = 0; I < MaxColors; ++I) Result.Palette.push_back(I < int32_t(Boxes.size()) ? Boxes[size_t(I)].Color : 0xFF000000);
  for (uint32_t P : Pixels) {
    // A pixel inside no box keeps index 0.
    uint8_t Index = 0;
    for (size_t B = 0; B < Boxes.size(); ++B) {
      bool Inside = true;
      for (int K = 0; K < 4; ++K) Inside = Inside && Channel(P, K) >= Boxes[B].Min[K] && Channel(P, K) <= Boxes[B].Max[K];
      if (Inside) {
        Index = uint8_t(B);
        break;
      }
    }
    Result.Indices.push_back(Index);
  }
  return Result;
}

class MedianCutDifferentialTest : public testing::TestWithParam<std::tuple<uint8_t, int32_t, uint32_t>> {};

TEST_P(MedianCutDifferentialTest, MatchesThePlainAlgorithm) {
  const auto [Mask, MaxColors, Spread] = GetParam();
  // Spread is not in the seed, so both spreads draw the same centres and the same picks; with
  // Spread 0 each pixel is an exact copy of its centre, since Random() % 1 is 0.
  std::mt19937 Random(Mask * 7 + uint32_t(MaxColors));
  // Clustered colours (a few hundred centres with noise), as in real frames.
  std::vector<uint32_t> Centres(300);
  for (uint32_t& C : Centres) C = Random();
  std::vector<uint32_t> Pixels(6000);
  for (uint32_t& P : Pixels) {
    uint32_t C = Centres[Random() % Centres.size()];
    for (int K = 0; K < 4; ++K) {
      // Each channel gets noise in -Spread..Spread, e.g. Random() % 13 - 6 for Spread 6, clamped
      // to 0..255.
      const int32_t V = int32_t((C >> (8 * K)) & 0xFF) + int32_t(Random() % (2 * Spread + 1)) - int32_t(Spread);
      C = (C & ~(0xFFu << (8 * K))) | (uint32_t(std::clamp(V, 0, 255)) << (8 * K));
    }
    P = C;
  }
  const TReferenceResult Expected = ReferenceMedianCut(Pixels, MaxColors, Mask);
  std::vector<TColor32Rec> Palette;
  const std::vector<uint8_t> Indices = Reduce(Pixels, MaxColors, Mask, Palette);
  // Only MaxColors entries are compared, the number the reference produces.
  for (size_t I = 0; I < Expected.Palette.size(); ++I) ASSERT_EQ(Palette[I].Color, Expected.Palette[I]) << I;
  EXPECT_EQ(Indices, Expected.Indices);
}

INSTANTIATE_TEST_SUITE_P(MasksAndSizes, MedianCutDifferentialTest,
                         testing::Combine(testing::Values(uint8_t(0xFF), uint8_t(0xF0), uint8_t(0xE0)),
                                          testing::Values(2, 16, 256), testing::Values(0u, 6u)));

// Histogram building, counting, palette building and mapping are called one at a time, and counts
// from both images accumulate in one histogram between calls.
TEST(MedianCutReduce, StepsMayRunSeparatelyOverSeveralImages) {
  const std::vector<uint32_t> First = {0xFF0000FF, 0xFF0000FF}, Second = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
  std::vector<TColor32Rec> Palette(256);
  const PImageFormatInfo Argb = GetFormatInfo(F::A8R8G8B8), Index = GetFormatInfo(F::Index8);
  // Only the steps that need them get buffers; counting takes no indices or palette.
  MedianCutReduce(2, First.data(), nullptr, Argb, Index, 256, 0xFF, nullptr, rsNewHistogram | rsCountColors);
  MedianCutReduce(3, Second.data(), nullptr, Argb, Index, 256, 0xFF, nullptr, rsCountColors);
  // Palette building takes no pixels; red, counted three times, comes before blue, counted twice.
  MedianCutReduce(0, nullptr, nullptr, Argb, Index, 256, 0xFF, Palette.data(), rsBuildPalette);
  EXPECT_EQ(Palette[0].Color, 0xFFFF0000u); // three pixels
  EXPECT_EQ(Palette[1].Color, 0xFF0000FFu); // two pixels
  uint8_t Indices[2] = {9, 9};
  // Mapping uses the palette built above, so the blue pixels of the first image get index 1 and
  // the 9s are overwritten.
  MedianCutReduce(2, First.data(), Indices, Argb, Index, 256, 0xFF, nullptr, rsMapPixels);
  EXPECT_EQ(Indices[0], 1);
  EXPECT_EQ(Indices[1], 1);
}

// With no pixels, every one of the MaxColors entries is opaque black.
TEST(MedianCutReduce, EmptyHistogramGivesOpaqueBlackPalette) {
  std::vector<TColor32Rec> Palette;
  Reduce({}, 16, 0xFF, Palette);
  ASSERT_EQ(Palette.size(), 16u);
  for (const TColor32Rec& Entry : Palette) EXPECT_EQ(Entry.Color, OpaqueBlack);
}

// An indexed source is rejected with EAssertionFailed rather than reduced.
TEST(MedianCutReduce, IndexedSourceIsAPrecondition) {
  const uint8_t Pixel = 0;
  uint8_t Out = 0;
  std::vector<TColor32Rec> Palette(256);
  EXPECT_THROW(MedianCutReduce(1, &Pixel, &Out, GetFormatInfo(F::Index8), GetFormatInfo(F::Index8), 256, 0xFF,
                               Palette.data(), AllReduceSteps),
               EAssertionFailed);
}

} // namespace
