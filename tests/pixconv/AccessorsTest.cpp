// The pixel accessors the format descriptions carry: which set each format gets, that the direct
// and the generic sets read alike, and where their writes differ by the last rounding step.
#include <cmath>
#include <limits>

#include "PixelTestSupport.h"

namespace {

using F = TImageFormat;

// Channels are set by name, so arguments go in B, G, R, A order whatever the record's layout;
// nothing is clamped here, so values such as 2.0 or -1.0 reach the writers as given.
TColorFPRec ColorFP(float B, float G, float R, float A) {
  TColorFPRec C;
  C.B = B, C.G = G, C.R = R, C.A = A;
  return C;
}

// The accessor family a format's description is expected to hold; Direct8 and DirectARGB are
// checked the same way below and differ only as labels in the catalogue.
enum class TSet { Generic, Direct8, DirectARGB, DirectFloatFP, None };

struct TAccessorCase {
  F Format;
  TSet Set;
};

class AccessorSetTest : public testing::TestWithParam<TAccessorCase> {};

// Compares function pointers: a pair counts as generic only when both its getter and its setter
// are the generic functions.
TEST_P(AccessorSetTest, DescriptionCarriesTheCataloguedSet) {
  const TImageFormatInfo& Info = InfoOf(GetParam().Format);
  const bool Generic32 = Info.GetPixel32 == GenericGetPixel32 && Info.SetPixel32 == GenericSetPixel32;
  const bool GenericFP = Info.GetPixelFP == GenericGetPixelFP && Info.SetPixelFP == GenericSetPixelFP;
  switch (GetParam().Set) {
  case TSet::Generic:
    EXPECT_TRUE(Generic32 && GenericFP);
    break;
  // Floating-point formats keep the generic 32-bit pair but must carry their own non-null
  // floating-point pair.
  case TSet::DirectFloatFP:
    EXPECT_TRUE(Generic32);
    EXPECT_TRUE(Info.GetPixelFP && Info.SetPixelFP && !GenericFP);
    break;
  case TSet::Direct8:
  case TSet::DirectARGB:
    EXPECT_TRUE(Info.GetPixel32 && Info.SetPixel32 && Info.GetPixelFP && Info.SetPixelFP);
    EXPECT_FALSE(Generic32 || GenericFP);
    break;
  // Formats with no per-pixel access, here DXT1 and Binary, must leave all four pointers null.
  case TSet::None:
    EXPECT_TRUE(!Info.GetPixel32 && !Info.SetPixel32 && !Info.GetPixelFP && !Info.SetPixelFP);
    break;
  }
}

// In this list the 16-bit and half-float formats are Generic, while every 32-bit float format is
// DirectFloatFP.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, AccessorSetTest,
    testing::Values(TAccessorCase{F::Index8, TSet::Generic}, TAccessorCase{F::Gray8, TSet::Direct8},
                    TAccessorCase{F::A8Gray8, TSet::Direct8}, TAccessorCase{F::Gray16, TSet::Generic},
                    TAccessorCase{F::R5G6B5, TSet::Generic}, TAccessorCase{F::R8G8B8, TSet::Direct8},
                    TAccessorCase{F::A8R8G8B8, TSet::DirectARGB}, TAccessorCase{F::X8R8G8B8, TSet::Direct8},
                    TAccessorCase{F::A16B16G16R16, TSet::Generic}, TAccessorCase{F::R32F, TSet::DirectFloatFP},
                    TAccessorCase{F::A32R32G32B32F, TSet::DirectFloatFP},
                    TAccessorCase{F::A32B32G32R32F, TSet::DirectFloatFP},
                    TAccessorCase{F::R32G32B32F, TSet::DirectFloatFP},
                    TAccessorCase{F::B32G32R32F, TSet::DirectFloatFP}, TAccessorCase{F::R16F, TSet::Generic},
                    TAccessorCase{F::A16R16G16B16F, TSet::Generic}, TAccessorCase{F::DXT1, TSet::None},
                    TAccessorCase{F::Binary, TSet::None}));

// Reading gives the same colour through either set, for every ordinary format and many pixels.
class ReadAgreementTest : public testing::TestWithParam<TNamedFormat> {};

