// Exact bit patterns of the run converters for single pixels. Which values widen by x256 and
// which by x257, and where values round or truncate, is the contract these tables pin down.
#include <cmath>
#include <limits>

#include "PixelTestSupport.h"

namespace {

using F = TImageFormat;

// One single-pixel case: source bytes in Src's layout, the exact bytes expected in Dst's layout,
// and a palette used only by Index8 sources.
struct TValueCase {
  const char* Name;
  F Src;
  TBytes SrcPixels;
  F Dst;
  TBytes Expected;
  std::vector<TColor32Rec> SrcPalette = {};
};

// Lets gtest print a case by its name instead of dumping its byte vectors.
void PrintTo(const TValueCase& Case, std::ostream* Os) { *Os << Case.Name; }

// A quiet NaN, which FloatToArgbLimitsAndRounds puts in the first (blue) channel and expects back
// as 255.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Worked numbers: 10 x 257 = 2570 when widening 8-bit channels; Gray8 200 becomes 200 x 256 =
// 51200 and its high byte brings it back; red 255 gives gray 76 (76.245); ARGB (40, 30, 20, 10)
// gives gray 21.85, and 21.85 x 257 = 5615.45 is stored as 5615; Gray16 0x1234 keeps its high byte
// 0x12 = 18; float 0.5 gives 127.
const TValueCase ValueCases[] = {
    {"ArgbToArgb16WidensBy257", F::A8R8G8B8, {10, 20, 30, 40}, F::A16R16G16B16, Words({2570, 5140, 7710, 10280})},
    {"Argb16ToArgbNarrowsBack", F::A16R16G16B16, Words({2570, 5140, 7710, 10280}), F::A8R8G8B8, {10, 20, 30, 40}},
    {"Argb16ToAbgr16SwapsRedAndBlue", F::A16R16G16B16, Words({1, 2, 3, 4}), F::A16B16G16R16, Words({3, 2, 1, 4})},
    {"Rgb16ToBgr16SwapsRedAndBlue", F::R16G16B16, Words({1, 2, 3}), F::B16G16R16, Words({3, 2, 1})},
    {"R5G6B5WhiteNarrowsTo254", F::R5G6B5, Words({0xFFFF}), F::A8R8G8B8, {254, 254, 254, 255}},
    {"R5G6B5RedNarrowsTo254", F::R5G6B5, Words({0xF800}), F::A8R8G8B8, {0, 0, 254, 255}},
    {"BlueToR5G6B5", F::A8R8G8B8, {255, 0, 0, 255}, F::R5G6B5, Words({0x001F})},
    {"OpaqueBlueToA1R5G5B5", F::A8R8G8B8, {255, 0, 0, 255}, F::A1R5G5B5, Words({0x801F})},
    {"HalfAlphaClearsTheAlphaBit", F::A8R8G8B8, {255, 0, 0, 127}, F::A1R5G5B5, Words({0x001F})},
    {"A4R4G4B4AlphaNarrowsTo254", F::A4R4G4B4, Words({0xF000}), F::A8R8G8B8, {0, 0, 0, 254}},
    {"X5R1G1B1WhiteNarrowsTo254", F::X5R1G1B1, {0x07}, F::R8G8B8, {254, 254, 254}},
    {"R3G3B2Fields", F::R3G3B2, {0xE3}, F::A8R8G8B8, {254, 0, 254, 255}},
    {"X1R5G5B5IgnoresTheTopBit", F::X1R5G5B5, Words({0x8000}), F::A8R8G8B8, {0, 0, 0, 255}},
    {"RgbToXrgbLeavesByte3Zero", F::R8G8B8, {1, 2, 3}, F::X8R8G8B8, {1, 2, 3, 0}},
    {"RgbToArgbIsOpaque", F::R8G8B8, {1, 2, 3}, F::A8R8G8B8, {1, 2, 3, 255}},
    {"ArgbToXrgbKeepsAlphaByte", F::A8R8G8B8, {1, 2, 3, 4}, F::X8R8G8B8, {1, 2, 3, 4}},
    {"XrgbToArgbIsOpaque", F::X8R8G8B8, {1, 2, 3, 77}, F::A8R8G8B8, {1, 2, 3, 255}},
    {"ArgbToRgbDropsAlpha", F::A8R8G8B8, {1, 2, 3, 4}, F::R8G8B8, {1, 2, 3}},
    {"WhiteToGray8", F::A8R8G8B8, {255, 255, 255, 9}, F::Gray8, {255}},
    {"RedToGray8", F::A8R8G8B8, {0, 0, 255, 9}, F::Gray8, {76}},
    {"RgbGreenToGray8", F::R8G8B8, {0, 255, 0}, F::Gray8, {150}},
    {"ArgbToA16Gray16", F::A8R8G8B8, {10, 20, 30, 40}, F::A16Gray16, Words({5615, 10280})},
    {"Gray8ToGray16WidensBy256", F::Gray8, {200}, F::Gray16, Words({51200})},
    {"Gray16ToGray8TakesTheHighByte", F::Gray16, Words({51200}), F::Gray8, {200}},
    {"Gray8ToA16Gray16WidensBy257", F::Gray8, {255}, F::A16Gray16, Words({65535, 65535})},
    {"Gray32ToGray16", F::Gray32, DWords({0x12345678}), F::Gray16, Words({0x1234})},
    {"Gray16ToGray32", F::Gray16, Words({0x1234}), F::Gray32, DWords({0x12340000})},
    {"Gray64KeepsItsLowBitsInGray64", F::Gray32, DWords({0x89ABCDEF}), F::Gray64,
     DWords({0x00000000, 0x89ABCDEF})},
    {"Gray8ToArgb", F::Gray8, {77}, F::A8R8G8B8, {77, 77, 77, 255}},
    {"Gray8ToXrgbLeavesByte3Zero", F::Gray8, {77}, F::X8R8G8B8, {77, 77, 77, 0}},
    {"A8Gray8ToArgb", F::A8Gray8, {77, 10}, F::A8R8G8B8, {77, 77, 77, 10}},
    {"Gray16ToArgbTruncates", F::Gray16, Words({0x1234}), F::A8R8G8B8, {18, 18, 18, 255}},
    {"Gray16ToIndexTakesTheHighBits", F::Gray16, Words({0x1234}), F::Index8, {0x12}},
    {"FloatToArgbLimitsAndRounds", F::A32R32G32B32F, Singles({NaN, -0.2f, 1.5f, 0.5f}), F::A8R8G8B8,
     {255, 0, 255, 127}},
    {"SwappedFloatToArgb", F::A32B32G32R32F, Singles({1.0f, 0.0f, 0.0f, 1.0f}), F::A8R8G8B8, {0, 0, 255, 255}},
    {"FloatMidGrayToGray8", F::A32R32G32B32F, Singles({0.5f, 0.5f, 0.5f, 1.0f}), F::Gray8, {127}},
    {"FloatToA8Gray8Alpha", F::R32G32B32F, Singles({0.0f, 0.0f, 0.0f}), F::A8Gray8, {0, 255}},
    {"HalfOneToArgb", F::R16F, Words({0x3C00}), F::A8R8G8B8, {0, 0, 255, 255}},
    {"ArgbBlueToSwappedHalves", F::A8R8G8B8, {255, 0, 0, 255}, F::A16B16G16R16F, Words({0, 0, 0x3C00, 0x3C00})},
    {"SingleToHalfFormat", F::R32F, Singles({65520.0f}), F::R16F, Words({0x7C00})},
    {"PaletteWhiteToXrgbNarrowsTo254", F::Index8, {0}, F::X8R8G8B8, {254, 254, 254, 254},
     {Argb(255, 255, 255, 255)}},
    {"PaletteWhiteToArgbStays255", F::Index8, {0}, F::A8R8G8B8, {255, 255, 255, 255}, {Argb(255, 255, 255, 255)}},
    {"PaletteToRgb", F::Index8, {1}, F::R8G8B8, {3, 2, 1}, {Argb(0, 0, 0, 0), Argb(9, 1, 2, 3)}},
    {"PaletteRedToGray8", F::Index8, {0}, F::Gray8, {76}, {Argb(128, 255, 0, 0)}},
    {"PaletteRedToGray16", F::Index8, {0}, F::Gray16, Words({76 * 257}), {Argb(128, 255, 0, 0)}},
    {"PaletteAlphaWidensBy256", F::Index8, {0}, F::A16Gray16, Words({76 * 257, 128 * 256}),
     {Argb(128, 255, 0, 0)}},
    {"PaletteToArgb16WidensBy256", F::Index8, {0}, F::A16R16G16B16, Words({256, 512, 768, 1024}),
     {Argb(4, 3, 2, 1)}},
};

class PixelValueTest : public testing::TestWithParam<TValueCase> {};

// The whole output vector is compared, so its length must match as well as every byte, zeros
// included.
TEST_P(PixelValueTest, ConvertsToTheExactBits) {
  const TValueCase& Case = GetParam();
  EXPECT_EQ(RunConverter(Case.Src, Case.SrcPixels, Case.Dst, Case.SrcPalette).Pixels, Case.Expected);
}

// Instances are named after each case's Name.
INSTANTIATE_TEST_SUITE_P(Table, PixelValueTest, testing::ValuesIn(ValueCases),
                         [](const testing::TestParamInfo<TValueCase>& Info) { return Info.param.Name; });

TEST(GrayToIndexTest, Gray8CopiesTheBytesAndFillsAGrayRamp) {
  const TConverted Out = RunConverter(F::Gray8, {0, 1, 128, 255}, F::Index8);
  EXPECT_EQ(Out.Pixels, TBytes({0, 1, 128, 255}));
  for (uint32_t I = 0; I < 256; ++I) ASSERT_EQ(Out.Palette[I].Color, Argb(255, I, I, I).Color) << I;
}

// Indices are copied as they are, and every one of the 256 palette entries must arrive unchanged.
TEST(IndexToIndexTest, CopiesIndicesAndPalette) {
  std::vector<TColor32Rec> Palette(256);
  for (uint32_t I = 0; I < 256; ++I) Palette[I].Color = 0x01020304u * I;
  const TConverted Out = RunConverter(F::Index8, {7, 0, 255}, F::Index8, Palette);
  EXPECT_EQ(Out.Pixels, TBytes({7, 0, 255}));
  for (uint32_t I = 0; I < 256; ++I) ASSERT_EQ(Out.Palette[I].Color, Palette[I].Color) << I;
}

// An indexed record may legally carry no palette; its pixels then read as zero, not as a crash.
TEST(IndexToChannelTest, MissingPaletteReadsAsZero) {
  const TImageFormatInfo& Src = InfoOf(F::Index8);
  const TImageFormatInfo& Dst = InfoOf(F::A8R8G8B8);
  // Prefilled with 0xEE, so the all-zero result proves that every byte of both pixels was written.
  TBytes Out(8, 0xEE);
  const TBytes In = {3, 200};
  // Both palette pointers are null; indices 3 and 200 each give four zero bytes.
  ConvertPixelRun(2, In.data(), Out.data(), nullptr, nullptr, Dst, Src);
  EXPECT_EQ(Out, TBytes(8, 0));
}

// Runs longer than the converters' working chunk must convert every pixel alike.
TEST(LongRunTest, EveryPixelOfALongRunIsConverted) {
  // Widening by 257 and narrowing back loses nothing for 8-bit values, so Back must equal Src byte
  // for byte.
  const int32_t Count = 1000;
  TBytes Src;
  for (int32_t I = 0; I < Count; ++I) Src.insert(Src.end(), {uint8_t(I), uint8_t(I >> 2), uint8_t(I * 3)});
  const TBytes Wide = RunConverter(F::R8G8B8, Src, F::B16G16R16).Pixels;
  const TBytes Back = RunConverter(F::B16G16R16, Wide, F::R8G8B8).Pixels;
  EXPECT_EQ(Back, Src);
  // Last pixel, I = 999: bytes 231, 249 and 181 (2997 mod 256) come out in reverse order, each
  // times 257: 46517, 63993, 59367.
  const TBytes Last(Wide.end() - 6, Wide.end());
  EXPECT_EQ(Last, Words({uint16_t(uint8_t(999 * 3) * 257), uint16_t(uint8_t(999 >> 2) * 257),
                         uint16_t(uint8_t(999) * 257)}));
}

TEST(ConvertPixelRunTest, RefusesSpecialFormats) {
  uint8_t Src[8] = {}, Dst[64] = {};
  // A DXT1 source description must make the run converter throw EAssertionFailed rather than
  // convert.
  EXPECT_THROW(ConvertPixelRun(1, Src, Dst, nullptr, nullptr, InfoOf(F::A8R8G8B8), InfoOf(F::DXT1)),
               EAssertionFailed);
}

// Drives Expand1BitPixels, Expand2BitPixels and Expand4BitPixels through one signature: source,
// destination, width, scale flag, source bytes per row, height.
struct TExpandCase {
  const char* Name;
  void (*Expand)(const void*, void*, int32_t, bool, int32_t, int32_t);
  TBytes Src;
  int32_t Width, RowBytes, Height;
  bool Scale;
  TBytes Expected;
};
void PrintTo(const TExpandCase& Case, std::ostream* Os) { *Os << Case.Name; }

// Scaling stretches values to 0..255: a set bit gives 255, 2-bit values times 85, 4-bit values
// times 17 (0xF1 gives 255, 17). With 2 bytes per row and 2 pixels per row, the bytes 0xFF and
// 0x00 are never read: 0x80 and 0x40 give 255, 0 and 0, 255.
const TExpandCase ExpandCases[] = {
    {"OneBitScaled", Expand1BitPixels, {0xA0}, 3, 1, 1, true, {255, 0, 255}},
    {"OneBitRaw", Expand1BitPixels, {0x81}, 8, 1, 1, false, {1, 0, 0, 0, 0, 0, 0, 1}},
    {"OneBitRowsArePadded", Expand1BitPixels, {0x80, 0xFF, 0x40, 0x00}, 2, 2, 2, true, {255, 0, 0, 255}},
    {"TwoBitScaled", Expand2BitPixels, {0x1B}, 4, 1, 1, true, {0, 85, 170, 255}},
    {"TwoBitRaw", Expand2BitPixels, {0xE4, 0x40}, 5, 2, 1, false, {3, 2, 1, 0, 1}},
    {"FourBitScaled", Expand4BitPixels, {0xF1}, 2, 1, 1, true, {255, 17}},
    {"FourBitRowsArePadded", Expand4BitPixels, {0x12, 0x30, 0x45, 0x60}, 3, 2, 2, false, {1, 2, 3, 4, 5, 6}},
};

class ExpandBitsTest : public testing::TestWithParam<TExpandCase> {};

TEST_P(ExpandBitsTest, UnpacksMostSignificantBitsFirst) {
  const TExpandCase& Case = GetParam();
  // Four 0xEE guard bytes after the expected output catch writes past Width x Height.
  TBytes Out(Case.Expected.size() + 4, 0xEE);
  Case.Expand(Case.Src.data(), Out.data(), Case.Width, Case.Scale, Case.RowBytes, Case.Height);
  EXPECT_EQ(TBytes(Out.begin(), Out.begin() + Case.Expected.size()), Case.Expected);
  EXPECT_EQ(TBytes(Out.end() - 4, Out.end()), TBytes(4, 0xEE)) << "wrote past Width x Height bytes";
}

INSTANTIATE_TEST_SUITE_P(Table, ExpandBitsTest, testing::ValuesIn(ExpandCases),
                         [](const testing::TestParamInfo<TExpandCase>& Info) { return Info.param.Name; });

} // namespace

