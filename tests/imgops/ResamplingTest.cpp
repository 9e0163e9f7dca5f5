// Resampling maps, kernels and nearest-neighbour stretching.
#include <gtest/gtest.h>

#include <cmath>

#include "ImageTestSupport.h"
#include "ImagingErrors.h"
#include "ImagingResampling.h"

namespace {

using F = TImageFormat;

// The value a map produces for destination index I when source pixel j holds Values[j].
float Apply(const TCluster& Cluster, const std::vector<float>& Values) {
  float Sum = 0;
  // Pos indexes Values directly, so map positions are absolute source indices, not offsets within
  // the run.
  for (const TPointRec& Point : Cluster) Sum += Point.Weight * Values[size_t(Point.Pos)];
  return Sum;
}

TEST(BuildResampleMap, EnlargingTwoPixelsToFourWithTheTriangleKernel) {
  TMappingTable Map;
  // The arguments are: destination run 0..4, source run 0..2, source size 2, and the triangle
  // kernel at index 1. Destination pixel 1 maps to source 0.25, giving 0.75 x 100 + 0.25 x 200 =
  // 125. The end pixels clamp to a and b.
  BuildResampleMap(0, 4, 0, 2, 2, KernelTable[1], KernelRadii[1], false, Map);
  ASSERT_EQ(Map.size(), 4u);
  const std::vector<float> Values = {100, 200}; // a, b
  const float Expected[4] = {100, 125, 175, 200};
  for (size_t I = 0; I < 4; ++I) EXPECT_FLOAT_EQ(Apply(Map[I], Values), Expected[I]) << I;
}

TEST(BuildResampleMap, OnePixelSourceRunMapsEverythingToIt) {
  TMappingTable Map;
  // The destination run 3..10 yields 7 clusters. The source run 5..6 is a single pixel, so every
  // cluster is that one pixel with weight 1, even for kernel 7 with radius 3 inside a 20-pixel
  // source.
  BuildResampleMap(3, 10, 5, 6, 20, KernelTable[7], KernelRadii[7], false, Map);
  ASSERT_EQ(Map.size(), 7u);
  for (const TCluster& Cluster : Map) {
    ASSERT_EQ(Cluster.size(), 1u);
    EXPECT_EQ(Cluster[0].Pos, 5);
    EXPECT_EQ(Cluster[0].Weight, 1.0f);
  }
}

TEST(BuildResampleMap, EmptyRunsGiveEmptyMap) {
  // The map starts with three clusters, and the checks below show that each empty or inverted run
  // leaves it empty, not stale. Bounds of an empty map leave Low and High at their sentinel values
  // -7 and -8.
  TMappingTable Map(3);
  BuildResampleMap(0, 0, 0, 5, 5, KernelTable[1], 1, false, Map);
  EXPECT_TRUE(Map.empty());
  BuildResampleMap(0, 5, 2, 2, 5, KernelTable[1], 1, false, Map);
  EXPECT_TRUE(Map.empty());
  BuildResampleMap(5, 0, 0, 5, 5, KernelTable[1], 1, false, Map);
  EXPECT_TRUE(Map.empty());
  int32_t Low = -7, High = -8;
  ResampleMapBounds(Map, Low, High);
  EXPECT_EQ(Low, -7);
  EXPECT_EQ(High, -8);
}

// Every kernel, shrinking and enlarging, with and without wrapping.
class KernelMapTest : public testing::TestWithParam<std::tuple<int32_t, std::pair<int32_t, int32_t>, bool>> {};

TEST_P(KernelMapTest, WeightsSumToOneAndPositionsStayInTheSource) {
  const auto [Kernel, Sizes, Wrap] = GetParam();
  const auto [SrcSize, DstSize] = Sizes;
  TMappingTable Map;
  // The source run 1..SrcSize sits in a buffer of SrcSize + 2, with one spare pixel on each side.
  // Without wrapping, positions must stay inside the run; with wrapping, they only need to stay
  // inside the buffer.
  BuildResampleMap(2, 2 + DstSize, 1, 1 + SrcSize, SrcSize + 2, KernelTable[Kernel], KernelRadii[Kernel], Wrap, Map);
  ASSERT_EQ(Map.size(), size_t(DstSize));
  for (const TCluster& Cluster : Map) {
    ASSERT_FALSE(Cluster.empty());
    float Sum = 0;
    for (const TPointRec& Point : Cluster) {
      Sum += Point.Weight;
      EXPECT_GE(Point.Pos, 0);
      EXPECT_LT(Point.Pos, SrcSize + 2);
      if (!Wrap) {
        EXPECT_GE(Point.Pos, 1);
        EXPECT_LE(Point.Pos, SrcSize);
      }
    }
    // The weights of every cluster are normalised so they sum to 1 within float rounding.
    EXPECT_NEAR(Sum, 1.0f, 1e-5f);
  }
  int32_t Low = 0, High = 0;
  ResampleMapBounds(Map, Low, High);
  EXPECT_LE(Low, High);
}

// Each kernel is combined with four size pairs (2 to 9, 3 to 3, 17 to 5 and 100 to 7), each with
// wrapping on and off.
INSTANTIATE_TEST_SUITE_P(AllKernels, KernelMapTest,
                         testing::Combine(testing::Range(0, KernelCount),
                                          testing::Values(std::pair{2, 9}, std::pair{3, 3}, std::pair{17, 5},
                                                          std::pair{100, 7}),
                                          testing::Bool()));

TEST(Kernels, TableOrderAndRadii) {
  const float AtZero[KernelCount] = {1, 1, 1, 1, 0.75f, float(std::sqrt(2 / 3.14159265358979)), 2.0f / 3, 1,
                                     16.0f / 18, 1};
  const float Radii[KernelCount] = {1, 1, 1, 1, 1.5f, 1.25f, 2, 3, 2, 2};
  for (int32_t I = 0; I < KernelCount; ++I) {
    EXPECT_NEAR(KernelTable[I](0), AtZero[I], 1e-6f) << I;
    EXPECT_EQ(KernelRadii[I], Radii[I]) << I;
    // Every other kernel is exactly zero at its radius.
    if (I != 5) { // the Gaussian never reaches zero
      EXPECT_EQ(KernelTable[I](Radii[I]), 0.0f) << I;
    }
  }
  // The box kernel is half-open: -0.5 lies outside and +0.5 inside.
  EXPECT_EQ(BoxKernel(-0.5f), 0.0f);
  EXPECT_EQ(BoxKernel(0.5f), 1.0f);
  // Nearest has no kernel and answers -1. The other three filters map to table indices 1, 9 and 7.
  EXPECT_EQ(ResizeFilterKernelIndex(rfNearest), -1);
  EXPECT_EQ(ResizeFilterKernelIndex(rfBilinear), 1);
  EXPECT_EQ(ResizeFilterKernelIndex(rfBicubic), 9);
  EXPECT_EQ(ResizeFilterKernelIndex(rfLanczos), 7);
}

TEST(BuildResampleMap, WrappingNeverLeavesASmallSource) {
  // A 2-pixel source enlarged with the widest kernel reaches 4 pixels beyond each edge.
  TMappingTable Map;
  // However far the radius-3 kernel reaches past the two pixels, each wrapped position folds back
  // to 0 or 1.
  BuildResampleMap(0, 9, 0, 2, 2, KernelTable[7], KernelRadii[7], true, Map);
  for (const TCluster& Cluster : Map)
    for (const TPointRec& Point : Cluster) {
      EXPECT_GE(Point.Pos, 0);
      EXPECT_LT(Point.Pos, 2);
    }
}

TEST(NearestStretchRect, EveryPixelSizeIsCopiedWhole) {
  // The listed formats span 1 to 16 bytes per pixel. Stretching 2 x 1 to 4 x 2 means each
  // destination pixel must equal source pixel X / 2 of row 0, byte for byte.
  for (TImageFormat Format : {F::Gray8, F::A8Gray8, F::R8G8B8, F::A8R8G8B8, F::R16G16B16, F::A16R16G16B16,
                              F::R32G32B32F, F::A32R32G32B32F}) {
    TTestImage Src(2, 1, Format), Dst(4, 2, Format);
    Src.FillPattern();
    NearestStretchRect(Src.Data, 0, 0, 2, 1, Dst.Data, 0, 0, 4, 2);
    const size_t Bpp = size_t(Src.Bpp());
    for (int32_t Y = 0; Y < 2; ++Y)
      for (int32_t X = 0; X < 4; ++X)
        EXPECT_EQ(0, std::memcmp(Dst.Pixel(X, Y), Src.Pixel(X / 2, 0), Bpp)) << ImageFormatName(Format) << " " << X;
  }
}

TEST(NearestStretchRect, WideSourcesDoNotOverflowTheFixedPointStep) {
  TTestImage Src(40000, 1, F::Gray16), Dst(3, 1, F::Gray16);
  // Each source pixel holds its own x, which fits in 16 bits up to 39999. The expected values 0,
  // 13333 and 26666 are x times 40000 / 3, truncated.
  for (int32_t X = 0; X < 40000; ++X) {
    const uint16_t V = uint16_t(X);
    std::memcpy(Src.Pixel(X, 0), &V, 2);
  }
  NearestStretchRect(Src.Data, 0, 0, 40000, 1, Dst.Data, 0, 0, 3, 1);
  uint16_t Result[3];
  std::memcpy(Result, Dst.Bytes(), 6);
  EXPECT_EQ(Result[0], 0);
  EXPECT_EQ(Result[1], 13333);
  EXPECT_EQ(Result[2], 26666);
}

TEST(NearestStretchRect, PreconditionsAreAsserted) {
  TTestImage Gray(2, 2, F::Gray8), Argb(2, 2, F::A8R8G8B8), Dxt(4, 4, F::DXT1);
  // These calls break the three preconditions in turn: formats differ, the format is compressed
  // (DXT1), and a width of 3 exceeds the 2-pixel source.
  EXPECT_THROW(NearestStretchRect(Gray.Data, 0, 0, 2, 2, Argb.Data, 0, 0, 2, 2), EAssertionFailed);
  EXPECT_THROW(NearestStretchRect(Dxt.Data, 0, 0, 4, 4, Dxt.Data, 0, 0, 2, 2), EAssertionFailed);
  EXPECT_THROW(NearestStretchRect(Gray.Data, 0, 0, 3, 2, Gray.Data, 0, 0, 2, 2), EAssertionFailed);
}

TEST(ResampleRect, IndexedImagesAreRejected) {
  TTestImage Src(2, 2, F::Index8), Dst(4, 4, F::Index8);
  // Indexed images are refused by assertion even with a valid triangle kernel.
  EXPECT_THROW(ResampleRect(Src.Data, 0, 0, 2, 2, Dst.Data, 0, 0, 4, 4, KernelTable[1], 1, false), EAssertionFailed);
}

TEST(ResampleRect, ShrinkingAveragesTheSource) {
  TTestImage Src(4, 1, F::Gray8), Dst(2, 1, F::Gray8);
  const uint8_t Pixels[4] = {0, 100, 200, 100};
  std::memcpy(Src.Bytes(), Pixels, 4);
  ResampleRect(Src.Data, 0, 0, 4, 1, Dst.Data, 0, 0, 2, 1, BoxKernel, 1, false);
  // The box kernel at scale 1/2 covers source pixels [0, 2) and [2, 4) (edges excluded left).
  EXPECT_EQ(Dst.Copy(), (std::vector<uint8_t>{50, 150}));
}

} // namespace
