// The progressive row writer: every kind of output (RGBA or palette, one chunk of compression work
// or many, on the caller's thread or on workers, each compression choice) read back by libpng and
// by our reader, pixel for pixel, plus the height fix-up and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "ImagingErrors.h"
#include "PngTestSupport.h"
#include "png/PngPaletteMap.h"

namespace {

// Pixels of the test images, A8R8G8B8 as the core keeps them (bytes B, G, R, A).
struct TBgraImage {
  int32_t Width = 0, Height = 0;
  std::vector<uint8_t> Bytes;
  // Rows are packed with no padding, 4 bytes per pixel, so row Y starts at Y * Width * 4.
  const uint8_t* Row(int32_t Y) const { return Bytes.data() + size_t(Y) * size_t(Width) * 4; }
};

// Colours > 0: that many colours, some half or fully transparent, in runs and noise (a sprite
// sheet's kind of content). AllDifferent: every pixel its own colour, alpha included, which no
// palette holds.
constexpr int32_t AllDifferent = 0;

// Both kinds of image come from the same linear congruential sequence seeded with 99, so every
// call with the same arguments gives the same pixels.
TBgraImage MakeImage(int32_t Width, int32_t Height, int32_t Colors) {
  TBgraImage Image{Width, Height, std::vector<uint8_t>(size_t(Width) * size_t(Height) * 4)};
  uint32_t Seed = 99;
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width; ++X) {
      // The unsigned arithmetic wraps modulo 2^32, and the top byte is the best-mixed part used
      // below.
      Seed = Seed * 1664525u + 1013904223u;
      uint8_t* P = Image.Bytes.data() + (size_t(Y) * size_t(Width) + size_t(X)) * 4;
      if (Colors == AllDifferent) {
        // The whole 32-bit state, copied in host byte order, becomes the pixel, so alpha varies
        // too.
        std::memcpy(P, &Seed, 4);
        continue;
      }
      const uint32_t Count = uint32_t(Colors);
      // Where (X/7 + Y/5) % 3 is 0 the index is random noise; elsewhere it is constant over 16 x
      // 16 blocks, which gives the flat runs.
      const uint32_t Index = (X / 7 + Y / 5) % 3 == 0 ? (Seed >> 24) % Count : uint32_t(X / 16 + Y / 16) % Count;
      // Each channel is derived from the index. For example, index 4 gives B 24, G 235 and R 124
      // (byte order B, G, R), with alpha 128.
      P[0] = uint8_t(Index * 6);
      P[1] = uint8_t(255 - Index * 5);
      P[2] = uint8_t(Index * 31);
      P[3] = Index < 3 ? 0 : Index < 6 ? 128 : 255;
      // Indexes 0 and 2 both end as all-zero bytes, so ColorsOf can find one colour fewer than
      // Colors.
      if (P[3] == 0) P[0] = P[1] = P[2] = 0;
      if (Index == 1) P[0] = 9; // transparent, yet not black: kept exactly as it is
    }
  return Image;
}

// Reads each pixel's 4 bytes as one uint32_t in host order. The result is every colour in the
// image once, sorted ascending, which is the palette the tests hand the writer.
std::vector<uint32_t> ColorsOf(const TBgraImage& Image) {
  std::vector<uint32_t> Colors(Image.Bytes.size() / 4);
  std::memcpy(Colors.data(), Image.Bytes.data(), Image.Bytes.size());
  std::sort(Colors.begin(), Colors.end());
  Colors.erase(std::unique(Colors.begin(), Colors.end()), Colors.end());
  return Colors;
}

// Reorders the first Rows rows from B, G, R, A bytes into R, G, B, A samples, the same mapping
// CanonicalFromImage uses for A8R8G8B8.
TCanonicalImage Expected(const TBgraImage& Image, int32_t Rows) {
  TCanonicalImage Out;
  Out.Width = Image.Width;
  Out.Height = Rows;
  for (size_t I = 0; I < size_t(Image.Width) * size_t(Rows); ++I) {
    const uint8_t* P = Image.Bytes.data() + I * 4;
    Out.Pixels.push_back({P[2], P[1], P[0], P[3]});
  }
  return Out;
}

TBytes StreamBytes(TMemoryStream& Stream) { return TBytes(Stream.Memory(), Stream.Memory() + Stream.Size()); }

struct TRowWriterCase {
  const char* Name;
  int32_t Width, Height;
  int32_t Colors;
  bool Indexed;
  TPngCompression Compression;
  int32_t Threads;
  // When RowsWritten is less than Height, the test expects readers to see RowsWritten rows.
  int32_t RowsWritten; // fewer than Height: the header is fixed up
};

