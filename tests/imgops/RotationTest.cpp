// Rotation by quarter turns and by shearing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "ImageTestSupport.h"
#include "ImagingErrors.h"

namespace {

using F = TImageFormat;

// A 3 x 2 Gray8 image with pixels 1 2 3 / 4 5 6.
void MakeSmallImage(TTestImage& Image) {
  // ASSERT in a void helper only leaves the helper, so the calling test goes on and then fails on
  // the pixel comparison.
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
  // A positive angle turns counter-clockwise. For 90 and 270 the 3 x 2 image becomes 2 x 3.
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
    // 0, ±360 and 720 reduce to no turn, and NaN and infinity are treated the same way. The
    // unchanged Bits pointer shows that no new block is made.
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
  // A width still of 3 shows the angle was reduced to a whole turn and the image was left as it
  // was.
  EXPECT_EQ(Image.Data.Width, 3);
}

TEST(RotateImageData, QuarterTurnOfIndexedImageKeepsThePalette) {
  TTestImage Image(2, 1, F::Index8);
  Image.Bytes()[0] = 1;
  Image.Bytes()[1] = 2;
  Image.Data.Palette[2].Color = 0xFFABCDEF;
  PPalette32 Palette = Image.Data.Palette;
  // The palette pointer survives the turn. The two index bytes swap because the right pixel of the
  // 2 x 1 image becomes the top of 1 x 2.
  RotateImageData(Image.Data, 90);
  EXPECT_EQ(Image.Data.Palette, Palette);
  EXPECT_EQ(Image.Copy(), (std::vector<uint8_t>{2, 1}));
}

// Expected extents of the three-shear rotation for an angle in (-45, 45].
struct TShearSize {
  int32_t Width, Height;
};

// This repeats the W3 and H2 rules of RefShearRotate. For 20 x 12 at 30 degrees, S = 0.5 and C ≈
// 0.866: width = int(6 + 17.32 + 0.5) + 1 = 24, and height = int(10 + 10.39 + 0.5) + 1 = 21.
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
  // The Tag comes back null, so the rotated image is a new record rather than the caller's one.
  // The corners stay zero because the all-0xFF source does not reach them.
  EXPECT_EQ(Image.Data.Tag, nullptr);
  const size_t Bpp = size_t(Image.Bpp());
  const std::vector<uint8_t> Zero(Bpp, 0);
  for (auto [X, Y] : {std::pair{0, 0}, std::pair{Image.Data.Width - 1, 0}, std::pair{0, Image.Data.Height - 1},
                      std::pair{Image.Data.Width - 1, Image.Data.Height - 1}})
    EXPECT_EQ(0, std::memcmp(Image.Pixel(X, Y), Zero.data(), Bpp)) << X << "," << Y;
  // The middle of the rotated image is covered by the source.
  EXPECT_EQ(Image.Pixel(Image.Data.Width / 2, Image.Data.Height / 2)[0], 0xFF);
}

// Instances are named by the numeric value of the format.
INSTANTIATE_TEST_SUITE_P(Formats, ShearRotationTest, testing::Values(F::A8R8G8B8, F::Gray8, F::R8G8B8, F::Gray16),
                         [](const auto& Info) { return "Format" + std::to_string(int(Info.param)); });

TEST(RotateImageData, SmallAngleAfterQuarterTurnIsSheared) {
  TTestImage Image(10, 4, F::A8R8G8B8);
  // 100 is above 45, so the 10 x 4 image is first turned into 4 x 10 and then sheared by 10
  // degrees, which is why the extents use the swapped size.
  RotateImageData(Image.Data, 100); // quarter turn, then a shear by 10 degrees
  const TShearSize Expected = ShearExtents(4, 10, 10);
  EXPECT_EQ(Image.Data.Width, Expected.Width);
  EXPECT_EQ(Image.Data.Height, Expected.Height);
}

// ---- Exact values of the shear rotation ----
//
// A plain byte-level transcription of the rotation rules, kept deliberately naive (one pixel
// at a time, no shared helpers with the library) so that it can judge every sheared byte.

