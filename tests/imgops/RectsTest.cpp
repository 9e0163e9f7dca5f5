// Copying, filling, recolouring and stretching rectangles; single-pixel access.
#include <gtest/gtest.h>

#include <random>

#include "ImageTestSupport.h"
#include "ImagingErrors.h"

namespace {

using F = TImageFormat;

// Both destination positions leave no overlap with the 4 x 4 destination: x 10 is past its right
// edge, and a 2-wide rectangle at x -5 covers only -5..-4. The call answers false, and the
// all-zero check afterwards shows that neither refusal wrote a byte.
TEST(CopyImageRect, RectangleOutsideTheDestinationCopiesNothing) {
  TTestImage Src(4, 4, F::Gray8), Dst(4, 4, F::Gray8);
  Src.FillPattern();
  EXPECT_FALSE(CopyImageRect(Src.Data, 0, 0, 2, 2, Dst.Data, 10, 10));
  EXPECT_FALSE(CopyImageRect(Src.Data, 0, 0, 2, 2, Dst.Data, -5, 0));
  EXPECT_EQ(Dst.Copy(), std::vector<uint8_t>(16, 0));
}

// The 4-wide rectangle starting at source x 1 asks for x 1..4, but the source has only x 0..2. The
// copy is shortened to two pixels, so 11 and 12 land at destination x 0 and 1 and the other three
// bytes stay zero. The destination keeps its Tag, so the copy writes into the caller's record.
TEST(CopyImageRect, RectangleOverhangingTheSourceIsShortened) {
  TTestImage Src(3, 1, F::Gray8), Dst(5, 1, F::Gray8);
  for (int I = 0; I < 3; ++I) Src.Bytes()[I] = uint8_t(10 + I);
  Dst.Data.Tag = &Dst;
  ASSERT_TRUE(CopyImageRect(Src.Data, 1, 0, 4, 1, Dst.Data, 0, 0));
  EXPECT_EQ(Dst.Copy(), (std::vector<uint8_t>{11, 12, 0, 0, 0}));
  EXPECT_EQ(Dst.Data.Tag, &Dst);
  Dst.Data.Tag = nullptr;
}

// The source is ARGB and the destination RGB, so the copy converts the pixels, yet the source's
// bytes and format come back unchanged. Source pixel (1,1) lands at destination (2,2) because of
// the offset 1,1. Its value 0xFF102030 is stored in three bytes from low to high: 0x30, 0x20,
// 0x10.
TEST(CopyImageRect, SourceOfAnotherFormatIsConvertedAndLeftAlone) {
  TTestImage Src(2, 2, F::A8R8G8B8), Dst(3, 3, F::R8G8B8);
  Src.SetArgb(1, 1, 0xFF102030);
  const std::vector<uint8_t> Before = Src.Copy();
  ASSERT_TRUE(CopyImageRect(Src.Data, 0, 0, 2, 2, Dst.Data, 1, 1));
  EXPECT_EQ(Src.Copy(), Before);
  EXPECT_EQ(Src.Data.Format, F::A8R8G8B8);
  EXPECT_EQ(std::vector<uint8_t>(Dst.Pixel(2, 2), Dst.Pixel(2, 2) + 3), (std::vector<uint8_t>{0x30, 0x20, 0x10}));
}

// A cleared record on either side is refused with false rather than with an assertion.
TEST(CopyImageRect, InvalidImageAnswersFalse) {
  TImageData Invalid;
  TTestImage Image(2, 2, F::Gray8);
  EXPECT_FALSE(CopyImageRect(Invalid, 0, 0, 1, 1, Image.Data, 0, 0));
  EXPECT_FALSE(CopyImageRect(Image.Data, 0, 0, 1, 1, Invalid, 0, 0));
}

// Color holds one raw pixel in the image's own byte layout, so its length must equal the format's
// bytes per pixel, as checked below.
struct TFillCase {
  TImageFormat Format;
  std::vector<uint8_t> Color;
};

class FillImageRectTest : public testing::TestWithParam<TFillCase> {};

TEST_P(FillImageRectTest, FillsOnlyTheClippedRectangleWithTheRawPixel) {
  const TFillCase& Case = GetParam();
  TTestImage Image(5, 4, Case.Format);
  const size_t Bpp = size_t(Image.Bpp());
  ASSERT_EQ(Case.Color.size(), Bpp);
  // x -1 with width 3 covers -1..1 and is clipped to 0..1. y 1 with height 10 covers 1..10 and is
  // clipped to rows 1..3 of the 4-row image. Inside below encodes exactly this region.
  ASSERT_TRUE(FillImageRect(Image.Data, -1, 1, 3, 10, Case.Color.data())); // clipped to x 0..1, y 1..3
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 5; ++X) {
      const bool Inside = X < 2 && Y >= 1;
      const std::vector<uint8_t> Pixel(Image.Pixel(X, Y), Image.Pixel(X, Y) + Bpp);
      EXPECT_EQ(Pixel, Inside ? Case.Color : std::vector<uint8_t>(Bpp, 0)) << X << "," << Y;
    }
}

