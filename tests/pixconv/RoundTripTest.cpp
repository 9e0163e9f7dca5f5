// Round trips through ConvertImageData over every ordered pair of ordinary formats, on a small
// deterministic random image. Every trip must give valid images; where the middle format can hold
// every value of the first one, the trip must also be lossless.
#include <algorithm>
#include <set>
#include <string>

#include "PixelTestSupport.h"

namespace {

using F = TImageFormat;

constexpr int32_t TestWidth = 7, TestHeight = 5;

bool Among(F Format, std::initializer_list<F> Formats) {
  return std::find(Formats.begin(), Formats.end(), Format) != Formats.end();
}

// Whether converting to Middle and back to Src must give the image back unchanged. The rules
// follow from the working colours: 16-bit channels and singles hold any 8-bit or bit-field
// value, gray survives any format whose three colour channels it can fill, halves hold only
// floats that are halves already.
bool HoldsExactly(F Src, F Middle) {
  if (Src == Middle) return true;
  const bool SrcHasAlpha = InfoOf(Src).HasAlphaChannel;
  const bool FourSingles = Among(Middle, {F::A32R32G32B32F, F::A32B32G32R32F});
  const bool ThreeSingles = Among(Middle, {F::R32G32B32F, F::B32G32R32F});
  const bool FourWords = Among(Middle, {F::A16R16G16B16, F::A16B16G16R16});
  const bool ThreeWords = Among(Middle, {F::R16G16B16, F::B16G16R16});
  switch (FormatFamily(InfoOf(Src))) {
  case TFormatFamily::Indexed:
    return Middle == F::A8R8G8B8 || FourSingles;
  case TFormatFamily::Channel: {
    const bool EightBit = Among(Src, {F::R8G8B8, F::X8R8G8B8, F::A8R8G8B8});
    if (FourWords || FourSingles) return true;
    if (EightBit && Middle == F::A8R8G8B8) return true;
    if (SrcHasAlpha) return false;
    return ThreeWords || ThreeSingles || (EightBit && Among(Middle, {F::R8G8B8, F::X8R8G8B8}));
  }
  case TFormatFamily::Gray:
    switch (Src) {
    case F::Gray8:
      return FormatFamily(InfoOf(Middle)) == TFormatFamily::Gray || Middle == F::Index8 ||
             Among(Middle, {F::R8G8B8, F::X8R8G8B8, F::A8R8G8B8}) || FourWords || ThreeWords || FourSingles ||
             ThreeSingles;
    case F::A8Gray8:
      return Among(Middle, {F::A16Gray16, F::A8R8G8B8}) || FourWords || FourSingles;
    case F::Gray16:
      return Among(Middle, {F::Gray32, F::Gray64, F::A16Gray16}) || FourWords || ThreeWords || FourSingles ||
             ThreeSingles;
    case F::A16Gray16:
      return FourWords || FourSingles;
    case F::Gray32:
      return Middle == F::Gray64;
    default:
      return false;
    }
  case TFormatFamily::Float:
    if (FourSingles) return true;
    switch (Src) {
    case F::R16F:
      return Among(Middle, {F::R32F, F::A16R16G16B16F, F::A16B16G16R16F}) || ThreeSingles;
    case F::R32F:
      return ThreeSingles;
    case F::A16R16G16B16F:
    case F::A16B16G16R16F:
      return Among(Middle, {F::A16R16G16B16F, F::A16B16G16R16F});
    case F::R32G32B32F:
    case F::B32G32R32F:
      return ThreeSingles;
    default:
      return false;
    }
  }
  return false;
}

// Bits of a pixel that carry nothing: readers ignore them, so trips need not keep them.
uint32_t MeaninglessBits(F Format) {
  switch (Format) {
  case F::X8R8G8B8:
    return 0xFF000000u;
  case F::X1R5G5B5:
    return 0x8000u;
  case F::X4R4G4B4:
    return 0xF000u;
  case F::X5R1G1B1:
    return 0xF8u;
  default:
    return 0;
  }
}

// The colours the pixels stand for, written out so two images can be compared: palette colours
// for indexed images, otherwise the pixel bytes without their meaningless bits.
TBytes Meaning(const TImageData& Image) {
  const TImageFormatInfo& Info = InfoOf(Image.Format);
  const uint8_t* Bits = static_cast<const uint8_t*>(Image.Bits);
  TBytes Out;
  if (Info.IsIndexed) {
    for (int32_t I = 0; I < Image.Width * Image.Height; ++I) {
      const TBytes Colour = DWords({Image.Palette[Bits[I]].Color});
      Out.insert(Out.end(), Colour.begin(), Colour.end());
    }
    return Out;
  }
  Out.assign(Bits, Bits + Image.Size);
  const uint32_t Mask = MeaninglessBits(Image.Format);
  for (size_t P = 0; P < Out.size(); P += size_t(Info.BytesPerPixel))
    for (int32_t K = 0; K < Info.BytesPerPixel && K < 4; ++K) Out[P + K] &= uint8_t(~(Mask >> (8 * K)));
  return Out;
}

// A deterministic A8R8G8B8 image with alpha across the whole range, converted to Format.
void MakeRandomImage(F Format, TImageData& Image) {
  ASSERT_TRUE(CreateImageData(TestWidth, TestHeight, F::A8R8G8B8, Image));
  uint32_t State = 0x2545F491u;
  uint8_t* Bits = static_cast<uint8_t*>(Image.Bits);
  for (int32_t I = 0; I < Image.Size; ++I) {
    State = State * 1664525u + 1013904223u;
    Bits[I] = uint8_t(State >> 24);
  }
  ASSERT_TRUE(ConvertImageData(Image, Format));
}

struct TPair {
  TNamedFormat Src, Middle;
};

std::vector<TPair> AllPairs() {
  std::vector<TPair> Pairs;
  for (const TNamedFormat& Src : OrdinaryFormats())
    for (const TNamedFormat& Middle : OrdinaryFormats()) Pairs.push_back({Src, Middle});
  return Pairs;
}

class RoundTripTest : public testing::TestWithParam<TPair> {};

TEST_P(RoundTripTest, GivesValidImagesAndKeepsWhatTheMiddleFormatHolds) {
  const F Src = GetParam().Src.Format, Middle = GetParam().Middle.Format;
  TTestImage Original, Trip;
  MakeRandomImage(Src, Original.Data);
  ASSERT_TRUE(CloneImageData(Original.Data, Trip.Data));

  ASSERT_TRUE(ConvertImageData(Trip.Data, Middle));
  EXPECT_EQ(Trip.Data.Format, Middle);
  EXPECT_EQ(Trip.Data.Width, TestWidth);
  EXPECT_TRUE(IsImageDataValid(Trip.Data));
  EXPECT_EQ(Trip.Data.Palette != nullptr, InfoOf(Middle).IsIndexed);

  ASSERT_TRUE(ConvertImageData(Trip.Data, Src));
  EXPECT_TRUE(IsImageDataValid(Trip.Data));
  if (HoldsExactly(Src, Middle)) {
    EXPECT_EQ(Meaning(Trip.Data), Meaning(Original.Data));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPair, RoundTripTest, testing::ValuesIn(AllPairs()),
                         [](const testing::TestParamInfo<TPair>& Info) {
                           return std::string(Info.param.Src.Name) + "_via_" + Info.param.Middle.Name;
                         });

TEST(LosslessTripTest, A8R8G8B8ThroughA16R16G16B16) {
  TTestImage Image(2, 1, F::A8R8G8B8);
  Image.Assign({10, 20, 30, 40, 255, 0, 128, 1});
  ASSERT_TRUE(ConvertImageData(Image.Data, F::A16R16G16B16));
  EXPECT_EQ(Image.Copy(), Words({2570, 5140, 7710, 10280, 65535, 0, 32896, 257}));
  ASSERT_TRUE(ConvertImageData(Image.Data, F::A8R8G8B8));
  EXPECT_EQ(Image.Copy(), TBytes({10, 20, 30, 40, 255, 0, 128, 1}));
}

} // namespace