TEST_P(ReadAgreementTest, DescriptionAndGenericReadersAgree) {
  const TImageFormatInfo& Info = InfoOf(GetParam().Format);
  // A full 256-entry palette so Index8 reads stay inside it; XOR with one fixed mask keeps every
  // entry distinct.
  std::vector<TColor32Rec> Palette(256);
  for (uint32_t I = 0; I < 256; ++I) Palette[I].Color = I * 0x01010101u ^ 0x00A05000u;
  // A fixed-seed linear congruential generator, so every run tests the same 200 pixels; each byte
  // takes bits 16 to 23 of the new state.
  uint32_t State = 12345;
  TBytes Pixel(size_t(Info.BytesPerPixel));
  for (int32_t Trial = 0; Trial < 200; ++Trial) {
    for (uint8_t& B : Pixel) B = uint8_t((State = State * 1103515245u + 12345u) >> 16);
    if (Info.IsFloatingPoint) {
      // Random bytes are mostly NaNs and huge values; readers copy those, so compare sane ones.
      if (Info.BytesPerPixel % 4 == 0) {
        // Each 4-byte group is overwritten with a float from 0.00 to 1.00 in steps of 0.01, picked
        // by the random byte modulo 101.
        for (size_t At = 0; At < Pixel.size(); At += 4) {
          const float Value = float(Pixel[At] % 101) / 100.0f;
          std::memcpy(&Pixel[At], &Value, 4);
        }
      } else {
        // Only odd bytes are masked, the high bytes of little-endian halves: 0x3B clears the sign
        // bit and caps the exponent field at 14.
        for (size_t At = 1; At < Pixel.size(); At += 2) Pixel[At] &= 0x3B; // halves below 1.0
      }
    }
    // Both readers get identical bytes, description and palette, so any difference comes from the
    // reader alone.
    const TColor32Rec A = Info.GetPixel32(Pixel.data(), &Info, Palette.data());
    const TColor32Rec B = GenericGetPixel32(Pixel.data(), &Info, Palette.data());
    // The generator is deterministic, so the trial number in the message is enough to replay the
    // failing pixel.
    ASSERT_EQ(A.Color, B.Color) << Trial;
    // ASSERT_FLOAT_EQ tolerates up to four units in the last place, which absorbs the one-bit gap
    // between the two scalings.
    const TColorFPRec FA = Info.GetPixelFP(Pixel.data(), &Info, Palette.data());
    const TColorFPRec FB = GenericGetPixelFP(Pixel.data(), &Info, Palette.data());
    // byte x (1/255) and (byte x 257) x (1/65535) may differ in the last bit of the single.
    for (int K = 0; K < 4; ++K) ASSERT_FLOAT_EQ(FA.Channels[K], FB.Channels[K]) << Trial << " channel " << K;
  }
}

// One instance per ordinary format, named by the catalogue's Name field.
INSTANTIATE_TEST_SUITE_P(EveryOrdinaryFormat, ReadAgreementTest, testing::ValuesIn(OrdinaryFormats()),
                         [](const testing::TestParamInfo<TNamedFormat>& Info) { return Info.param.Name; });

