// Flipping, mirroring, resizing, fitting and channel exchange.
#include <gtest/gtest.h>

#include <functional>

#include "ImageTestSupport.h"
#include "ImagingErrors.h"

namespace {

using F = TImageFormat;

// One format per pixel size, so every whole-pixel move is exercised.
class PixelSizeTest : public testing::TestWithParam<TImageFormat> {};

// A 1 x 3 image makes each row one pixel, so the flip must swap rows 0 and 2 whole and leave row
// 1. Tag is set to check that the flip keeps it, and cleared before the image goes away.
TEST_P(PixelSizeTest, FlipExchangesOuterRowsAndKeepsTheMiddle) {
  TTestImage Image(1, 3, GetParam());
  Image.FillPattern();
  const std::vector<uint8_t> Before = Image.Copy();
  Image.Data.Tag = &Image;
  ASSERT_TRUE(FlipImageData(Image.Data));
  const size_t Bpp = size_t(Image.Bpp());
  const std::vector<uint8_t> After = Image.Copy();
  // Row 0 must now hold old row 2 and row 1 must be unchanged; the third check wants old row 0 in
  // row 2.
  EXPECT_TRUE(std::equal(After.begin(), After.begin() + Bpp, Before.begin() + 2 * Bpp));
  EXPECT_TRUE(std::equal(After.begin() + Bpp, After.begin() + 2 * Bpp, Before.begin() + Bpp));
  EXPECT_TRUE(std::equal(After.begin() + 2 * Bpp, After.end(), Before.begin()));
  EXPECT_EQ(Image.Data.Tag, &Image);
  Image.Data.Tag = nullptr;
}

TEST_P(PixelSizeTest, MirrorReversesPixelsOfEveryRowWhole) {
  TTestImage Image(3, 2, GetParam());
  Image.FillPattern();
  const std::vector<uint8_t> Before = Image.Copy();
  ASSERT_TRUE(MirrorImageData(Image.Data));
  const size_t Bpp = size_t(Image.Bpp());
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 3; ++X)
      EXPECT_EQ(0, std::memcmp(Image.Pixel(X, Y), Before.data() + (size_t(Y) * 3 + size_t(2 - X)) * Bpp, Bpp))
          << "pixel " << X << "," << Y;
}

TEST_P(PixelSizeTest, RotationByHalfTurnReversesPixelOrder) {
  TTestImage Image(3, 2, GetParam());
  Image.FillPattern();
  const std::vector<uint8_t> Before = Image.Copy();
  RotateImageData(Image.Data, 180);
  const size_t Bpp = size_t(Image.Bpp());
  for (size_t I = 0; I < 6; ++I) EXPECT_EQ(0, std::memcmp(Image.Bytes() + I * Bpp, Before.data() + (5 - I) * Bpp, Bpp));
}

// Each listed format has a different pixel size, and test names use the format's numeric value.
INSTANTIATE_TEST_SUITE_P(Formats, PixelSizeTest,
                         testing::Values(F::Gray8, F::R5G6B5, F::R8G8B8, F::A8R8G8B8, F::R16G16B16,
                                         F::A16R16G16B16, F::R32G32B32F, F::A32R32G32B32F),
                         [](const auto& Info) { return "Format" + std::to_string(int(Info.param)); });

TEST(FlipImageData, SpecialFormatIsFlippedThroughTemporaryConversion) {
  // Binary pixels survive the trip through A8R8G8B8 exactly (0 and 255 only).
  TTestImage Image(8, 2, F::Binary);
  // Binary packs 8 pixels per byte, so each 8-pixel row is one byte and the flip swaps the two
  // bytes.
  Image.Bytes()[0] = 0xA5;
  Image.Bytes()[1] = 0x0F;
  ASSERT_TRUE(FlipImageData(Image.Data));
  // After the temporary conversion, the image is back in Binary.
  EXPECT_EQ(Image.Data.Format, F::Binary);
  EXPECT_EQ(Image.Bytes()[0], 0x0F);
  EXPECT_EQ(Image.Bytes()[1], 0xA5);
  ASSERT_TRUE(MirrorImageData(Image.Data));
  // Mirroring reverses the bits within each row byte: 0x0F becomes 0xF0, and 0xA5 (10100101) reads
  // the same backwards.
  EXPECT_EQ(Image.Bytes()[0], 0xF0);
  EXPECT_EQ(Image.Bytes()[1], 0xA5);
}