namespace {

// The 8-bit gray fast path rounds without floating point; it must equal the weighted sum of the
// single-precision weights evaluated in double and rounded half to even.
TEST(GrayWeightsTest, FastPathEqualsTheWeightedSum) {
  TBytes Colours;
  // Steps of 5 from 0 to 255 give 52 levels per channel, 140608 colours, stored as B, G, R, since
  // the sum below reads red from offset 2.
  for (int32_t R = 0; R < 256; R += 5)
    for (int32_t G = 0; G < 256; G += 5)
      for (int32_t B = 0; B < 256; B += 5) Colours.insert(Colours.end(), {uint8_t(B), uint8_t(G), uint8_t(R)});
  const TBytes Gray = RunConverter(TImageFormat::R8G8B8, Colours, TImageFormat::Gray8).Pixels;
  for (size_t I = 0; I < Gray.size(); ++I) {
    // Each float weight is widened to double before multiplying, so the reference uses the exact
    // single-precision constants.
    const double Sum =
        Colours[3 * I + 2] * double(0.299f) + Colours[3 * I + 1] * double(0.587f) + Colours[3 * I] * double(0.114f);
    // Under the default rounding mode nearbyint rounds half to even, so an exact 127.5 would give
    // 128.
    ASSERT_EQ(Gray[I], uint8_t(std::nearbyint(Sum))) << I;
  }
}

} // namespace