struct TRefImage {
  // Rows are Width * Bpp bytes with no padding, and they start zero-filled, like the empty areas
  // of a rotated image.
  int32_t Width = 0, Height = 0, Bpp = 0;
  std::vector<uint8_t> Bytes;
  TRefImage() = default;
  TRefImage(int32_t W, int32_t H, int32_t B) : Width(W), Height(H), Bpp(B), Bytes(size_t(W) * H * B, 0) {}
  uint8_t* At(int32_t X, int32_t Y) { return &Bytes[(size_t(Y) * Width + X) * Bpp]; }
};

TRefImage RefQuarterTurn(TRefImage& Src, int Turn) {
  const int32_t W = Src.Width, H = Src.Height;
  TRefImage Dst = Turn == 180 ? TRefImage(W, H, Src.Bpp) : TRefImage(H, W, Src.Bpp);
  for (int32_t Y = 0; Y < Dst.Height; ++Y)
    for (int32_t X = 0; X < Dst.Width; ++X) {
      // For 90, destination (X,Y) comes from source (W-1-Y, X), so the top row reads the rightmost
      // source column from top to bottom. This gives 3,6,... as in the quarter-turn table.
      const uint8_t* From = Turn == 90    ? Src.At(W - 1 - Y, X)
                            : Turn == 270 ? Src.At(Y, H - 1 - X)
                                          : Src.At(W - 1 - X, H - 1 - Y);
      std::memcpy(Dst.At(X, Y), From, size_t(Src.Bpp));
    }
  return Dst;
}

struct TRefSplit {
  int32_t Offset, Weight;
};

TRefSplit RefSplit(double V) {
  // Offset is the floor of V, and the fraction is scaled to a weight of 1..256. V = 0.134 gives
  // offset 0 and weight int(35.17) = 35. V = -0.5 gives offset -1 and weight int(128.5) = 128.
  int32_t Offset = int32_t(V); // truncation, lowered by one for a negative fraction
  if (V < 0 && double(Offset) != V) --Offset;
  return {Offset, int32_t((V - Offset) * 255 + 1)};
}

// One row (or column) of Src moved into Dst by the split shear value; Pixel(Image, I) gives
// the I-th pixel along the line.
template <class TPixelOf>
void RefShearLine(TRefImage& Src, TRefImage& Dst, int32_t SrcLength, int32_t DstLength, TRefSplit Split,
                  TPixelOf PixelOf) {
  // Each pixel passes the share P * Weight >> 8 on to the next position. The pixel written is P
  // minus its own share plus the share carried from the previous pixel, clamped to 0..255. Pixels
  // falling outside Dst are dropped, but their carry is still updated, so clipping does not shift
  // the blend. For P = 10 and weight 35 the share is 1.
  std::vector<int32_t> OldLeft(size_t(Src.Bpp), 0), Left(size_t(Src.Bpp));
  for (int32_t I = 0; I < SrcLength; ++I) {
    std::vector<uint8_t> P(PixelOf(Src, I), PixelOf(Src, I) + Src.Bpp);
    for (int32_t K = 0; K < Src.Bpp; ++K) Left[K] = (P[K] * Split.Weight) >> 8;
    const int32_t X = I + Split.Offset;
    if (X >= 0 && X < DstLength) {
      for (int32_t K = 0; K < Src.Bpp; ++K) P[K] = uint8_t(std::clamp(P[K] - (Left[K] - OldLeft[K]), 0, 255));
      std::memcpy(PixelOf(Dst, X), P.data(), P.size());
    }
    OldLeft = Left;
  }
  // The last pixel's share goes one position past the shifted line.
  const int32_t X = SrcLength + Split.Offset;
  if (X >= 0 && X < DstLength)
    for (int32_t K = 0; K < Src.Bpp; ++K) PixelOf(Dst, X)[K] = uint8_t(OldLeft[K]);
}

void RefShearRow(TRefImage& Src, TRefImage& Dst, int32_t Row, double V) {
  RefShearLine(Src, Dst, Src.Width, Dst.Width, RefSplit(V),
               [Row](TRefImage& Image, int32_t I) { return Image.At(I, Row); });
}

void RefShearColumn(TRefImage& Src, TRefImage& Dst, int32_t Column, double V) {
  RefShearLine(Src, Dst, Src.Height, Dst.Height, RefSplit(V),
               [Column](TRefImage& Image, int32_t I) { return Image.At(Column, I); });
}

