// Block-compressed and 1-bit formats: block layouts decoded from hand-made blocks, encoder
// choices, and whole-image conversions into and out of the special formats.
#include "ImagingOptions.h"
#include "ImagingSpecialFormats.h"
#include "PixelTestSupport.h"

namespace {

using F = TImageFormat;

// Concatenates Times copies of Unit; a count of zero or less gives an empty vector.
TBytes Repeat(const TBytes& Unit, int32_t Times) {
  TBytes Out;
  for (int32_t I = 0; I < Times; ++I) Out.insert(Out.end(), Unit.begin(), Unit.end());
  return Out;
}

// Decodes one 4 x 4 image of Format from the given bytes into its nearest ordinary format.
TBytes DecodeBlock(F Format, const TBytes& Block) {
  TTestImage Image(4, 4, Format);
  Image.Assign(Block);
  const TImageFormatInfo& Nearest = InfoOf(InfoOf(Format).SpecialNearestFormat);
  // Every byte starts as 0xEE, so any byte the decoder never writes stands out against the decoded
  // values the tests expect.
  TBytes Out(size_t(16 * Nearest.BytesPerPixel), 0xEE);
  DecodeSpecialImage(Image.Data, Out.data(), Format);
  return Out;
}

// Encodes 4 x 4 pixels of the nearest ordinary format into one block of Format.
TBytes EncodeBlock(F Format, const TBytes& Pixels) {
  // The 4 x 4 image of Format is sized for one block, so Copy hands back exactly the block the
  // encoder wrote.
  TTestImage Image(4, 4, Format);
  EncodeSpecialImage(Pixels.data(), Image.Data, Format);
  return Image.Copy();
}

TEST(DXT1Test, FourColourModeInterpolatesThirds) {
  // Endpoints are little-endian 5:6:5 words; c0 = 0xFFFF above c1 = 0 selects four-colour mode,
  // and entry 2 is (2 * 255 + 0) / 3 = 170 in each channel.
  const TBytes Block = {0xFF, 0xFF, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xAA}; // c0 white, c1 black, indices 2
  EXPECT_EQ(DecodeBlock(F::DXT1, Block), Repeat({170, 170, 170, 255}, 16));
}

TEST(DXT1Test, ThreeColourModeHasATransparentFourthEntry) {
  // With c0 = 0 not above c1 = 0xFFFF the block is in three-colour mode; the expected pixels show
  // index 3 giving alpha 0.
  const TBytes Block = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; // c0 < c1, indices 3
  EXPECT_EQ(DecodeBlock(F::DXT1, Block), Repeat({170, 170, 170, 0}, 16));
  const TBytes Midpoint = {0x00, 0x00, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0xAA}; // indices 2: (c0 + c1) / 2
  // Entry 2 in this mode is (0 + 255) / 2 = 127.5, truncated to 127.
  EXPECT_EQ(DecodeBlock(F::DXT1, Midpoint), Repeat({127, 127, 127, 255}, 16));
}

TEST(DXT1Test, IndicesRunFromTheLowestBits) {
  // Pixel 0 takes index 1 (c1 = pure blue), all others index 0 (c0 = pure red).
  const TBytes Block = {0x00, 0xF8, 0x1F, 0x00, 0x01, 0x00, 0x00, 0x00};
  const TBytes Out = DecodeBlock(F::DXT1, Block);
  // Output bytes run blue, green, red, alpha, so pixel 0 decodes to blue {255, 0, 0} and pixel 1
  // to red {0, 0, 255}.
  EXPECT_EQ(TBytes(Out.begin(), Out.begin() + 8), TBytes({255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST(DXT1Test, OneOpaqueColourEncodesToEqualEndpointsAndSurvives) {
  const TBytes Red = Repeat({0, 0, 255, 255}, 16);
  const TBytes Block = EncodeBlock(F::DXT1, Red);
  // Both endpoints are 0xF800, pure red in 5:6:5, and every index 0 picks c0, so decoding gives
  // the red back exactly.
  EXPECT_EQ(Block, TBytes({0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}));
  EXPECT_EQ(DecodeBlock(F::DXT1, Block), Red);
}

TEST(DXT1Test, TransparentPixelsSelectThreeColourMode) {
  TBytes Pixels = Repeat({0, 0, 255, 255}, 16);
  // Byte K * 4 + 3 is the alpha of pixel K.
  for (int32_t K : {1, 5}) Pixels[size_t(K) * 4 + 3] = 0;   // two transparent pixels
  for (int32_t B = 0; B < 4; ++B) Pixels[8 * 4 + B] = 0xFF; // pixel 8 opaque white
  const TBytes Block = EncodeBlock(F::DXT1, Pixels);
  const uint16_t C0 = uint16_t(Block[0] | Block[1] << 8), C1 = uint16_t(Block[2] | Block[3] << 8);
  // c0 <= c1 is what selects three-colour mode, the only mode with a transparent entry for pixels
  // 1 and 5.
  EXPECT_LE(C0, C1);
  const TBytes Out = DecodeBlock(F::DXT1, Block);
  EXPECT_EQ(Out[1 * 4 + 3], 0);
  EXPECT_EQ(Out[5 * 4 + 3], 0);
  EXPECT_EQ(TBytes(Out.begin() + 8 * 4, Out.begin() + 9 * 4), TBytes({255, 255, 255, 255}));
  EXPECT_EQ(TBytes(Out.begin(), Out.begin() + 4), TBytes({0, 0, 255, 255}));
}

// Pixels 0 and 15 are the farthest pair; the encoder takes them as endpoints, c0 the larger.
TEST(DXT1Test, EndpointsAreTheFarthestPair) {
  TBytes Pixels = Repeat({100, 100, 100, 255}, 16);
  // Pixel 0 becomes black and pixel 15 white with alpha left at 255; they lie 255 apart, farther
  // than either lies from gray 100.
  for (int32_t B = 0; B < 3; ++B) Pixels[size_t(B)] = 0, Pixels[15 * 4 + size_t(B)] = 255;
  const TBytes Block = EncodeBlock(F::DXT1, Pixels);
  // c0 = 0xFFFF (white) above c1 = 0 (black) keeps four-colour mode, with entries 255, 0, 170, 85.
  EXPECT_EQ(TBytes(Block.begin(), Block.begin() + 4), TBytes({0xFF, 0xFF, 0x00, 0x00}));
  // Index of pixel 0 is 1 (black), of pixel 15 is 0 (white); gray 100 is nearest to 85 (index 3).
  const uint32_t Indices = uint32_t(Block[4] | Block[5] << 8 | Block[6] << 16 | uint32_t(Block[7]) << 24);
  // Bits 0-1 hold pixel 0, bits 30-31 pixel 15 and bits 2-3 pixel 1.
  EXPECT_EQ(Indices & 3, 1u);
  EXPECT_EQ(Indices >> 30, 0u);
  EXPECT_EQ((Indices >> 2) & 3, 3u);
}

TEST(DXT3Test, FourBitAlphaRoundTrips) {
  TBytes Pixels;
  // Alpha K * 17 is the 4-bit value K scaled by 17, so 0..15 spans 0..255 with nothing lost.
  for (int32_t K = 0; K < 16; ++K) Pixels.insert(Pixels.end(), {10, 20, 30, uint8_t(K * 17)});
  const TBytes Block = EncodeBlock(F::DXT3, Pixels);
  // Two pixels per byte, the earlier one in the low nibble: byte 0 is 0x10 for alphas 0 and 1,
  // byte 7 is 0xFE for 14 and 15.
  EXPECT_EQ(TBytes(Block.begin(), Block.begin() + 8), TBytes({0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}));
  const TBytes Out = DecodeBlock(F::DXT3, Block);
  for (int32_t K = 0; K < 16; ++K) EXPECT_EQ(Out[size_t(K) * 4 + 3], K * 17) << K;
}

TEST(DXT5Test, AlphaPaletteOfAFullRange) {
  // a0 = 255, a1 = 0; pixel k takes index k % 8: bits 0-2 = 0, 3-5 = 1, ...
  uint64_t Indices = 0;
  // Sixteen 3-bit indices fill 48 bits, written as six little-endian bytes after the two endpoint
  // bytes.
  for (int32_t K = 0; K < 16; ++K) Indices |= uint64_t(K % 8) << (3 * K);
  TBytes Block = {255, 0};
  for (int32_t I = 0; I < 6; ++I) Block.push_back(uint8_t(Indices >> (8 * I)));
  Block.insert(Block.end(), {0, 0, 0, 0, 0, 0, 0, 0}); // black colour block
  const TBytes Out = DecodeBlock(F::DXT5, Block);
  // With a0 above a1, entries 2 to 7 are ((8 - i) * a0 + (i - 1) * a1) / 7 rounded to nearest:
  // entry 2 is 1530 / 7 = 218.6, giving 219; entry 7 is 255 / 7 = 36.4, giving 36.
  const uint8_t Expected[8] = {255, 0, 219, 182, 146, 109, 73, 36};
  for (int32_t K = 0; K < 16; ++K) EXPECT_EQ(Out[size_t(K) * 4 + 3], Expected[K % 8]) << K;
}

TEST(DXT5Test, SixValueModeEndsWithZeroAnd255) {
  TBytes Block = {10, 200};
  uint64_t Indices = 0;
  for (int32_t K = 0; K < 8; ++K) Indices |= uint64_t(K) << (3 * K);
  for (int32_t I = 0; I < 6; ++I) Block.push_back(uint8_t(Indices >> (8 * I)));
  Block.insert(Block.end(), 8, 0);
  const TBytes Out = DecodeBlock(F::DXT5, Block);
  // a0 = 10 not above a1 = 200 gives six interpolated values, ((6 - i) * 10 + (i - 1) * 200) / 5
  // for entries 2 to 5, e.g. (40 + 200) / 5 = 48, then 0 and 255 for indices 6 and 7.
  const uint8_t Expected[8] = {10, 200, 48, 86, 124, 162, 0, 255};
  for (int32_t K = 0; K < 8; ++K) EXPECT_EQ(Out[size_t(K) * 4 + 3], Expected[K]) << K;
}

TEST(ATI1NTest, ValuesOnThePaletteSurviveExactly) {
  const uint8_t Palette[8] = {255, 0, 219, 182, 146, 109, 73, 36};
  TBytes Gray;
  // 3 and 8 share no factor, so (K * 3) % 8 visits all eight entries, 255 and 0 among them, with
  // one byte per pixel.
  for (int32_t K = 0; K < 16; ++K) Gray.push_back(Palette[(K * 3) % 8]);
  const TBytes Block = EncodeBlock(F::ATI1N, Gray);
  EXPECT_EQ(Block[0], 255);
  EXPECT_EQ(Block[1], 0);
  EXPECT_EQ(DecodeBlock(F::ATI1N, Block), Gray);
}

TEST(ATI2NTest, RedAndGreenBlocksDecodeWithZeroBlueAndFullAlpha) {
  TBytes Pixels;
  // Blue 99 and alpha 7 sit in channels the format does not store; green and red take only 0 and
  // 255, values an endpoint can hold.
  for (int32_t K = 0; K < 16; ++K) Pixels.insert(Pixels.end(), {99, uint8_t(K < 8 ? 0 : 255), uint8_t(K % 2 ? 255 : 0), 7});
  const TBytes Out = DecodeBlock(F::ATI2N, EncodeBlock(F::ATI2N, Pixels));
  for (int32_t K = 0; K < 16; ++K) {
    const TBytes Expected = {0, uint8_t(K < 8 ? 0 : 255), uint8_t(K % 2 ? 255 : 0), 255};
    EXPECT_EQ(TBytes(Out.begin() + K * 4, Out.begin() + K * 4 + 4), Expected) << K;
  }
}

TEST(BTCTest, UniformBlockHasNoHighGroup) {
  const TBytes Block = EncodeBlock(F::BTC, TBytes(16, 77));
  // The block is the low value, the high value, then a 16-bit mask of high pixels; with no pixel
  // above the mean the high value and mask stay 0.
  EXPECT_EQ(Block, TBytes({77, 0, 0, 0}));
  EXPECT_EQ(DecodeBlock(F::BTC, Block), TBytes(16, 77));
}

TEST(BTCTest, PixelsAboveTheMeanFormTheHighGroup) {
  TBytes Gray(16, 10);
  Gray[3] = 200, Gray[15] = 100; // mean (14 * 10 + 300) / 16 = 27
  const TBytes Block = EncodeBlock(F::BTC, Gray);
  // Low group 10, high group (200 + 100) / 2 = 150; bit 3 of byte 2 is pixel 3 and bit 7 of byte 3
  // is pixel 15.
  EXPECT_EQ(Block, TBytes({10, 150, 0x08, 0x80}));
}

TEST(BinaryTest, DecodesToZeroAnd255) {
  TTestImage Image(9, 2, F::Binary);
  // Rows of 9 pixels take two bytes each, pixels from the top bit down: 0xA0 sets pixels 0 and 2,
  // 0x80 pixel 8, and the second row is clear.
  Image.Assign({0xA0, 0x80, 0x00, 0x00});
  ASSERT_TRUE(ConvertImageData(Image.Data, F::Gray8));
  TBytes Expected(18, 0);
  Expected[0] = Expected[2] = Expected[8] = 255;
  EXPECT_EQ(Image.Copy(), Expected);
}

TEST(BinaryTest, GrayAboveTheThresholdSetsTheBit) {
  TTestImage Image(2, 1, F::Gray8);
  Image.Assign({128, 129});
  ASSERT_TRUE(ConvertImageData(Image.Data, F::Binary));
  // Only 129 lies above the threshold, so only the second bit from the top is set, giving 0x40.
  EXPECT_EQ(Image.Copy(), TBytes({0x40}));
}

TEST(BinaryTest, ThresholdOptionIsLimitedToAByte) {
  // BinaryThreshold is shared option state; the saved value goes back right after the conversion
  // so later tests see it unchanged.
  const int32_t Saved = BinaryThreshold;
  TTestImage Image(3, 1, F::Gray8);
  Image.Assign({0, 1, 255});
  BinaryThreshold = -5; // as 0: only values above 0 set their bit
  ASSERT_TRUE(ConvertImageData(Image.Data, F::Binary));
  BinaryThreshold = Saved;
  // With 0 as threshold, 0 stays clear while 1 and 255 set bits 6 and 5: 0x40 | 0x20 = 0x60.
  EXPECT_EQ(Image.Copy(), TBytes({0x60}));
}

TEST(SpecialConversionTest, OddSizeIsStretchedToWholeBlocks) {
  TTestImage Image(5, 5, F::A8R8G8B8);
  // Column 4 of each row is blue (bytes as blue, green, red, alpha), the other columns red.
  for (int32_t I = 0; I < 25; ++I) std::memcpy(Image.Bytes() + I * 4, I % 5 == 4 ? "\xFF\0\0\xFF" : "\0\0\xFF\xFF", 4);
  ASSERT_TRUE(ConvertImageData(Image.Data, F::DXT1));
  EXPECT_EQ(Image.Data.Width, 8);
  EXPECT_EQ(Image.Data.Height, 8);
  // Both sides round 5 up to 8, two blocks each way; four DXT1 blocks of 8 bytes give 32.
  EXPECT_EQ(Image.Data.Size, 32);
  ASSERT_TRUE(ConvertImageData(Image.Data, F::A8R8G8B8));
  EXPECT_EQ(Image.Data.Width, 8);
  EXPECT_EQ(Image.Data.Size, 256);
  // Nearest sampling: destination column 7 comes from source column 4 (blue), column 6 from 3.
  EXPECT_EQ(TBytes(Image.Bytes() + 7 * 4, Image.Bytes() + 8 * 4), TBytes({255, 0, 0, 255}));
  EXPECT_EQ(TBytes(Image.Bytes() + 6 * 4, Image.Bytes() + 7 * 4), TBytes({0, 0, 255, 255}));
}

TEST(SpecialConversionTest, BetweenSpecialFormatsThroughTheirNearestFormats) {
  TTestImage Image(8, 4, F::A8R8G8B8);
  // With rows of 8 pixels, the first 16 pixels fill rows 0 and 1 (black) and the rest rows 2 and 3
  // (white).
  for (int32_t I = 0; I < 32; ++I) std::memcpy(Image.Bytes() + I * 4, I < 16 ? "\0\0\0\xFF" : "\xFF\xFF\xFF\xFF", 4);
  ASSERT_TRUE(ConvertImageData(Image.Data, F::DXT5));
  ASSERT_TRUE(ConvertImageData(Image.Data, F::Binary)); // DXT5 -> A8R8G8B8 -> Gray8 -> Binary
  EXPECT_EQ(Image.Data.Format, F::Binary);
  // One byte holds a whole row of 8, so each row is 0x00 or 0xFF.
  EXPECT_EQ(Image.Copy(), TBytes({0x00, 0x00, 0xFF, 0xFF}));
  ASSERT_TRUE(ConvertImageData(Image.Data, F::BTC));
  ASSERT_TRUE(ConvertImageData(Image.Data, F::Gray8));
  // Repeat with a count of 1 just yields the 32 gray bytes, two black rows then two white ones.
  EXPECT_EQ(Image.Copy(), Repeat({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255,
                                  255, 255, 255, 255, 255, 255, 255, 255, 255}, 1));
}

TEST(SpecialConversionTest, IndexedImageIntoDXT5AndBack) {
  TTestImage Image(4, 4, F::Index8);
  // Opaque pure green is held exactly by 5:6:5, so the DXT5 trip returns it unchanged.
  Image.Data.Palette[1] = Argb(255, 0, 255, 0);
  Image.Assign(TBytes(16, 1));
  ASSERT_TRUE(ConvertImageData(Image.Data, F::DXT5));
  EXPECT_EQ(Image.Data.Palette, nullptr);
  ASSERT_TRUE(ConvertImageData(Image.Data, F::A8R8G8B8));
  EXPECT_EQ(Image.Copy(), Repeat({0, 255, 0, 255}, 16));
}

// A record whose size rule rounds by itself (DXT1 at 5 x 5 takes 32 bytes) is valid; decoding it
// writes only the 25 pixels of the 5 x 5 destination.
TEST(SpecialConversionTest, DecodingWritesOnlyPixelsInsideTheImage) {
  TTestImage Blocks(8, 8, F::DXT1);
  // Each block has equal endpoints 0xFFFF and indices 0, so every pixel decodes to opaque white.
  for (int32_t B = 0; B < 4; ++B) std::memcpy(Blocks.Bytes() + B * 8, "\xFF\xFF\xFF\xFF\0\0\0\0", 8);
  TImageData Odd = Blocks.Data;
  Odd.Width = Odd.Height = 5;
  // 5 x 5 needs two blocks each way, the same 32 bytes as 8 x 8, so the record keeps its Size and
  // passes.
  ASSERT_TRUE(IsImageDataValid(Odd));
  // 100 bytes for the 25 pixels plus 16 guard bytes that must keep 0xEE.
  TBytes Out(25 * 4 + 16, 0xEE);
  DecodeSpecialImage(Odd, Out.data(), F::DXT1);
  EXPECT_EQ(TBytes(Out.begin(), Out.begin() + 100), Repeat({255, 255, 255, 255}, 25));
  EXPECT_EQ(TBytes(Out.begin() + 100, Out.end()), TBytes(16, 0xEE));
}

TEST(SpecialConversionTest, TooSmallBufferIsAnErrorNotAnOverrun) {
  TTestImage Blocks(8, 8, F::DXT1);
  TImageData Short = Blocks.Data;
  // 8 x 8 DXT1 needs four 8-byte blocks, 32 bytes; Size 16 claims half of that, and the decoder
  // must throw EImagingError instead of reading on.
  Short.Size = 16;
  TBytes Out(64 * 4);
  EXPECT_THROW(DecodeSpecialImage(Short, Out.data(), F::DXT1), EImagingError);
}

TEST(SpecialConversionTest, FitToBlockSizeLeavesWholeBlocksAlone) {
  TTestImage Image(8, 4, F::A8R8G8B8);
  // 8 x 4 needs no change for DXT1 or for Binary, so both calls return false.
  EXPECT_FALSE(FitToBlockSize(Image.Data, InfoOf(F::DXT1)));
  EXPECT_FALSE(FitToBlockSize(Image.Data, InfoOf(F::Binary)));
  TTestImage Odd(6, 3, F::A8R8G8B8);
  // 6 x 3 rounds up to 8 x 4 and the call reports the change with true.
  EXPECT_TRUE(FitToBlockSize(Odd.Data, InfoOf(F::BTC)));
  EXPECT_EQ(Odd.Data.Width, 8);
  EXPECT_EQ(Odd.Data.Height, 4);
}

} // namespace

namespace {

struct TSpecialPair {
  TNamedFormat Ordinary, Special;
};

std::vector<TSpecialPair> OrdinaryAndSpecialPairs() {
  const TNamedFormat Specials[] = {{F::DXT1, "DXT1"},   {F::DXT3, "DXT3"},   {F::DXT5, "DXT5"},    {F::BTC, "BTC"},
                                   {F::ATI1N, "ATI1N"}, {F::ATI2N, "ATI2N"}, {F::Binary, "Binary"}};
  std::vector<TSpecialPair> Pairs;
  // Each ordinary format is paired with each of the seven special ones.
  for (const TNamedFormat& Ordinary : OrdinaryFormats())
    for (const TNamedFormat& Special : Specials) Pairs.push_back({Ordinary, Special});
  return Pairs;
}

class SpecialTripTest : public testing::TestWithParam<TSpecialPair> {};

// Every ordinary format goes into every special format and back, from arbitrary pixel bytes
// (NaNs and infinities included for the float formats): valid images of the fitted size.
TEST_P(SpecialTripTest, IntoTheSpecialFormatAndBack) {
  const F Ordinary = GetParam().Ordinary.Format, Special = GetParam().Special.Format;
  TTestImage Image(7, 5, Ordinary);
  uint32_t State = 99;
  // A linear congruential generator seeded with 99 fills every byte, so float pixels can hold any
  // bit pattern.
  for (int32_t I = 0; I < Image.Data.Size; ++I) Image.Bytes()[I] = uint8_t((State = State * 69069u + 1u) >> 24);
  ASSERT_TRUE(ConvertImageData(Image.Data, Special));
  EXPECT_TRUE(IsImageDataValid(Image.Data));
  // Even an indexed source has no palette once in a special format.
  EXPECT_EQ(Image.Data.Palette, nullptr);
  ASSERT_TRUE(ConvertImageData(Image.Data, Ordinary));
  EXPECT_TRUE(IsImageDataValid(Image.Data));
  EXPECT_EQ(Image.Data.Format, Ordinary);
  // Block formats round 7 x 5 up to 8 x 8 and keep that size on the way back; Binary keeps 7 x 5.
  const bool Blocks = Special != F::Binary;
  EXPECT_EQ(Image.Data.Width, Blocks ? 8 : 7);
  EXPECT_EQ(Image.Data.Height, Blocks ? 8 : 5);
}

INSTANTIATE_TEST_SUITE_P(EveryPair, SpecialTripTest, testing::ValuesIn(OrdinaryAndSpecialPairs()),
                         [](const testing::TestParamInfo<TSpecialPair>& Info) {
                           return std::string(Info.param.Ordinary.Name) + "_via_" + Info.param.Special.Name;
                         });

} // namespace