// Makes gtest print the case name instead of the struct's raw bytes.
void PrintTo(const TRowWriterCase& C, std::ostream* Out) { *Out << C.Name; }

class PngRowWriterCases : public testing::TestWithParam<TRowWriterCase> {};

TEST_P(PngRowWriterCases, LibpngAndOurReaderGetTheWrittenPixels) {
  const TRowWriterCase& C = GetParam();
  const TBgraImage Image = MakeImage(C.Width, C.Height, C.Colors);
  TPngRowWriterOptions Options;
  Options.Compression = C.Compression;
  Options.Threads = C.Threads;
  // 256 KiB is the chunk size that the chunk counts in the comment above the cases are worked out
  // for.
  Options.CompressionChunkSize = 256 * 1024;
  if (C.Indexed) Options.Palette = ColorsOf(Image);
  TMemoryStream Stream;
  TPngRowWriter Writer(Stream, C.Width, C.Height, Options);
  EXPECT_EQ(Writer.IsIndexed(), C.Indexed);
  for (int32_t Y = 0; Y < C.RowsWritten; ++Y) Writer.WriteRow(Image.Row(Y));
  Writer.Finish();
  // The test writes only RowsWritten rows, then checks the header, the chunk order and the pixels
  // read back by both libpng and the core's reader.
  const TBytes File = StreamBytes(Stream);

  const std::vector<TChunk> Chunks = ListChunks(File);
  ASSERT_FALSE(Chunks.empty());
  // The first chunk is IHDR; byte 9 of its data is the colour type and byte 8 the bit depth.
  EXPECT_EQ(Chunks.front().Data[9], C.Indexed ? 3 : 6); // the colour type
  // Palettes of up to 2, 4 and 16 colours pack 8, 4 and 2 pixels to the byte.
  const size_t PaletteSize = Options.Palette.size();
  // The depth follows the palette's size, not Colors. For example, 9 distinct colours need 4 bits.
  const int BitDepth = !C.Indexed ? 8 : PaletteSize <= 2 ? 1 : PaletteSize <= 4 ? 2 : PaletteSize <= 16 ? 4 : 8;
  EXPECT_EQ(Chunks.front().Data[8], BitDepth);
  EXPECT_EQ(Chunks.back().Type, "IEND");
  const TCanonicalImage Want = Expected(Image, C.RowsWritten);
  TCanonicalImage ByLibpng;
  std::string Error;
  ASSERT_TRUE(DecodeWithLibpng(File, ByLibpng, Error)) << Error;
  // The header announced C.Height, so libpng seeing RowsWritten rows shows that Finish rewrote the
  // height.
  EXPECT_EQ(ByLibpng.Height, C.RowsWritten);
  EXPECT_TRUE(ByLibpng.Pixels == Want.Pixels);
  TFrames Loaded;
  ASSERT_TRUE(LoadPngBytes(File, Loaded));
  EXPECT_TRUE(CanonicalFromImage(Loaded[0]).Pixels == Want.Pixels);
}

constexpr TPngCompression Fast = TPngCompression::Fast, Default = TPngCompression::Default,
                          Best = TPngCompression::Best;

// 37 indexes give more than 16 colours, so Few palettes are 8-bit.
constexpr int32_t Few = 37;