// The rotation is three shears: rows by tan(R/2), columns by sin R, then rows by tan(R/2) again.
// For 3 x 2 at 30 degrees: W1 = int(2 x 0.268 + 3.5) = 4, H2 = int(1.5 + 1.732 + 0.5) + 1 = 4, and
// W3 = int(1 + 2.598 + 0.5) + 1 = 5.
TRefImage RefShearRotate(TRefImage& Image, float Angle) {
  const float R = float(Angle * std::numbers::pi / 180);
  const float S = float(std::sin(double(R))), C = float(std::cos(double(R)));
  const float T = float(std::sin(double(R) / 2) / std::cos(double(R) / 2));
  const int32_t W = Image.Width, H = Image.Height;

  const int32_t W1 = int32_t(H * std::fabs(double(T)) + W + 0.5);
  TRefImage First(W1, H, Image.Bpp);
  // For a negative T, the row offsets are measured from the bottom row, so every first-shear
  // offset stays at or above zero.
  for (int32_t I = 0; I < H; ++I) RefShearRow(Image, First, I, T >= 0 ? T * (I + 0.5) : T * (I - H + 0.5));

  const int32_t H2 = int32_t(W * std::fabs(double(S)) + H * double(C) + 0.5) + 1;
  TRefImage Second(W1, H2, Image.Bpp);
  // The column shift starts at S(W-1) and falls by S per column, which gives 1, 0.5, 0, -0.5 for
  // the 30-degree example. Negative S takes the other start value.
  double V = S >= 0 ? double(S) * (W - 1) : -double(S) * (W - W1);
  for (int32_t I = 0; I < W1; ++I, V -= S) RefShearColumn(First, Second, I, V);

  const int32_t W3 = int32_t(H * std::fabs(double(S)) + W * double(C) + 0.5) + 1;
  TRefImage Third(W3, H2, Image.Bpp);
  // The last row shear starts at -T S (W-1) (-0.268 in the example) and grows by T per row.
  V = S >= 0 ? -double(T) * S * (W - 1) : double(T) * (-double(S) * (W - 1) + 1 - H2);
  for (int32_t I = 0; I < H2; ++I, V += T) RefShearRow(Second, Third, I, V);
  return Third;
}

// Angles are brought into [0, 360) one step of 360 at a time. Turns of 90, 180 or 270 handle (45,
// 315], so exactly 45 is sheared. Above 315 the angle is sheared as it is; its sine and half-angle
// tangent equal those of the angle minus 360.
TRefImage RefRotate(TRefImage Image, float Angle) {
  while (Angle >= 360) Angle -= 360;
  while (Angle < 0) Angle += 360;
  if (Angle == 0) return Image;
  if (Angle > 45 && Angle <= 135) {
    Image = RefQuarterTurn(Image, 90);
    Angle -= 90;
  } else if (Angle > 135 && Angle <= 225) {
    Image = RefQuarterTurn(Image, 180);
    Angle -= 180;
  } else if (Angle > 225 && Angle <= 315) {
    Image = RefQuarterTurn(Image, 270);
    Angle -= 270;
  }
  return Angle != 0 ? RefShearRotate(Image, Angle) : Image;
}

TEST(ShearRotationValues, ThreeByTwoGrayByThirtyDegrees) {
  // Worked out from the rules outside this code: S = 0.5, C = 0.866, T = 0.268 give W1 = 4,
  // H2 = 4, W3 = 5; the first shear moves row 0 by 0.134 (weight 35) and row 1 by 0.402
  // (weight 103), the vertical one by 1, 0.5, 0 and -0.5 pixels, the last by -0.268 + k T.
  TTestImage Image;
  ASSERT_TRUE(CreateImageData(3, 2, F::Gray8, Image.Data));
  const uint8_t Source[] = {10, 200, 255, 90, 0, 128};
  std::memcpy(Image.Bytes(), Source, sizeof Source);
  RotateImageData(Image.Data, 30);
  ASSERT_EQ(Image.Data.Width, 5);
  ASSERT_EQ(Image.Data.Height, 4);
  // In this case the fourth row and the fifth column come out zero: the carries of the shears do
  // not reach them.
  EXPECT_EQ(Image.Copy(), (std::vector<uint8_t>{24, 130, 193, 31, 0, //
                                                9, 105, 77, 25, 0,   //
                                                40, 28, 4, 0, 0,     //
                                                0, 0, 0, 0, 0}));
}

struct TShearValueCase {
  TImageFormat Format;
  const char* Name;
  int32_t Width, Height;
  float Angle;
};