TEST(FlipImageData, InvalidImageAnswersFalse) {
  TImageData Invalid;
  // A default TImageData is invalid, and each of these operations answers false instead of
  // raising.
  EXPECT_FALSE(FlipImageData(Invalid));
  EXPECT_FALSE(MirrorImageData(Invalid));
  EXPECT_FALSE(SwapImageChannels(Invalid, RedChannel, BlueChannel));
}

TEST(ResizeImageData, SameSizeAnswersFalseAndChangesNothing) {
  TTestImage Image(4, 3, F::A8R8G8B8);
  void* Bits = Image.Data.Bits;
  // Same size is not an error: false is returned and Bits stays the same allocation.
  EXPECT_FALSE(ResizeImageData(Image.Data, 4, 3, rfBicubic));
  EXPECT_EQ(Image.Data.Bits, Bits);
  // A zero width or height is an assertion failure whose message names the zero size.
  EXPECT_THROW(ResizeImageData(Image.Data, 0, 3, rfNearest), EAssertionFailed);
  try {
    ResizeImageData(Image.Data, 4, 0, rfNearest);
  } catch (const EAssertionFailed& E) {
    EXPECT_NE(E.Message().find("New width or height is zero."), std::string::npos);
  }
}

TEST(ResizeImageData, IndexedImageUsesNearestSamplingAndKeepsItsPalette) {
  TTestImage Image(2, 1, F::Index8);
  Image.Bytes()[0] = 3;
  Image.Bytes()[1] = 200;
  for (int I = 0; I < 256; ++I) Image.Data.Palette[I].Color = 0xFF000000u | uint32_t(I * 0x010101);
  PPalette32 Palette = Image.Data.Palette;
  // The bilinear request is ignored for Index8: going from 2 to 4 pixels duplicates each index, so
  // {3, 200} becomes {3, 3, 200, 200} with no blended indices.
  ASSERT_TRUE(ResizeImageData(Image.Data, 4, 1, rfBilinear));
  // The palette pointer stays the same, and below its contents are checked to be unchanged.
  EXPECT_EQ(Image.Data.Palette, Palette);
  EXPECT_EQ(Image.Copy(), (std::vector<uint8_t>{3, 3, 200, 200}));
  for (int I = 0; I < 256; ++I) EXPECT_EQ(Image.Data.Palette[I].Color, 0xFF000000u | uint32_t(I * 0x010101));
}

class UniformResizeTest : public testing::TestWithParam<TResizeFilter> {};

TEST_P(UniformResizeTest, OneColourImageKeepsItsColourExactly) {
  // Each filter must reproduce a constant colour exactly, alpha 0x80 included, when growing (7 x
  // 5), shrinking (2 x 2) and doing both at once (13 x 3).
  for (const auto& [W, H] : {std::pair{7, 5}, std::pair{2, 2}, std::pair{13, 3}}) {
    TTestImage Image(4, 4, F::A8R8G8B8);
    for (int32_t Y = 0; Y < 4; ++Y)
      for (int32_t X = 0; X < 4; ++X) Image.SetArgb(X, Y, 0x80C03010);
    ASSERT_TRUE(ResizeImageData(Image.Data, W, H, GetParam()));
    ASSERT_EQ(Image.Data.Width, W);
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) ASSERT_EQ(Image.Argb(X, Y), 0x80C03010u) << W << "x" << H << " at " << X << "," << Y;
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, UniformResizeTest, testing::Values(rfNearest, rfBilinear, rfBicubic, rfLanczos));

TEST(ResizeImageData, SizeTheRecordCannotHoldIsReportedWithThePrefixAndKeepsTheImage) {
  TTestImage Image(2, 2, F::A8R8G8B8);
  Image.FillPattern();
  const std::vector<uint8_t> Before = Image.Copy();
  try {
    // On failure, the message starts with the operation prefix and the image's details and then
    // gives the cause; MaskAddresses lets the expected text use @ADDR for the pointer.
    ResizeImageData(Image.Data, 70000, 70000, rfNearest);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    const std::string Message = MaskAddresses(E.Message());
    EXPECT_EQ(Message.rfind("Error while resizing image.  Image @ADDR info: Width = 2px", 0), 0u) << Message;
    EXPECT_NE(Message.find(" Exception Message: Cannot create an image of 70000 x 70000 pixels"), std::string::npos);
  }
  // The failed resize leaves the pixels untouched.
  EXPECT_EQ(Image.Copy(), Before);
}