// One format each for pixel sizes of 1, 2, 3, 4, 6 and 16 bytes, so the raw fill is checked at
// every one of these widths.
INSTANTIATE_TEST_SUITE_P(PixelSizes, FillImageRectTest,
                         testing::Values(TFillCase{F::Gray8, {7}}, TFillCase{F::R5G6B5, {1, 2}},
                                         TFillCase{F::R8G8B8, {1, 2, 3}}, TFillCase{F::A8R8G8B8, {1, 2, 3, 4}},
                                         TFillCase{F::R16G16B16, {1, 2, 3, 4, 5, 6}},
                                         TFillCase{F::A32R32G32B32F, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                                      16}}));

// Unlike CopyImageRect, a rectangle wholly outside the image (5,5 in 3 x 3) or one of zero width
// still answers true, and all nine bytes stay zero.
TEST(FillImageRect, RectangleOutsideAnswersTrueAndChangesNothing) {
  TTestImage Image(3, 3, F::Gray8);
  const uint8_t Color = 9;
  EXPECT_TRUE(FillImageRect(Image.Data, 5, 5, 2, 2, &Color));
  EXPECT_TRUE(FillImageRect(Image.Data, 0, 0, 0, 3, &Color));
  EXPECT_EQ(Image.Copy(), std::vector<uint8_t>(9, 0));
}

// For Binary, the colour is taken as a 32-bit ARGB value, not as raw pixel bytes. Each row of the
// 8 x 4 image is one byte. Filling x 0..3 of rows 1..2 with white sets the top four bits (0xF0) of
// those rows, so x 0 is the highest bit, and the format stays Binary.
TEST(FillImageRect, SpecialFormatTakesAnArgbPixel) {
  TTestImage Image(8, 4, F::Binary);
  const uint32_t White = 0xFFFFFFFF;
  ASSERT_TRUE(FillImageRect(Image.Data, 0, 1, 4, 2, &White));
  EXPECT_EQ(Image.Data.Format, F::Binary);
  EXPECT_EQ(Image.Copy(), (std::vector<uint8_t>{0x00, 0xF0, 0xF0, 0x00}));
}

// The rectangle x 1 with width 10 is clipped to pixels 1..3. Pixel 0 matches Old but lies outside,
// and pixel 2 differs in its third byte (4), so only pixels 1 and 3 become 9,9,9. Replacing a
// colour by itself leaves every byte as it was, and a null Old colour breaks a precondition.
TEST(ReplaceImageColor, ReplacesMatchingPixelsInsideTheRectangleOnly) {
  TTestImage Image(4, 1, F::R8G8B8);
  const uint8_t Pixels[12] = {1, 2, 3, 1, 2, 3, 1, 2, 4, 1, 2, 3};
  std::memcpy(Image.Bytes(), Pixels, 12);
  const uint8_t Old[3] = {1, 2, 3}, New[3] = {9, 9, 9};
  ASSERT_TRUE(ReplaceImageColor(Image.Data, 1, 0, 10, 1, Old, New));
  EXPECT_EQ(Image.Copy(), (std::vector<uint8_t>{1, 2, 3, 9, 9, 9, 1, 2, 4, 9, 9, 9}));
  const std::vector<uint8_t> Before = Image.Copy();
  EXPECT_TRUE(ReplaceImageColor(Image.Data, 0, 0, 4, 1, New, New));
  EXPECT_EQ(Image.Copy(), Before);
  EXPECT_THROW(ReplaceImageColor(Image.Data, 0, 0, 4, 1, nullptr, New), EAssertionFailed);
}