// In chunks of 256 KiB of compression work, 300 x 300 RGBA rows make 1.4 chunks, 700 x 400 about
// 4.3; palette rows of 1200 x 400 about 1.8. Packed widths leave part of a byte over.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PngRowWriterCases,
    testing::Values(TRowWriterCase{"OnePixel", 1, 1, Few, false, Default, 0, 1},
                    TRowWriterCase{"SmallRgba", 37, 11, AllDifferent, false, Default, 0, 11},
                    TRowWriterCase{"SmallPalette", 37, 11, Few, true, Default, 0, 11},
                    TRowWriterCase{"FewColoursAsRgba", 64, 64, Few, false, Default, 0, 64},
                    TRowWriterCase{"ChunkedRgbaOnTwoWorkers", 700, 400, AllDifferent, false, Default, 2, 400},
                    TRowWriterCase{"ChunkedRgbaOnTheCallersThread", 700, 400, AllDifferent, false, Default, 1, 400},
                    TRowWriterCase{"ChunkedRgbaOnFourWorkers", 300, 300, Few, false, Default, 4, 300},
                    // Flat runs shrink below a quarter: compressed again at the denser level.
                    TRowWriterCase{"ChunkedFewColourRgba", 700, 400, Few, false, Default, 2, 400},
                    TRowWriterCase{"ChunkedPalette", 1200, 400, Few, true, Default, 2, 400},
                    TRowWriterCase{"FastRgba", 700, 400, AllDifferent, false, Fast, 2, 400},
                    TRowWriterCase{"FastPalette", 1200, 400, Few, true, Fast, 0, 400},
                    TRowWriterCase{"FastSmall", 40, 30, Few, false, Fast, 0, 30},
                    TRowWriterCase{"BestRgba", 300, 300, AllDifferent, false, Best, 2, 300},
                    TRowWriterCase{"BestPalette", 1200, 400, Few, true, Best, 2, 400},
                    TRowWriterCase{"ShortRgba", 700, 400, AllDifferent, false, Default, 2, 123},
                    TRowWriterCase{"ShortPalette", 90, 50, Few, true, Default, 0, 7},
                    TRowWriterCase{"OneBitPalette", 37, 11, 2, true, Default, 0, 11},
                    TRowWriterCase{"TwoBitPalette", 37, 11, 3, true, Default, 0, 11},
                    TRowWriterCase{"FourBitPalette", 37, 11, 16, true, Default, 0, 11},
                    TRowWriterCase{"ChunkedFourBitPalette", 2401, 900, 9, true, Default, 2, 900},
                    TRowWriterCase{"FastFourBitPalette", 301, 20, 16, true, Fast, 0, 20},
                    TRowWriterCase{"OneColourPalette", 9, 3, 1, true, Default, 0, 3}));

// Chunks of a megabyte and more: noise (deflated once) above flat runs (deflated again at a denser
// level), in one stream, read back exactly.
TEST(PngRowWriter, LargeChunksOfNoiseAndOfFlatRunsReadBack) {
  // At 1000 x 4 bytes per row, the half-way byte split falls exactly at row 350: noise above, flat
  // runs below.
  const TBgraImage Noise = MakeImage(1000, 700, AllDifferent), Flat = MakeImage(1000, 700, Few);
  TBgraImage Image = Noise;
  std::copy(Flat.Bytes.begin() + ptrdiff_t(Flat.Bytes.size() / 2), Flat.Bytes.end(),
            Image.Bytes.begin() + ptrdiff_t(Image.Bytes.size() / 2));
  TPngRowWriterOptions Options;
  Options.Threads = 2;
  // The 2.8 MB of pixels make about 2.3 chunks of 1200 KiB, so noise and flat runs land in
  // different chunks.
  Options.CompressionChunkSize = 1200 * 1024;
  TMemoryStream Stream;
  TPngRowWriter Writer(Stream, Image.Width, Image.Height, Options);
  for (int32_t Y = 0; Y < Image.Height; ++Y) Writer.WriteRow(Image.Row(Y));
  Writer.Finish();
  TCanonicalImage ByLibpng;
  std::string Error;
  ASSERT_TRUE(DecodeWithLibpng(StreamBytes(Stream), ByLibpng, Error)) << Error;
  EXPECT_TRUE(ByLibpng.Pixels == Expected(Image, Image.Height).Pixels);
}

// The filter type byte of each row of an RGBA PNG.
std::vector<uint8_t> RowFilterTypes(const TBytes& File, int32_t Width, int32_t Height) {
  // Inflates the concatenated IDAT data into a buffer of exactly Height rows of Width * 4 + 1
  // bytes: one filter byte, then 8-bit RGBA, with no interlacing. If the data does not fit,
  // uncompress does not return Z_OK and the expectation fails.
  TBytes Stream;
  for (const TChunk& Chunk : ListChunks(File))
    if (Chunk.Type == "IDAT") Stream.insert(Stream.end(), Chunk.Data.begin(), Chunk.Data.end());
  const size_t RowSize = size_t(Width) * 4 + 1;
  TBytes Rows(RowSize * size_t(Height));
  uLongf Length = uLongf(Rows.size());
  EXPECT_EQ(uncompress(Rows.data(), &Length, Stream.data(), uLong(Stream.size())), Z_OK);
  std::vector<uint8_t> Types;
  for (int32_t Y = 0; Y < Height; ++Y) Types.push_back(Rows[size_t(Y) * RowSize]);
  return Types;
}