// A DXT1 image whose decompressed A8R8G8B8 form would exceed 2 GiB: every operation that has
// to decompress it fails while working. (The compressed block is large but never touched.)
TEST(FaultReporting, FaultsWhileWorkingBecomeImagingErrorsCarryingTheCause) {
  // 23172 squared times 4 bytes is 2,147,766,336, just over 2^31 = 2,147,483,648; 23172 is a
  // multiple of 4, so DXT1's 4 x 4 blocks tile it exactly.
  TTestImage Huge(23172, 23172, F::DXT1);
  TTestImage Small(2, 2, F::A8R8G8B8);
  const char* Cause = " Exception Message: Error while converting image to format \"A8R8G8B8\". Image @ADDR info: "
                      "Width = 23172px, Height = 23172px, Format = DXT1";
  // The operation must raise EImagingError whose message starts with Start and contains the
  // decompression cause somewhere.
  auto Expect = [&](const std::function<void()>& Operation, const std::string& Start) {
    try {
      Operation();
      ADD_FAILURE() << "no error for " << Start;
    } catch (const EImagingError& E) {
      const std::string Message = MaskAddresses(E.Message());
      EXPECT_EQ(Message.rfind(Start, 0), 0u) << Message;
      EXPECT_NE(Message.find(Cause), std::string::npos) << Message;
    }
  };
  // DXT1 takes half a byte per pixel: 536,941,584 pixels give 268,470,792 bytes, which is 262,178
  // KiB.
  const std::string HugeText = "Image @ADDR info: Width = 23172px, Height = 23172px, Format = DXT1, Size = 262,178 KiB";
  Expect([&] { FlipImageData(Huge.Data); }, "Error while flipping image. " + HugeText);
  Expect([&] { MirrorImageData(Huge.Data); }, "Error while mirroring image. " + HugeText);
  Expect([&] { SwapImageChannels(Huge.Data, 0, 2); }, "Error while swapping channels of image. " + HugeText);
  const uint32_t Color = 0;
  // The rectangle at X -1 with width 3 is clipped to the image before work starts, so the message
  // reports X:0 W:2.
  Expect([&] { FillImageRect(Huge.Data, -1, 0, 3, 2, &Color); },
         "Error while filling rectangle X:0 Y:0 W:2 H:2 in image " + HugeText);
  Expect([&] { ReplaceImageColor(Huge.Data, 0, 0, 2, 2, &Color, &Color); },
         "Error while replacing colors in rectangle X:0 Y:0 W:2 H:2 of image " + HugeText);
  // For copies and stretches, the prefix names the source image, while the cause still comes from
  // converting the huge destination.
  Expect([&] { CopyImageRect(Small.Data, 0, 0, 2, 2, Huge.Data, 0, 0); },
         "Error while copying rect from image Image @ADDR info: Width = 2px");
  Expect([&] { StretchImageRect(Small.Data, 0, 0, 2, 2, Huge.Data, 0, 0, 4, 4, rfNearest); },
         "Error while stretching rect from image Image @ADDR info: Width = 2px");
  EXPECT_EQ(Huge.Data.Format, F::DXT1); // a failed decompression leaves the image as it was
}

TEST(FitImageData, KeepsTheAspectRatio) {
  TTestImage Source(200, 100, F::A8R8G8B8);
  TTestImage Fitted;
  // Both sides scale by the smaller ratio, 50 / 200 = 0.25, giving 50 x 25.
  FitImageData(Source.Data, 50, 50, rfBilinear, Fitted.Data);
  EXPECT_EQ(Fitted.Data.Width, 50);
  EXPECT_EQ(Fitted.Data.Height, 25);
}

TEST(FitImageData, ComputedWidthZeroGivesOnePixelWideZeroImage) {
  TTestImage Source(1, 1000, F::Gray8);
  std::fill(Source.Bytes(), Source.Bytes() + Source.Data.Size, 0xFF);
  TTestImage Fitted;
  // Scaling by 10 / 1000 makes the width 0.01, which is raised to 1; the result is zero-filled,
  // not sampled from the 0xFF source.
  FitImageData(Source.Data, 10, 10, rfNearest, Fitted.Data);
  EXPECT_EQ(Fitted.Data.Width, 1);
  EXPECT_EQ(Fitted.Data.Height, 10);
  EXPECT_EQ(Fitted.Copy(), std::vector<uint8_t>(10, 0));
}