// Enlarging two pixels to four with nearest repeats each source pixel twice. Shrinking the same
// two pixels to one keeps x 0, not x 1.
TEST(StretchImageRect, NearestDoublesAndPicksFirstPixel) {
  TTestImage Src(2, 1, F::A8R8G8B8);
  Src.SetArgb(0, 0, 0xFFAAAAAA);
  Src.SetArgb(1, 0, 0xFFBBBBBB);
  TTestImage Wide(4, 1, F::A8R8G8B8), One(1, 1, F::A8R8G8B8);
  ASSERT_TRUE(StretchImageRect(Src.Data, 0, 0, 2, 1, Wide.Data, 0, 0, 4, 1, rfNearest));
  EXPECT_EQ(Wide.Argb(0, 0), 0xFFAAAAAAu);
  EXPECT_EQ(Wide.Argb(1, 0), 0xFFAAAAAAu);
  EXPECT_EQ(Wide.Argb(2, 0), 0xFFBBBBBBu);
  EXPECT_EQ(Wide.Argb(3, 0), 0xFFBBBBBBu);
  ASSERT_TRUE(StretchImageRect(Src.Data, 0, 0, 2, 1, One.Data, 0, 0, 1, 1, rfNearest));
  EXPECT_EQ(One.Argb(0, 0), 0xFFAAAAAAu);
}

TEST(StretchImageRect, BilinearEnlargementBlendsNeighbours) {
  TTestImage Src(2, 1, F::Gray8), Dst(4, 1, F::Gray8);
  Src.Bytes()[0] = 0;
  Src.Bytes()[1] = 200;
  // The result 0, 50, 150, 200 matches destination centres at source positions -0.25, 0.25, 0.75
  // and 1.25, clamped at the edges. For example, 0.25 gives 0 x 0.75 + 200 x 0.25 = 50.
  ASSERT_TRUE(StretchImageRect(Src.Data, 0, 0, 2, 1, Dst.Data, 0, 0, 4, 1, rfBilinear));
  EXPECT_EQ(Dst.Copy(), (std::vector<uint8_t>{0, 50, 150, 200}));
}

// Each call is refused with false: a zero source width, a negative destination width, and a
// destination rectangle lying wholly outside the 4 x 4 destination.
TEST(StretchImageRect, EmptyOrInvertedRectanglesAnswerFalse) {
  TTestImage Src(2, 2, F::Gray8), Dst(4, 4, F::Gray8);
  EXPECT_FALSE(StretchImageRect(Src.Data, 0, 0, 0, 2, Dst.Data, 0, 0, 4, 4, rfBilinear));
  EXPECT_FALSE(StretchImageRect(Src.Data, 0, 0, 2, 2, Dst.Data, 0, 0, -4, 4, rfBilinear));
  EXPECT_FALSE(StretchImageRect(Src.Data, 0, 0, 2, 2, Dst.Data, 10, 10, 4, 4, rfBilinear));
}

TEST(StretchImageRect, SpecialDestinationIsRecompressed) {
  TTestImage Src(1, 1, F::Gray8), Dst(16, 4, F::Binary);
  Src.Bytes()[0] = 255;
  // The single white pixel is stretched over x 8..15 of a 16 x 4 Binary image, where each row is
  // two bytes. The left byte of every row stays 0 and the right byte becomes 0xFF, and the image
  // is stored as Binary again.
  ASSERT_TRUE(StretchImageRect(Src.Data, 0, 0, 1, 1, Dst.Data, 8, 0, 8, 4, rfBicubic));
  EXPECT_EQ(Dst.Data.Format, F::Binary);
  EXPECT_EQ(Dst.Copy(), (std::vector<uint8_t>{0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF}));
}

