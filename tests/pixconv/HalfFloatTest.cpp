// Half-float conversion: exact patterns at the rounding and range edges, and a check of every
// half value against the compiler's own binary16 type.
#include <cmath>

#include "PixelTestSupport.h"

namespace {

struct THalfCase {
  float Single;
  uint16_t Half;
};

class SingleToHalfTest : public testing::TestWithParam<THalfCase> {};

TEST_P(SingleToHalfTest, GivesTheExactPattern) {
  EXPECT_EQ(SingleToHalf(GetParam().Single), GetParam().Half) << GetParam().Single;
}

INSTANTIATE_TEST_SUITE_P(Edges, SingleToHalfTest,
                         testing::Values(THalfCase{1.0f, 0x3C00}, THalfCase{-2.0f, 0xC000},
                                         THalfCase{65504.0f, 0x7BFF},        // largest half
                                         THalfCase{65520.0f, 0x7C00},        // rounds up into infinity
                                         THalfCase{1.99951171875f, 0x4000},  // halfway below 2: halves round up
                                         THalfCase{1.0f + 1.0f / 2048, 0x3C01}, // halfway: up, not to even
                                         THalfCase{-0.0f, 0x0000},           // the sign of zero is dropped
                                         THalfCase{0x1p-24f, 0x0001},        // smallest subnormal
                                         THalfCase{0x1p-25f, 0x0001},        // half of it rounds up
                                         THalfCase{0x1p-26f, 0x0000}, THalfCase{-0x1p-26f, 0x0000},
                                         THalfCase{-0x1p-24f, 0x8001}, THalfCase{0x1p-14f, 0x0400},
                                         THalfCase{INFINITY, 0x7C00}, THalfCase{-INFINITY, 0xFC00},
                                         THalfCase{1e10f, 0x7C00}, THalfCase{-1e10f, 0xFC00}));

TEST(HalfToSingleTest, EdgeValues) {
  EXPECT_EQ(HalfToSingle(0x0001), 0x1p-24f);
  EXPECT_EQ(HalfToSingle(0x3C00), 1.0f);
  EXPECT_EQ(HalfToSingle(0x7BFF), 65504.0f);
  EXPECT_EQ(HalfToSingle(0xFC00), -INFINITY);
  EXPECT_TRUE(std::signbit(HalfToSingle(0x8000)));
  EXPECT_TRUE(std::isnan(HalfToSingle(0x7E00)));
}

#ifdef __FLT16_MAX__
// The compiler's _Float16 follows IEEE 754, so it is an independent oracle for every half value.
TEST(HalfToSingleTest, AgreesWithTheCompilerForEveryHalf) {
  for (uint32_t H = 0; H <= 0xFFFF; ++H) {
    const float Ours = HalfToSingle(uint16_t(H));
    const float Theirs = float(std::bit_cast<_Float16>(uint16_t(H)));
    if (std::isnan(Theirs)) {
      ASSERT_TRUE(std::isnan(Ours)) << H;
      ASSERT_EQ(std::bit_cast<uint32_t>(Ours) >> 13 & 0x3FF, H & 0x3FF) << "NaN payload of " << H;
    } else {
      ASSERT_EQ(std::bit_cast<uint32_t>(Ours), std::bit_cast<uint32_t>(Theirs)) << H;
    }
  }
}
#endif

// Every half survives the trip through single precision, except -0, which comes back as +0.
TEST(HalfRoundTripTest, EveryHalfComesBack) {
  for (uint32_t H = 0; H <= 0xFFFF; ++H) {
    const uint16_t Expected = H == 0x8000 ? 0 : uint16_t(H);
    ASSERT_EQ(SingleToHalf(HalfToSingle(uint16_t(H))), Expected) << H;
  }
}

} // namespace