// Smooth gradients above the same gradients dithered onto a few levels, as GIF frames of photos
// are: the smooth rows compress best filtered, the dithered ones, whose patterns deflate matches
// exactly, unfiltered; every compression choice, over chunks on two workers, reads back exactly.
TEST(PngRowWriter, DitheredRowsGoUnfilteredAndSmoothRowsFiltered) {
  constexpr int32_t Width = 700, Height = 800;
  // A 4 x 4 ordered-dither threshold matrix holding 0 to 15.
  constexpr uint8_t Bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  TBgraImage Image{Width, Height, std::vector<uint8_t>(size_t(Width) * Height * 4)};
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width; ++X) {
      // R runs along X, G down each 400-row band, and B along the diagonal. P[2 - C] stores them
      // in B, G, R byte order.
      const int32_t Levels[3] = {X * 255 / Width, Y % 400 * 255 / 400, (X + Y % 400) * 255 / (Width + 400)};
      uint8_t* P = Image.Bytes.data() + (size_t(Y) * Width + size_t(X)) * 4;
      for (int32_t C = 0; C < 3; ++C)
        P[2 - C] = Y < Height / 2 ? uint8_t(Levels[C])
                                  : uint8_t(std::min(255, (Levels[C] * 16 + Bayer[Y % 4][X % 4] * 51 + 408) / 816 * 51));
      P[3] = 255;
    }
  for (const TPngCompression Compression : {TPngCompression::Fast, TPngCompression::Default, TPngCompression::Best}) {
    TPngRowWriterOptions Options;
    Options.Compression = Compression;
    Options.Threads = 2;
    Options.CompressionChunkSize = 256 * 1024;
    TMemoryStream Stream;
    TPngRowWriter Writer(Stream, Width, Height, Options);
    for (int32_t Y = 0; Y < Height; ++Y) Writer.WriteRow(Image.Row(Y));
    Writer.Finish();
    const TBytes File = StreamBytes(Stream);
    TCanonicalImage ByLibpng;
    std::string Error;
    ASSERT_TRUE(DecodeWithLibpng(File, ByLibpng, Error)) << Error;
    EXPECT_TRUE(ByLibpng.Pixels == Expected(Image, Height).Pixels);
    const std::vector<uint8_t> Types = RowFilterTypes(File, Width, Height);
    // Among the first 100 smooth rows, at least one is filtered; all of the last 300 dithered rows
    // must be filter type 0.
    EXPECT_TRUE(std::any_of(Types.begin(), Types.begin() + 100, [](uint8_t T) { return T != 0; }));
    EXPECT_TRUE(std::all_of(Types.end() - 300, Types.end(), [](uint8_t T) { return T == 0; }));
  }
}

// Rows of indexes give the same file as the rows of colours they stand for.
TEST(PngRowWriter, IndexRowsWriteWhatTheirColoursWould) {
  // 3 colours give a packed bit depth and 37 give 8 bits, so both index paths are compared.
  for (const int32_t Colors : {3, 37}) {
    const TBgraImage Image = MakeImage(45, 13, Colors);
    TPngRowWriterOptions Options;
    Options.Palette = ColorsOf(Image);
    // The map is built from the same palette the writers get, so its indexes refer to the same
    // entries.
    const ImagingNetworkGraphics::TPngPaletteMap Map(Options.Palette);
    TMemoryStream ByColours, ByIndexes;
    TPngRowWriter ColourWriter(ByColours, Image.Width, Image.Height, Options);
    TPngRowWriter IndexWriter(ByIndexes, Image.Width, Image.Height, Options);
    std::vector<uint8_t> Indexes(size_t(Image.Width));
    for (int32_t Y = 0; Y < Image.Height; ++Y) {
      ColourWriter.WriteRow(Image.Row(Y));
      ASSERT_TRUE(Map.MapRow(Image.Row(Y), Image.Width, Indexes.data()));
      IndexWriter.WriteIndexRow(Indexes.data());
    }
    ColourWriter.Finish();
    IndexWriter.Finish();
    // Byte-for-byte equality means an index row goes through exactly the same packing and
    // compression as its colours.
    EXPECT_EQ(StreamBytes(ByColours), StreamBytes(ByIndexes)) << Colors << " colours";
  }
}

TEST(PngRowWriter, IndexRowsAreRefusedPastThePaletteOrForRgba) {
  TPngRowWriterOptions Options;
  Options.Palette = {0u, 0xFF112233u, 0xFF445566u};
  TMemoryStream Stream;
  TPngRowWriter Writer(Stream, 2, 2, Options);
  // Index 1 is valid; index 3 is one past a 3-entry palette, so the error names row 0.
  const uint8_t PastTheEnd[2] = {1, 3};
  try {
    Writer.WriteIndexRow(PastTheEnd);
    FAIL() << "an index past the palette was taken";
  } catch (const EImagingError& E) {
    EXPECT_NE(E.Message().find("index 3 in row 0 is past the PNG's 3 colours"), std::string::npos) << E.Message();
  }
  TMemoryStream RgbaStream;
  // Without a palette the writer is RGBA, and index rows are refused outright.
  TPngRowWriter RgbaWriter(RgbaStream, 2, 2);
  const uint8_t Zeros[2] = {0, 0};
  EXPECT_THROW(RgbaWriter.WriteIndexRow(Zeros), EImagingError);
}