// Rectangles anywhere around two small images, run under the sanitizers: whatever the
// clipping makes of them, nothing is read or written outside the pixel blocks.
TEST(RectOperations, ArbitraryRectanglesStayInsideBothImages) {
  // The fixed seed makes all 3000 rounds repeat exactly. Positions in -12..12 and sizes in -3..25
  // produce negative, empty, inverted and overhanging rectangles for the 7 x 5, 9 x 6 and 6 x 6
  // images. Return values are ignored, because only the sanitizer checks matter here.
  std::mt19937 Random(1234);
  auto Pick = [&](int32_t Low, int32_t High) { return std::uniform_int_distribution<int32_t>(Low, High)(Random); };
  TTestImage Src(7, 5, F::A8R8G8B8), Dst(9, 6, F::R8G8B8), Indexed(6, 6, F::Index8);
  Src.FillPattern();
  const uint32_t Color = 0x80FF00FF;
  for (int Round = 0; Round < 3000; ++Round) {
    const int32_t SX = Pick(-12, 12), SY = Pick(-12, 12), SW = Pick(-3, 25), SH = Pick(-3, 25);
    const int32_t DX = Pick(-12, 12), DY = Pick(-12, 12), DW = Pick(-3, 25), DH = Pick(-3, 25);
    CopyImageRect(Src.Data, SX, SY, SW, SH, Dst.Data, DX, DY);
    // Round % 4 cycles the filter argument through the values 0..3, so each round uses a different
    // one of them in turn.
    StretchImageRect(Src.Data, SX, SY, SW, SH, Dst.Data, DX, DY, DW, DH, TResizeFilter(Round % 4));
    StretchImageRect(Src.Data, SX, SY, SW, SH, Indexed.Data, DX, DY, DW, DH, rfBilinear);
    FillImageRect(Dst.Data, DX, DY, DW, DH, &Color);
    ReplaceImageColor(Dst.Data, SX, SY, SW, SH, &Color, &Color);
  }
  // Reaching this line means no sanitizer report ended the run.
  SUCCEED();
}

TEST(PixelAccess, GoesThroughTheGenericReadersAndWriters) {
  TTestImage Image(2, 2, F::R5G6B5);
  // The first byte, 255, ends up as the low five bits 0x1F, which R5G6B5 holds as blue, so the
  // record's first byte is blue. Reading back gives 0xFE rather than 0xFF in that channel, so
  // widening the 5-bit field does not restore 255.
  WriteImagePixel32(Image.Data, 1, 1, TColor32Rec{{{255, 0, 0, 255}}});
  uint16_t Word;
  std::memcpy(&Word, Image.Pixel(1, 1), 2);
  EXPECT_EQ(Word, 0x001F);
  EXPECT_EQ(ReadImagePixel32(Image.Data, 1, 1).Color, 0xFF0000FEu); // bit fields widen by x256
  // Pixel (0,0) was never written. Because R5G6B5 has no alpha, it reads as opaque black.
  const TColorFPRec Red = ReadImagePixelFP(Image.Data, 0, 0);
  EXPECT_EQ(Red.A, 1.0f);
  EXPECT_EQ(Red.R, 0.0f);
}

TEST(PixelAccess, WritingToIndexedImageStoresTheNearestEntry) {
  TTestImage Image(1, 1, F::Index8);
  Image.Data.Palette[0].Color = 0xFF000000;
  Image.Data.Palette[1].Color = 0xFFFFFFFF;
  // Only entry 1 is white and every other entry is opaque black. Light grey therefore maps to 1,
  // and the dark 0.1 grey written below maps to 0, the lowest of the equally near black entries.
  for (int I = 2; I < 256; ++I) Image.Data.Palette[I].Color = 0xFF000000;
  WriteImagePixel32(Image.Data, 0, 0, TColor32Rec{{{240, 240, 240, 255}}});
  EXPECT_EQ(Image.Bytes()[0], 1);
  WriteImagePixelFP(Image.Data, 0, 0, TColorFPRec{{{0.1f, 0.1f, 0.1f, 1.0f}}});
  EXPECT_EQ(Image.Bytes()[0], 0);
}

// DXT1 reads back as all zero, including alpha, while BTC reads as opaque black. A write to DXT1
// is dropped: its single 4 x 4 block of 8 bytes stays zero.
TEST(PixelAccess, SpecialFormatsReadZeroAndIgnoreWrites) {
  TTestImage Dxt(4, 4, F::DXT1), Btc(4, 4, F::BTC);
  EXPECT_EQ(ReadImagePixel32(Dxt.Data, 0, 0).Color, 0u);
  EXPECT_EQ(ReadImagePixel32(Btc.Data, 0, 0).Color, 0xFF000000u);
  EXPECT_EQ(ReadImagePixelFP(Btc.Data, 0, 0).A, 1.0f);
  WriteImagePixel32(Dxt.Data, 0, 0, TColor32Rec{{{1, 2, 3, 4}}});
  EXPECT_EQ(Dxt.Copy(), std::vector<uint8_t>(8, 0));
}

} // namespace
