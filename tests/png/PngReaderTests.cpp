// Reader rules the conformance suite does not reach: header checks, the 1-bit formats with
// transparency, damaged and truncated data, chunk order, limits and metadata.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ImagingErrors.h"
#include "ImagingOptions.h"
#include "PngTestSupport.h"

namespace {

// A 4 x 2 grey 8-bit image, unfiltered.
const TBytes GreyRows = {0, 10, 20, 30, 40, 0, 50, 60, 70, 80};

// Only the compression, filter and interlace bytes of IHDR vary; the 4 x 2 grey rows stay the
// same.
TBytes GreyPng(uint8_t Compression = 0, uint8_t Filter = 0, uint8_t Interlace = 0) {
  return TPngBuilder().IHDR(4, 2, 8, 0, Compression, Filter, Interlace).IDAT(GreyRows).IEND().Bytes();
}

// Loads Bytes expecting the framework's load error; returns its message.
std::string LoadError(const TBytes& Bytes) {
  // If the load returns at all, even false, a failure is recorded and "" is returned, so a
  // caller's find on it also fails.
  TFrames Frames;
  try {
    LoadPngBytes(Bytes, Frames);
  } catch (const EImagingError& E) {
    EXPECT_NE(E.Message().find("Error while loading images from memory"), std::string::npos) << E.Message();
    return E.Message();
  }
  ADD_FAILURE() << "loaded without error";
  return {};
}

// Name becomes the test name; Message must appear within the load error.
struct THeaderCase {
  const char* Name;
  uint8_t Compression, Filter, Interlace;
  const char* Message;
};

class PngBadHeader : public testing::TestWithParam<THeaderCase> {};

// Each case sets one unsupported method value, and the error must name it.
TEST_P(PngBadHeader, FailsWithAClearError) {
  const THeaderCase& C = GetParam();
  EXPECT_NE(LoadError(GreyPng(C.Compression, C.Filter, C.Interlace)).find(C.Message), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Methods, PngBadHeader,
                         testing::Values(THeaderCase{"Compression1", 1, 0, 0, "Unknown PNG compression method 1"},
                                         THeaderCase{"Filter1", 0, 1, 0, "Unknown PNG filter method 1"},
                                         THeaderCase{"Interlace2", 0, 0, 2, "Unknown PNG interlace method 2"}),
                         [](const testing::TestParamInfo<THeaderCase>& Info) { return Info.param.Name; });

// Half of the zlib stream is kept, so inflating runs out partway.
TEST(PngReader, TruncatedImageDataGivesTheZlibMessage) {
  const TBytes Stream = ZlibCompress(GreyRows);
  const TBytes Cut(Stream.begin(), Stream.begin() + long(Stream.size() / 2));
  const TBytes File = TPngBuilder().IHDR(4, 2, 8, 0).Chunk("IDAT", Cut).IEND().Bytes();
  EXPECT_NE(LoadError(File).find("zlib: "), std::string::npos);
}

// The last byte of a zlib stream is part of its Adler-32 trailer.
TEST(PngReader, DamagedChecksumOfTheStreamIsReported) {
  TBytes Stream = ZlibCompress(GreyRows);
  Stream.back() ^= 0xFF; // Adler-32
  const TBytes File = TPngBuilder().IHDR(4, 2, 8, 0).Chunk("IDAT", Stream).IEND().Bytes();
  EXPECT_NE(LoadError(File).find("zlib: data error"), std::string::npos);
}

// The first five bytes are filter byte 0 and the four samples of row 0; row 1 is missing entirely.
TEST(PngReader, StreamShorterThanTheRowsFails) {
  const TBytes OneRow(GreyRows.begin(), GreyRows.begin() + 5);
  const TBytes File = TPngBuilder().IHDR(4, 2, 8, 0).IDAT(OneRow).IEND().Bytes();
  EXPECT_NE(LoadError(File).find("ends before the last image row"), std::string::npos);
}

// The file has no IEND. The 8-byte signature plus IHDR's length, type and 13 data bytes put IHDR's
// CRC at offset 8 + 4 + 4 + 13 = 29.
TEST(PngReader, MissingIendAndWrongCrcsStillLoad) {
  TBytes File = TPngBuilder().IHDR(4, 2, 8, 0).IDAT(GreyRows).Bytes();
  File[29] ^= 0x55; // the IHDR CRC
  File.back() ^= 0x55; // the IDAT CRC
  TFrames Frames;
  ASSERT_TRUE(LoadPngBytes(File, Frames));
  // The last sample of row 1 must still be read.
  EXPECT_EQ(CanonicalFromImage(Frames[0]).At(3, 1), (TSample{80, 80, 80, 255}));
}

// Offset 33 is the high byte of IDAT's big-endian length field (29 + 4 bytes of IHDR CRC), so the
// length becomes at least 0x7F000000.
TEST(PngReader, ChunkLongerThanTheFileFails) {
  TBytes File = TPngBuilder().IHDR(4, 2, 8, 0).IDAT(GreyRows).Bytes();
  File[33] = 0x7F; // IDAT length: far beyond the data
  EXPECT_NE(LoadError(File).find("Error when reading IDAT chunk data. File may be corrupted."), std::string::npos);
}

// IHDR needs 13 data bytes and gets 4; pHYs needs 9 and gets 3.
TEST(PngReader, ShortFixedSizeChunksFail) {
  EXPECT_NE(LoadError(TPngBuilder().Chunk("IHDR", {0, 0, 0, 4}).IDAT(GreyRows).Bytes()).find("IHDR chunk is too short"),
            std::string::npos);
  const TBytes ShortPhys = TPngBuilder().IHDR(4, 2, 8, 0).Chunk("pHYs", {0, 0, 1}).IDAT(GreyRows).IEND().Bytes();
  EXPECT_NE(LoadError(ShortPhys).find("pHYs chunk is too short"), std::string::npos);
}

// Nine data bytes meet pHYs's fixed size, so the only fault left is the chunk order; the message
// must name each type.
TEST(PngReader, ChunksThatNeedAHeaderFailBeforeIt) {
  for (const char* Type : {"bKGD", "pHYs", "IDAT"}) {
    TBytes Data(9, 1);
    const TBytes File = TPngBuilder().Chunk(Type, Data).IHDR(4, 2, 8, 0).IDAT(GreyRows).IEND().Bytes();
    EXPECT_NE(LoadError(File).find(std::string(Type) + " chunk comes before the image header"), std::string::npos);
  }
}

// Without an IHDR, the load returns false rather than throwing.
TEST(PngReader, FileWithoutHeaderIsNotAnImage) {
  TFrames Frames;
  EXPECT_FALSE(LoadPngBytes(TPngBuilder().Chunk("tEXt", {'a', 0, 'b'}).IEND().Bytes(), Frames));
}

// 100000 x 100000 is 10^10 pixels, refused from the header alone; a zero width is refused as an
// invalid size, with the size written as "0x5".
TEST(PngReader, SizeBeyondThePixelLimitFailsBeforeDecoding) {
  const TBytes File = TPngBuilder().IHDR(100000, 100000, 8, 6).IDAT(GreyRows).IEND().Bytes();
  EXPECT_NE(LoadError(File).find("exceeds the pixel-count limit"), std::string::npos);
  const TBytes Empty = TPngBuilder().IHDR(0, 5, 8, 0).IDAT({}).IEND().Bytes();
  EXPECT_NE(LoadError(Empty).find("Invalid PNG frame size 0x5"), std::string::npos);
}

// Row 0 has the unknown filter type 7 and stays zero; row 1 (Up) adds those zeros to 1, 2, 3, 4.
// Bits holds one byte per pixel, eight bytes in all.
TEST(PngReader, UnknownRowFilterLeavesTheRowZero) {
  const TBytes Rows = {7, 10, 20, 30, 40, 2, 1, 2, 3, 4}; // row 1 is Up from the zero row 0
  TFrames Frames;
  ASSERT_TRUE(LoadPngBytes(TPngBuilder().IHDR(4, 2, 8, 0).IDAT(Rows).IEND().Bytes(), Frames));
  const auto* Pixels = static_cast<const uint8_t*>(Frames[0].Bits);
  EXPECT_EQ(TBytes(Pixels, Pixels + 8), (TBytes{0, 0, 0, 0, 1, 2, 3, 4}));
}

// For 8 bits, red is 10 + 100 = 110 and blue is 250 + 100 = 350 mod 256 = 94.
TEST(PngReader, IntrapixelDifferencingAddsGreenBack) {
  // Filter method 64 (MNG): red and blue are stored as differences to green, modulo the sample range.
  TFrames Narrow, Wide;
  // Colour type 2 (RGB), compression 0, filter method 64.
  ASSERT_TRUE(LoadPngBytes(TPngBuilder().IHDR(1, 1, 8, 2, 0, 64).IDAT({0, 10, 100, 250}).IEND().Bytes(), Narrow));
  EXPECT_EQ(CanonicalFromImage(Narrow[0]).At(0, 0), (TSample{110, 100, 94, 255}));
  // Filter byte 0, then 16-bit red 0xFF10, green 0x2000, blue 0x0100; adding green gives red
  // 0x11F10 mod 65536 = 0x1F10 and blue 0x2100.
  const TBytes Row16 = {0, 0xFF, 0x10, 0x20, 0x00, 0x01, 0x00};
  ASSERT_TRUE(LoadPngBytes(TPngBuilder().IHDR(1, 1, 16, 2, 0, 64).IDAT(Row16).IEND().Bytes(), Wide));
  EXPECT_EQ(CanonicalFromImage(Wide[0]).At(0, 0), (TSample{0x1F10, 0x2000, 0x2100, 65535}));
}

// 1-bit images: black/white palettes and grey load as Binary, unless a tRNS chunk asks for
// transparency, which Binary cannot hold.
struct TOneBitCase {
  // Palette and Transparency are added as PLTE and tRNS only when they are non-empty.
  const char* Name;
  uint8_t ColorType;
  TBytes Palette;
  TBytes Transparency;
  TImageFormat Format;
  TSample First, Second; // pixels 0 (index/value 0) and 1 (index/value 1)
};

class PngOneBit : public testing::TestWithParam<TOneBitCase> {};

TEST_P(PngOneBit, FormatAndTransparency) {
  const TOneBitCase& C = GetParam();
  TPngBuilder Png;
  Png.IHDR(2, 1, 1, C.ColorType);
  if (!C.Palette.empty())
    Png.Chunk("PLTE", C.Palette);
  if (!C.Transparency.empty())
    Png.Chunk("tRNS", C.Transparency);
  TFrames Frames;
  // The byte 0x40 is 0100 0000 in binary, so pixel 0 gets bit 0 and pixel 1 gets bit 1.
  ASSERT_TRUE(LoadPngBytes(Png.IDAT({0, 0x40}).IEND().Bytes(), Frames)); // pixels 0, 1
  EXPECT_EQ(Frames[0].Format, C.Format);
  const TCanonicalImage Image = CanonicalFromImage(Frames[0]);
  EXPECT_EQ(Image.At(0, 0), C.First) << DescribeSample(Image.At(0, 0));
  EXPECT_EQ(Image.At(1, 0), C.Second) << DescribeSample(Image.At(1, 0));
}

// Index 0 black and index 1 white make the Binary order; WhiteBlack reverses them, which is loaded
// as Index8.
const TBytes BlackWhite = {0, 0, 0, 255, 255, 255};
const TBytes WhiteBlack = {255, 255, 255, 0, 0, 0};

// In GreyWithKeyGetsAlpha, tRNS {0, 1} is the 16-bit grey key 1, so the white pixel becomes
// transparent; {0} in the palette case gives entry 0 alpha 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngOneBit,
    testing::Values(
        TOneBitCase{"GreyIsBinary", 0, {}, {}, TImageFormat::Binary, {0, 0, 0, 255}, {255, 255, 255, 255}},
        TOneBitCase{"BlackWhitePaletteIsBinary", 3, BlackWhite, {}, TImageFormat::Binary, {0, 0, 0, 255},
                    {255, 255, 255, 255}},
        TOneBitCase{"WhiteBlackPaletteIsIndexed", 3, WhiteBlack, {}, TImageFormat::Index8, {255, 255, 255, 255},
                    {0, 0, 0, 255}},
        TOneBitCase{"BlackWhitePaletteWithAlphaIsIndexed", 3, BlackWhite, {0}, TImageFormat::Index8, {0, 0, 0, 0},
                    {255, 255, 255, 255}},
        TOneBitCase{"GreyWithKeyGetsAlpha", 0, {}, {0, 1}, TImageFormat::A8Gray8, {0, 0, 0, 255},
                    {255, 255, 255, 0}}),
    [](const testing::TestParamInfo<TOneBitCase>& Info) { return Info.param.Name; });

// PLTE has two entries and tRNS three alphas; index 200 has no PLTE entry and shows as opaque
// white, while entry 2 still takes the third alpha.
TEST(PngReader, PaletteBeyondPlteIsOpaqueWhite) {
  TPngBuilder Png;
  Png.IHDR(3, 1, 8, 3).Chunk("PLTE", {1, 2, 3, 4, 5, 6}).Chunk("tRNS", {10, 20, 30});
  TFrames Frames;
  ASSERT_TRUE(LoadPngBytes(Png.IDAT({0, 0, 1, 200}).IEND().Bytes(), Frames));
  const TCanonicalImage Image = CanonicalFromImage(Frames[0]);
  EXPECT_EQ(Image.At(0, 0), (TSample{1, 2, 3, 10}));
  EXPECT_EQ(Image.At(1, 0), (TSample{4, 5, 6, 20}));
  EXPECT_EQ(Image.At(2, 0), (TSample{255, 255, 255, 255}));
  EXPECT_EQ(Frames[0].Palette[2].A, 30); // alpha of an entry the PLTE does not have
}

// Each call loads a file with the given pHYs data and reports whether a DPI size was found, along
// with its X and Y.
TEST(PngReader, PhysicalSizeInMetresBecomesMetadata) {
  auto Load = [](const TBytes& Phys) {
    TFrames Frames;
    EXPECT_TRUE(LoadPngBytes(TPngBuilder().IHDR(4, 2, 8, 0).Chunk("pHYs", Phys).IDAT(GreyRows).IEND().Bytes(), Frames));
    float X = 0, Y = 0;
    const bool Has = PngMetadata().GetPhysicalPixelSize(ruDpi, X, Y);
    return std::make_tuple(Has, X, Y);
  };
  // 2835 pixels per metre times 0.0254 metres per inch is about 72.009 DPI.
  const auto [Has, X, Y] = Load({0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}); // 2835 per metre
  EXPECT_TRUE(Has);
  EXPECT_NEAR(X, 72.0, 0.01);
  EXPECT_NEAR(Y, 72.0, 0.01);
  // A zero density says nothing usable; another unit is not a physical size.
  EXPECT_FALSE(std::get<0>(Load({0, 0, 0, 0, 0, 0, 0x0B, 0x13, 1})));
  // The last byte is the unit; 0 here, in place of 1 for metres.
  EXPECT_FALSE(std::get<0>(Load({0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 0})));
}

// Inputs the fuzzer once broke the loader with; each must load or fail with an error.
TEST(PngReader, FuzzerFindingsAreRefusedCleanly) {
  // Every file in the fuzz folder must load, or throw an EImagingError without "Assertion" in its
  // text; any other exception type escapes and fails the test.
  for (const auto& Entry : std::filesystem::directory_iterator(PngFixturePath("fuzz"))) {
    TFrames Frames;
    try {
      LoadPngBytes(ReadBinaryFile(Entry.path().string()), Frames);
    } catch (const EImagingError& E) {
      EXPECT_EQ(E.Message().find("Assertion"), std::string::npos) << Entry.path() << ": " << E.Message();
    }
  }
}

// acTL announces one frame and 0 plays.
TEST(PngReader, JpegFrameInAnAnimationIsRefused) {
  // A JHDR frame is recognised but not decoded; its empty record makes the load fail instead
  // of reaching the composition.
  TPngBuilder Png;
  Png.IHDR(2, 2, 8, 0).Chunk("acTL", {0, 0, 0, 1, 0, 0, 0, 0});
  // fcTL: sequence 0, 1 x 1 at offset 0,0, delay 1/10, dispose 0, blend 0.
  Png.Chunk("fcTL", {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0});
  Png.IDAT({0, 5}).Chunk("JHDR", TBytes(16, 1)).IEND();
  TFrames Frames;
  // The load returns false rather than throwing.
  EXPECT_FALSE(LoadPngBytes(Png.Bytes(), Frames));
}

} // namespace