class ShearValueTest : public testing::TestWithParam<TShearValueCase> {};

TEST_P(ShearValueTest, EveryByteMatchesThePlainThreeShearWalk) {
  const TShearValueCase& Case = GetParam();
  TTestImage Image(Case.Width, Case.Height, Case.Format);
  TRefImage Reference(Case.Width, Case.Height, Image.Bpp());
  // The seed depends on the size and the angle, so each case gets its own bytes. Each
  // linear-congruential step uses bits 16 to 23 of the state, and the same byte goes into both the
  // library image and the reference.
  uint32_t Seed = uint32_t(Case.Width * 131 + Case.Height * 17 + int(Case.Angle));
  for (int32_t I = 0; I < Image.Data.Size; ++I) {
    Seed = Seed * 1103515245u + 12345u;
    Image.Bytes()[I] = Reference.Bytes[size_t(I)] = uint8_t(Seed >> 16);
  }
  const TRefImage Expected = RefRotate(Reference, Case.Angle);
  RotateImageData(Image.Data, Case.Angle);
  EXPECT_EQ(Image.Data.Format, Case.Format);
  ASSERT_EQ(Image.Data.Width, Expected.Width);
  ASSERT_EQ(Image.Data.Height, Expected.Height);
  const std::vector<uint8_t> Actual = Image.Copy();
  for (int32_t Y = 0; Y < Expected.Height; ++Y)
    for (int32_t X = 0; X < Expected.Width; ++X) {
      // The reference has no row padding, so its byte offsets line up with Copy(). The ASSERT
      // stops at the first pixel that differs.
      const size_t At = (size_t(Y) * Expected.Width + X) * size_t(Expected.Bpp);
      const auto First = Expected.Bytes.begin() + long(At);
      ASSERT_TRUE(std::equal(First, First + Expected.Bpp, Actual.begin() + long(At))) << "pixel " << X << "," << Y;
    }
}

// Every directly sheared format at least once; positive and negative shears (30 and 330
// degrees take opposite branches of every start value), and quarter turns before the shear.
INSTANTIATE_TEST_SUITE_P(
    Table, ShearValueTest,
    testing::Values(TShearValueCase{F::Gray8, "Gray8_5x4_by30", 5, 4, 30},
                    TShearValueCase{F::Gray8, "Gray8_4x7_by330", 4, 7, 330},
                    TShearValueCase{F::A8Gray8, "A8Gray8_6x3_by_minus20", 6, 3, -20},
                    TShearValueCase{F::Gray16, "Gray16_3x5_by100", 3, 5, 100},
                    TShearValueCase{F::Gray32, "Gray32_4x4_by45", 4, 4, 45},
                    TShearValueCase{F::A16Gray16, "A16Gray16_5x2_by200", 5, 2, 200},
                    TShearValueCase{F::R8G8B8, "R8G8B8_2x6_by290", 2, 6, 290},
                    TShearValueCase{F::A8R8G8B8, "A8R8G8B8_7x5_by12_5", 7, 5, 12.5f},
                    TShearValueCase{F::X8R8G8B8, "X8R8G8B8_4x3_by317", 4, 3, 317},
                    TShearValueCase{F::X8R8G8B8, "X8R8G8B8_1x1_by60", 1, 1, 60},
                    TShearValueCase{F::Gray8, "Gray8_9x1_by_minus44", 9, 1, -44}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(RotateImageData, OtherFormatsAreShearedAsArgbAndConvertedBack) {
  // 16-bit ARGB is not among the formats checked by the exact-value table. The image must still
  // come back in its own format as a valid record.
  TTestImage Image(6, 6, F::A16R16G16B16);
  std::fill(Image.Bytes(), Image.Bytes() + Image.Data.Size, 0xFF);
  RotateImageData(Image.Data, 20);
  EXPECT_EQ(Image.Data.Format, F::A16R16G16B16);
  EXPECT_TRUE(IsImageDataValid(Image.Data));
}

TEST(RotateImageData, FailureIsReportedWithImageAndAngle) {
  // At 45 degrees tan(22.5°) ≈ 0.414, so the first shear of 1 x 40000 needs about 16570 x 40000
  // four-byte pixels, more than 2 GiB. The message starts with the operation text and the image
  // description, and the angle appears with two decimals before the cause.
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