TEST(FitImageData, CopiesThePaletteAndMayTargetItsOwnSource) {
  TTestImage Image(4, 2, F::Index8);
  Image.FillPattern();
  Image.Data.Palette[5].Color = 0x12345678;
  // Source and destination are the same record; fitting 4 x 2 into 2 x 2 halves both sides to 2 x
  // 1, and palette entry 5 survives.
  FitImageData(Image.Data, 2, 2, rfNearest, Image.Data);
  EXPECT_EQ(Image.Data.Width, 2);
  EXPECT_EQ(Image.Data.Height, 1);
  EXPECT_EQ(Image.Data.Palette[5].Color, 0x12345678u);
}

TEST(FitImageData, InvalidSourceRaisesPlainError) {
  TImageData Invalid, Dst;
  try {
    FitImageData(Invalid, 1, 1, rfNearest, Dst);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    // An invalid source gives only this text, without the operation prefix or the image details
    // used elsewhere.
    EXPECT_EQ(E.Message(), "Invalid input image.");
  }
}

TEST(SwapImageChannels, ByteFormatsExchangeBytes) {
  TTestImage Image(2, 1, F::R8G8B8);
  const uint8_t Pixels[6] = {1, 2, 3, 4, 5, 6};
  std::memcpy(Image.Bytes(), Pixels, 6);
  // Swapping a channel with itself answers false and changes nothing.
  EXPECT_FALSE(SwapImageChannels(Image.Data, RedChannel, RedChannel));
  ASSERT_TRUE(SwapImageChannels(Image.Data, RedChannel, BlueChannel));
  // Red and blue are the first and third bytes of each pixel, so {1, 2, 3} becomes {3, 2, 1}.
  EXPECT_EQ(Image.Copy(), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
  // Channel 4 lies beyond the four channels 0..3 and raises EAssertionFailed.
  EXPECT_THROW(SwapImageChannels(Image.Data, 0, 4), EAssertionFailed);
}

TEST(SwapImageChannels, AlphaOfArgbGoesThroughTheChannelWords) {
  TTestImage Image(1, 1, F::A8R8G8B8);
  Image.SetArgb(0, 0, 0x40302010);
  ASSERT_TRUE(SwapImageChannels(Image.Data, AlphaChannel, GreenChannel));
  // 0x40302010 has alpha 0x40 and green 0x20; exchanging them gives 0x20304010.
  EXPECT_EQ(Image.Argb(0, 0), 0x20304010u);
}

TEST(SwapImageChannels, IndexedImageSwapsItsPalette) {
  TTestImage Image(1, 1, F::Index8);
  Image.Bytes()[0] = 9;
  Image.Data.Palette[9].Color = 0xFF112233;
  ASSERT_TRUE(SwapImageChannels(Image.Data, RedChannel, BlueChannel));
  // Only the palette entry's red and blue trade places; the pixel index 9 stays.
  EXPECT_EQ(Image.Data.Palette[9].Color, 0xFF332211u);
  EXPECT_EQ(Image.Bytes()[0], 9);
}

TEST(SwapImageChannels, GrayWithAlphaExchangesGrayAndAlpha) {
  TTestImage Image(1, 1, F::A16Gray16);
  const uint16_t Pixel[2] = {0x1234, 0xABCD};
  std::memcpy(Image.Bytes(), Pixel, 4);
  // BlueChannel addresses the gray value here, so the two 16-bit words trade places.
  ASSERT_TRUE(SwapImageChannels(Image.Data, AlphaChannel, BlueChannel));
  uint16_t Result[2];
  std::memcpy(Result, Image.Bytes(), 4);
  EXPECT_EQ(Result[0], 0xABCD);
  EXPECT_EQ(Result[1], 0x1234);
}

TEST(SwapImageChannels, FloatingPointPixelsExchangeWholeChannels) {
  TTestImage Image(1, 1, F::A32R32G32B32F);
  const float Pixel[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  std::memcpy(Image.Bytes(), Pixel, 16);
  ASSERT_TRUE(SwapImageChannels(Image.Data, BlueChannel, AlphaChannel));
  float Result[4];
  std::memcpy(Result, Image.Bytes(), 16);
  // Blue and alpha sit in the first and last floats, which trade places while the middle two stay.
  EXPECT_EQ(std::vector<float>(Result, Result + 4), (std::vector<float>{1.0f, 0.5f, 0.75f, 0.25f}));
}

} // namespace
