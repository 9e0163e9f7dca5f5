// Rotation by quarter turns and by shearing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "ImageTestSupport.h"
#include "ImagingErrors.h"

namespace {

using F = TImageFormat;

// A 3 x 2 Gray8 image with pixels 1 2 3 / 4 5 6.
void MakeSmallImage(TTestImage& Image) {
  ASSERT_TRUE(CreateImageData(3, 2, F::Gray8, Image.Data));
  for (int I = 0; I < 6; ++I) Image.Bytes()[I] = uint8_t(I + 1);
}

struct TQuarterCase {
  float Angle;
  int32_t Width, Height;
  std::vector<uint8_t> Pixels;
};

class QuarterTurnTest : public testing::TestWithParam<TQuarterCase> {};

TEST_P(QuarterTurnTest, TurnsCounterClockwise) {
  TTestImage Image;
  MakeSmallImage(Image);
  RotateImageData(Image.Data, GetParam().Angle);
  EXPECT_EQ(Image.Data.Width, GetParam().Width);
  EXPECT_EQ(Image.Data.Height, GetParam().Height);
  EXPECT_EQ(Image.Copy(), GetParam().Pixels);
}

// By 90 the right column becomes the top row read top to bottom; -90 acts as 270 and 450 as 90.
INSTANTIATE_TEST_SUITE_P(Angles, QuarterTurnTest,
                         testing::Values(TQuarterCase{90, 2, 3, {3, 6, 2, 5, 1, 4}},
                                         TQuarterCase{450, 2, 3, {3, 6, 2, 5, 1, 4}},
                                         TQuarterCase{270, 2, 3, {4, 1, 5, 2, 6, 3}},
                                         TQuarterCase{-90, 2, 3, {4, 1, 5, 2, 6, 3}},
                                         TQuarterCase{180, 3, 2, {6, 5, 4, 3, 2, 1}},
                                         TQuarterCase{-180, 3, 2, {6, 5, 4, 3, 2, 1}}));

TEST(RotateImageData, FullTurnsZeroAndNonNumbersChangeNothing) {
  for (float Angle : {0.0f, 360.0f, -360.0f, 720.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
    TTestImage Image;
    MakeSmallImage(Image);
    void* Bits = Image.Data.Bits;
    RotateImageData(Image.Data, Angle);
    EXPECT_EQ(Image.Data.Bits, Bits) << Angle;
    EXPECT_EQ(Image.Copy(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6})) << Angle;
  }
}

TEST(RotateImageData, HugeAnglesAreReducedWithoutLooping) {
  TTestImage Image;
  MakeSmallImage(Image);
  // 3.6e9 is a whole number of turns; subtracting 360 from it one step at a time never ends in
  // single precision.
  RotateImageData(Image.Data, 3.6e9f);
  EXPECT_EQ(Image.Data.Width, 3);
}

TEST(RotateImageData, QuarterTurnOfIndexedImageKeepsThePalette) {
  TTestImage Image(2, 1, F::Index8);
  Image.Bytes()[0] = 1;
  Image.Bytes()[1] = 2;
  Image.Data.Palette[2].Color = 0xFFABCDEF;
  PPalette32 Palette = Image.Data.Palette;
  RotateImageData(Image.Data, 90);
  EXPECT_EQ(Image.Data.Palette, Palette);
  EXPECT_EQ(Image.Copy(), (std::vector<uint8_t>{2, 1}));
}

// Expected extents of the three-shear rotation for an angle in (-45, 45].
struct TShearSize {
  int32_t Width, Height;
};

TShearSize ShearExtents(int32_t W, int32_t H, float Angle) {
  const float R = float(Angle * std::numbers::pi / 180);
  const float S = float(std::sin(double(R))), C = float(std::cos(double(R)));
  return {int32_t(double(H) * std::fabs(S) + double(W) * C + 0.5) + 1,
          int32_t(double(W) * std::fabs(S) + double(H) * C + 0.5) + 1};
}

class ShearRotationTest : public testing::TestWithParam<TImageFormat> {};

TEST_P(ShearRotationTest, GivesLargerImageWithEmptyCornersAndKeepsFormat) {
  const int32_t W = 20, H = 12;
  TTestImage Image(W, H, GetParam());
  std::fill(Image.Bytes(), Image.Bytes() + Image.Data.Size, 0xFF);
  Image.Data.Tag = &Image;
  RotateImageData(Image.Data, 30);
  const TShearSize Expected = ShearExtents(W, H, 30);
  EXPECT_EQ(Image.Data.Format, GetParam());
  EXPECT_EQ(Image.Data.Width, Expected.Width);
  EXPECT_EQ(Image.Data.Height, Expected.Height);
  EXPECT_EQ(Image.Data.Tag, nullptr);
  const size_t Bpp = size_t(Image.Bpp());
  const std::vector<uint8_t> Zero(Bpp, 0);
  for (auto [X, Y] : {std::pair{0, 0}, std::pair{Image.Data.Width - 1, 0}, std::pair{0, Image.Data.Height - 1},
                      std::pair{Image.Data.Width - 1, Image.Data.Height - 1}})
    EXPECT_EQ(0, std::memcmp(Image.Pixel(X, Y), Zero.data(), Bpp)) << X << "," << Y;
  // The middle of the rotated image is covered by the source.
  EXPECT_EQ(Image.Pixel(Image.Data.Width / 2, Image.Data.Height / 2)[0], 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Formats, ShearRotationTest, testing::Values(F::A8R8G8B8, F::Gray8, F::R8G8B8, F::Gray16),
                         [](const auto& Info) { return "Format" + std::to_string(int(Info.param)); });

TEST(RotateImageData, SmallAngleAfterQuarterTurnIsSheared) {
  TTestImage Image(10, 4, F::A8R8G8B8);
  RotateImageData(Image.Data, 100); // quarter turn, then a shear by 10 degrees
  const TShearSize Expected = ShearExtents(4, 10, 10);
  EXPECT_EQ(Image.Data.Width, Expected.Width);
  EXPECT_EQ(Image.Data.Height, Expected.Height);
}

TEST(RotateImageData, OtherFormatsAreShearedAsArgbAndConvertedBack) {
  TTestImage Image(6, 6, F::A16R16G16B16);
  std::fill(Image.Bytes(), Image.Bytes() + Image.Data.Size, 0xFF);
  RotateImageData(Image.Data, 20);
  EXPECT_EQ(Image.Data.Format, F::A16R16G16B16);
  EXPECT_TRUE(IsImageDataValid(Image.Data));
}

TEST(RotateImageData, FailureIsReportedWithImageAndAngle) {
  TTestImage Image(1, 40000, F::A8R8G8B8);
  try {
    RotateImageData(Image.Data, 45); // the first shear would need more than 2 GiB
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    const std::string Message = MaskAddresses(E.Message());
    EXPECT_EQ(Message.rfind("Error while rotating image Image @ADDR info: Width = 1px, Height = 40000px", 0), 0u)
        << Message;
    EXPECT_NE(Message.find("by 45.00 degrees Exception Message: Cannot create an image"), std::string::npos) << Message;
  }
}

} // namespace