// 0.5 x 255 = 127.5: the description's writer rounds it half to even and stores 128, while the
// generic writer stores 127.
TEST(WriteRoundingTest, MidGrayDiffersByOneBetweenTheSets) {
  const TImageFormatInfo& Gray8 = InfoOf(F::Gray8);
  uint8_t Direct = 0, Generic = 0;
  Gray8.SetPixelFP(&Direct, &Gray8, nullptr, ColorFP(0.5f, 0.5f, 0.5f, 1.0f));
  GenericSetPixelFP(&Generic, &Gray8, nullptr, ColorFP(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_EQ(Direct, 128);
  EXPECT_EQ(Generic, 127);
}

// Blue 0.5 gives 128, red 1.0 gives 255 and alpha 2.0 clamps to 255; bytes come out as B, G, R, A.
// For Gray16, -1.0 clamps to 0 instead of wrapping.
TEST(WriteRoundingTest, HalvesRoundToEven) {
  const TImageFormatInfo& Argb = InfoOf(F::A8R8G8B8);
  uint8_t Pixel[4] = {};
  Argb.SetPixelFP(Pixel, &Argb, nullptr, ColorFP(0.5f, 0.0f, 1.0f, 2.0f)); // 127.5 -> 128
  EXPECT_EQ(TBytes(Pixel, Pixel + 4), TBytes({128, 0, 255, 255}));
  const TImageFormatInfo& Gray16 = InfoOf(F::Gray16);
  uint8_t Word[2] = {};
  GenericSetPixelFP(Word, &Gray16, nullptr, ColorFP(0.0f, 0.0f, 0.0f, 1.0f));
  GenericSetPixelFP(Word, &Gray16, nullptr, ColorFP(-1.0f, -1.0f, -1.0f, 1.0f)); // clamped
  EXPECT_EQ(TBytes(Word, Word + 2), TBytes({0, 0}));
}

// Argb(1, 2, 3, 4) is alpha 1, red 2, green 3, blue 4; the writers store blue, green, red, and
// byte 3 keeps 0x5A through both writers, even when alpha is 0.
TEST(DirectWriteTest, X8R8G8B8KeepsItsFourthByte) {
  const TImageFormatInfo& Info = InfoOf(F::X8R8G8B8);
  uint8_t Pixel[4] = {0, 0, 0, 0x5A};
  Info.SetPixel32(Pixel, &Info, nullptr, Argb(1, 2, 3, 4));
  EXPECT_EQ(TBytes(Pixel, Pixel + 4), TBytes({4, 3, 2, 0x5A}));
  Info.SetPixelFP(Pixel, &Info, nullptr, ColorFP(1.0f, 0.0f, 1.0f, 0.0f));
  EXPECT_EQ(TBytes(Pixel, Pixel + 4), TBytes({255, 0, 255, 0x5A}));
}

// Red 255 weighted by 0.299 is 76.245, stored as 76; gray is the first byte and alpha 9 the
// second.
TEST(DirectWriteTest, A8Gray8StoresAlphaAndWeightedGray) {
  const TImageFormatInfo& Info = InfoOf(F::A8Gray8);
  uint8_t Pixel[2] = {};
  Info.SetPixel32(Pixel, &Info, nullptr, Argb(9, 255, 0, 0));
  EXPECT_EQ(TBytes(Pixel, Pixel + 2), TBytes({76, 9}));
}

// Entry 3 (200, 0, 0) is nearer to (190, 10, 0) than any white entry. Once every entry is white
// and the colour is transparent black, the writer stores index 255.
TEST(IndexedWriteTest, StoresTheNearestEntryOr255) {
  const TImageFormatInfo& Info = InfoOf(F::Index8);
  std::vector<TColor32Rec> Palette(256, Argb(255, 255, 255, 255));
  Palette[3] = Argb(255, 200, 0, 0);
  uint8_t Index = 0;
  GenericSetPixel32(&Index, &Info, Palette.data(), Argb(255, 190, 10, 0));
  EXPECT_EQ(Index, 3);
  Palette[3] = Argb(255, 255, 255, 255);
  GenericSetPixel32(&Index, &Info, Palette.data(), Argb(0, 0, 0, 0)); // every entry at full distance
  EXPECT_EQ(Index, 255);
}

// A NaN red channel reads as 0, so the single-channel pixel comes out as opaque black.
TEST(FloatReadTest, NaNReadsAsZeroThroughThe32BitReader) {
  const TImageFormatInfo& Info = InfoOf(F::R32F);
  const float Value = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(GenericGetPixel32(&Value, &Info, nullptr).Color, Argb(255, 0, 0, 0).Color);
}

// ARGB bytes 10, 20, 30, 40 widen by 257 each; 128 in all three channels returns as Gray8 128; a
// DXT1 target has no per-pixel accessors and throws EAssertionFailed.
TEST(ConvertPixelTest, GoesThroughTheFloatingPointAccessors) {
  const uint8_t Src[4] = {10, 20, 30, 40};
  uint8_t Dst[8] = {};
  ConvertPixel(Src, Dst, F::A8R8G8B8, F::A16R16G16B16, nullptr, nullptr);
  EXPECT_EQ(TBytes(Dst, Dst + 8), Words({2570, 5140, 7710, 10280}));
  uint8_t Gray = 0;
  const uint8_t Mid[4] = {128, 128, 128, 255};
  ConvertPixel(Mid, &Gray, F::A8R8G8B8, F::Gray8, nullptr, nullptr);
  EXPECT_EQ(Gray, 128);
  EXPECT_THROW(ConvertPixel(Src, Dst, F::A8R8G8B8, F::DXT1, nullptr, nullptr), EAssertionFailed);
}

} // namespace