TEST(PngRowWriter, PaletteHasOpaqueEntriesLastAndTransparencyOnlyUpToTheLastOther) {
  TMemoryStream Stream;
  TPngRowWriterOptions Options;
  // The palette mixes opaque entries with one transparent and one half-transparent entry.
  Options.Palette = {0xFF102030u, 0x00000000u, 0x80FFFFFFu, 0xFF000000u};
  TPngRowWriter Writer(Stream, 1, 1, Options);
  Writer.WriteTransparentRows(1);
  Writer.Finish();
  const std::vector<TChunk> Chunks = ListChunks(StreamBytes(Stream));
  ASSERT_GE(Chunks.size(), 4u);
  EXPECT_EQ(Chunks[1].Type, "PLTE");
  // 12 bytes are 4 entries of 3. tRNS holds only the two non-opaque alphas, 0x00 and then 0x80;
  // the opaque entries sort last and need no alpha.
  EXPECT_EQ(Chunks[1].Data.size(), 12u);
  EXPECT_EQ(Chunks[2].Type, "tRNS");
  EXPECT_EQ(Chunks[2].Data, (TBytes{0x00, 0x80}));

  TMemoryStream Opaque;
  Options.Palette = {0xFF102030u};
  TPngRowWriter OpaqueWriter(Opaque, 1, 1, Options);
  // Bytes B, G, R, A of 0xFF102030, the palette's only colour.
  const uint8_t Pixel[4] = {0x30, 0x20, 0x10, 0xFF};
  OpaqueWriter.WriteRow(Pixel);
  OpaqueWriter.Finish();
  // With every entry opaque, no tRNS chunk is written at all.
  for (const TChunk& Chunk : ListChunks(StreamBytes(Opaque))) EXPECT_NE(Chunk.Type, "tRNS");
}

struct TRefusalCase {
  const char* Name;
  std::vector<uint32_t> Palette;
  // An empty Palette means an RGBA writer.
  int32_t Rows; // rows written into a 2 x 2 image
  uint32_t Pixel;
  const char* Message;
};

void PrintTo(const TRefusalCase& C, std::ostream* Out) { *Out << C.Name; }

class PngRowWriterRefusals : public testing::TestWithParam<TRefusalCase> {};

// Construction, the rows and Finish all sit inside the try, so a refusal is caught whether it
// comes from the palette check, from an extra row or from Finish with no rows.
TEST_P(PngRowWriterRefusals, RaiseAClearError) {
  const TRefusalCase& C = GetParam();
  TMemoryStream Stream;
  try {
    TPngRowWriterOptions Options;
    Options.Palette = C.Palette;
    TPngRowWriter Writer(Stream, 2, 2, Options);
    const uint32_t Row[2] = {C.Pixel, C.Pixel};
    // Both pixels of each row are C.Pixel, read as bytes in host order.
    for (int32_t Y = 0; Y < C.Rows; ++Y) Writer.WriteRow(reinterpret_cast<const uint8_t*>(Row));
    Writer.Finish();
    FAIL() << "nothing was refused";
  } catch (const EImagingError& E) {
    EXPECT_NE(E.Message().find(C.Message), std::string::npos) << E.Message();
  }
}

// Opaque and all distinct; 257 is one more than a palette can hold.
std::vector<uint32_t> ManyColors(uint32_t Count) {
  std::vector<uint32_t> Colors;
  for (uint32_t I = 0; I < Count; ++I) Colors.push_back(0xFF000000u | I);
  return Colors;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PngRowWriterRefusals,
    testing::Values(TRefusalCase{"ColourNotInPalette", {0xFF000000u}, 1, 0xFF0000FFu, "#FF0000FF of pixel 0 in row 0"},
                    TRefusalCase{"PaletteOf257", ManyColors(257), 1, 0xFF000000u, "1 to 256 distinct colours"},
                    TRefusalCase{"RepeatedPaletteEntry", {1, 1}, 1, 1, "1 to 256 distinct colours"},
                    TRefusalCase{"MoreRowsThanAnnounced", {}, 3, 0, "More rows than the 2 announced"},
                    TRefusalCase{"NoRows", {}, 0, 0, "No rows were written"}));

} // namespace
