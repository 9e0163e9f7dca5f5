// Writing: every format the handler writes survives a round trip through our reader and is read
// by libpng to the same samples, under every filter choice; plus the file layout rules.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "PngTestSupport.h"

namespace {

// Random pixels (and palette, alpha included) in Format; released by the caller through TFrames.
TImageData RandomImage(TImageFormat Format, int32_t Width, int32_t Height, uint32_t Seed) {
  TImageData Image;
  EXPECT_TRUE(CreateImageData(Width, Height, Format, Image));
  std::mt19937 Random(Seed);
  auto* Bits = static_cast<uint8_t*>(Image.Bits);
  for (int32_t I = 0; I < Image.Size; ++I)
    Bits[I] = uint8_t(Random());
  if (Image.Palette != nullptr)
    for (int32_t I = 0; I < 256; ++I)
      Image.Palette[I].Color = Random();
  return Image;
}

// Restores the handler's options whatever a test changes.
class PngWriterTest : public testing::Test {
protected:
  void SetUp() override {
    TPNGFileFormat& H = PngHandler();
    FPreFilter = H.PreFilter();
    FLevel = H.CompressLevel();
    FStrategy = H.ZLibStrategy();
    PngMetadata().ClearMetaItemsForSaving();
  }
  void TearDown() override {
    TPNGFileFormat& H = PngHandler();
    H.SetPreFilter(FPreFilter);
    H.SetCompressLevel(FLevel);
    H.SetZLibStrategy(FStrategy);
    PngMetadata().ClearMetaItemsForSaving();
  }

private:
  int32_t FPreFilter = 0, FLevel = 0, FStrategy = 0;
};

const TImageFormat WrittenFormats[] = {
    TImageFormat::Index8,       TImageFormat::Gray8,        TImageFormat::A8Gray8,   TImageFormat::Gray16,
    TImageFormat::A16Gray16,    TImageFormat::R8G8B8,       TImageFormat::A8R8G8B8,  TImageFormat::R16G16B16,
    TImageFormat::A16R16G16B16, TImageFormat::B16G16R16,    TImageFormat::A16B16G16R16, TImageFormat::Binary};
// Test names are made before the imaging core starts, so the format table cannot name them yet.
const char* const WrittenFormatNames[] = {"Index8",       "Gray8",     "A8Gray8",      "Gray16",
                                          "A16Gray16",    "R8G8B8",    "A8R8G8B8",     "R16G16B16",
                                          "A16R16G16B16", "B16G16R16", "A16B16G16R16", "Binary"};

class PngRoundTrip : public PngWriterTest, public testing::WithParamInterface<std::tuple<TImageFormat, int32_t>> {};

TEST_P(PngRoundTrip, OurReaderAndLibpngGetTheSamePixels) {
  const auto [Format, PreFilter] = GetParam();
  PngHandler().SetPreFilter(PreFilter);
  TFrames Source;
  Source.Images.push_back(RandomImage(Format, 37, 23, uint32_t(Format) * 7 + uint32_t(PreFilter)));
  const TCanonicalImage Original = CanonicalFromImage(Source[0]);

  const TBytes File = SavePngBytes(Source.Images);
  ASSERT_FALSE(File.empty());
  TCanonicalImage ByLibpng;
  std::string Error;
  ASSERT_TRUE(DecodeWithLibpng(File, ByLibpng, Error)) << Error;
  EXPECT_EQ(ByLibpng.Pixels, Original.Pixels);

  TFrames Loaded;
  ASSERT_TRUE(LoadPngBytes(File, Loaded));
  ASSERT_EQ(Loaded.size(), 1u);
  EXPECT_EQ(CanonicalFromImage(Loaded[0]).Pixels, Original.Pixels);
}

INSTANTIATE_TEST_SUITE_P(FormatsAndFilters, PngRoundTrip,
                         testing::Combine(testing::ValuesIn(WrittenFormats), testing::Range(0, 7)),
                         [](const testing::TestParamInfo<std::tuple<TImageFormat, int32_t>>& Info) {
                           const auto Position = std::find(std::begin(WrittenFormats), std::end(WrittenFormats),
                                                           std::get<0>(Info.param)) - std::begin(WrittenFormats);
                           return std::string(WrittenFormatNames[Position]) + "_PreFilter" +
                                  std::to_string(std::get<1>(Info.param));
                         });

class PngStrategies : public PngWriterTest, public testing::WithParamInterface<std::tuple<int32_t, int32_t>> {};

TEST_P(PngStrategies, EveryLevelAndStrategyReadsBack) {
  const auto [Level, Strategy] = GetParam();
  PngHandler().SetCompressLevel(Level);
  PngHandler().SetZLibStrategy(Strategy);
  TFrames Source;
  Source.Images.push_back(RandomImage(TImageFormat::A8R8G8B8, 64, 16, uint32_t(Level * 3 + Strategy)));
  TCanonicalImage ByLibpng;
  std::string Error;
  ASSERT_TRUE(DecodeWithLibpng(SavePngBytes(Source.Images), ByLibpng, Error)) << Error;
  EXPECT_EQ(ByLibpng.Pixels, CanonicalFromImage(Source[0]).Pixels);
}

INSTANTIATE_TEST_SUITE_P(LevelsAndStrategies, PngStrategies,
                         testing::Combine(testing::Values(0, 1, 9), testing::Values(0, 1, 2)));

// An image whose filtered rows fill more than one chunk of compression work is compressed on
// workers; the file still reads back whole, and its zlib header names the level as zlib would.
TEST_F(PngWriterTest, ImagesOfSeveralCompressionChunksReadBackWhole) {
  struct TCase {
    int32_t Level, Strategy;
    uint8_t HeaderFlags; // FLEVEL and check bits, as zlib writes them
  };
  TFrames Source;
  Source.Images.push_back(RandomImage(TImageFormat::A8R8G8B8, 1100, 1000, 5));
  const TCanonicalImage Original = CanonicalFromImage(Source[0]);
  for (const TCase& C : {TCase{5, 1, 0x5E}, TCase{0, 0, 0x01}, TCase{9, 2, 0x01}}) {
    PngHandler().SetCompressLevel(C.Level);
    PngHandler().SetZLibStrategy(C.Strategy);
    const TBytes File = SavePngBytes(Source.Images);
    TCanonicalImage ByLibpng;
    std::string Error;
    ASSERT_TRUE(DecodeWithLibpng(File, ByLibpng, Error)) << Error;
    EXPECT_TRUE(ByLibpng.Pixels == Original.Pixels) << "level " << C.Level;
    for (const TChunk& Chunk : ListChunks(File))
      if (Chunk.Type == "IDAT") {
        EXPECT_EQ(Chunk.Data[1], C.HeaderFlags) << "level " << C.Level;
        break;
      }
  }
}

// The rows of the file's image data as stored: each starts with its filter-type byte.
std::vector<TBytes> StoredRows(const TBytes& File, size_t* SampleDistance = nullptr) {
  const auto Chunks = ListChunks(File);
  const TBytes& Header = Chunks.at(0).Data;
  const uint32_t Width = BigEndian32(&Header[0]), Height = BigEndian32(&Header[4]);
  const uint32_t Depth = Header[8], ColorType = Header[9];
  const uint32_t Channels[] = {1, 0, 3, 1, 2, 0, 4};
  const size_t RowBytes = (size_t(Width) * Channels[ColorType] * Depth + 7) / 8;
  if (SampleDistance)
    *SampleDistance = std::max<size_t>(1, Channels[ColorType] * Depth / 8);
  TBytes Stream;
  for (const TChunk& C : Chunks)
    if (C.Type == "IDAT")
      Stream.insert(Stream.end(), C.Data.begin(), C.Data.end());
  TBytes Raw((RowBytes + 1) * Height);
  uLongf Size = uLongf(Raw.size());
  EXPECT_EQ(uncompress(Raw.data(), &Size, Stream.data(), uLong(Stream.size())), Z_OK);
  EXPECT_EQ(Size, Raw.size());
  std::vector<TBytes> Rows;
  for (uint32_t Y = 0; Y < Height; ++Y)
    Rows.emplace_back(Raw.begin() + long(Y * (RowBytes + 1)), Raw.begin() + long((Y + 1) * (RowBytes + 1)));
  return Rows;
}

// The filter-type byte of every row, from the file's image data.
std::vector<uint8_t> RowFilters(const TBytes& File) {
  std::vector<uint8_t> Filters;
  for (const TBytes& Row : StoredRows(File))
    Filters.push_back(Row[0]);
  return Filters;
}

// The PNG standard's predictor of filter type 4.
uint8_t PaethPredictor(int A, int B, int C) {
  const int P = A + B - C, PA = std::abs(P - A), PB = std::abs(P - B), PC = std::abs(P - C);
  if (PA <= PB && PA <= PC)
    return uint8_t(A);
  return PB <= PC ? uint8_t(B) : uint8_t(C);
}

// What filter Type predicts for byte I of Row (Prior is the row above, Distance the bytes per
// pixel; bytes left of the row start count as 0).
uint8_t Prediction(uint8_t Type, const TBytes& Row, const TBytes& Prior, size_t I, size_t Distance) {
  const int A = I >= Distance ? Row[I - Distance] : 0, B = Prior[I], C = I >= Distance ? Prior[I - Distance] : 0;
  switch (Type) {
  case 1: return uint8_t(A);
  case 2: return uint8_t(B);
  case 3: return uint8_t((A + B) / 2);
  case 4: return PaethPredictor(A, B, C);
  default: return 0;
  }
}

// Undoes the filters of the stored rows: the raw rows in file order.
std::vector<TBytes> UnfilteredRows(const std::vector<TBytes>& Stored, size_t Distance) {
  std::vector<TBytes> Raw;
  TBytes Prior(Stored.empty() ? 0 : Stored[0].size() - 1, 0);
  for (const TBytes& S : Stored) {
    TBytes Row(S.begin() + 1, S.end());
    for (size_t I = 0; I < Row.size(); ++I)
      Row[I] = uint8_t(Row[I] + Prediction(S[0], Row, Prior, I, Distance));
    Raw.push_back(Row);
    Prior = Row;
  }
  return Raw;
}

// The adaptive rule: filter the row with each type, score each result by the sum of its bytes
// read as signed 8-bit magnitudes, keep the lowest score, the lower type on a tie.
uint8_t AdaptiveChoice(const TBytes& Row, const TBytes& Prior, size_t Distance) {
  uint8_t Best = 0;
  int64_t BestScore = INT64_MAX;
  for (uint8_t Type = 0; Type <= 4; ++Type) {
    int64_t Score = 0;
    for (size_t I = 0; I < Row.size(); ++I)
      Score += std::abs(int(int8_t(uint8_t(Row[I] - Prediction(Type, Row, Prior, I, Distance)))));
    if (Score < BestScore) {
      BestScore = Score;
      Best = Type;
    }
  }
  return Best;
}

// The choices the rule makes for the raw rows of a file.
std::vector<uint8_t> ExpectedAdaptiveChoices(const std::vector<TBytes>& Raw, size_t Distance) {
  std::vector<uint8_t> Choices;
  TBytes Prior(Raw.empty() ? 0 : Raw[0].size(), 0);
  for (const TBytes& Row : Raw) {
    Choices.push_back(AdaptiveChoice(Row, Prior, Distance));
    Prior = Row;
  }
  return Choices;
}

std::vector<std::string> ChunkTypes(const TBytes& File) {
  std::vector<std::string> Types;
  for (const TChunk& C : ListChunks(File))
    Types.push_back(C.Type);
  return Types;
}

TEST_F(PngWriterTest, DefaultOptionsUsePaethForColourAndNoneOtherwise) {
  TFrames Colour, Grey, Binary;
  Colour.Images.push_back(RandomImage(TImageFormat::A8R8G8B8, 9, 5, 1));
  Grey.Images.push_back(RandomImage(TImageFormat::Gray8, 9, 5, 2));
  Binary.Images.push_back(RandomImage(TImageFormat::Binary, 9, 5, 3));
  const TBytes ColourFile = SavePngBytes(Colour.Images);
  EXPECT_EQ(ListChunks(ColourFile)[0].Data, (TBytes{0, 0, 0, 9, 0, 0, 0, 5, 8, 6, 0, 0, 0}));
  EXPECT_EQ(RowFilters(ColourFile), std::vector<uint8_t>(5, 4));
  EXPECT_EQ(RowFilters(SavePngBytes(Grey.Images)), std::vector<uint8_t>(5, 0));
  const TBytes BinaryFile = SavePngBytes(Binary.Images);
  EXPECT_EQ(ListChunks(BinaryFile)[0].Data, (TBytes{0, 0, 0, 9, 0, 0, 0, 5, 1, 0, 0, 0, 0}));
  EXPECT_EQ(RowFilters(BinaryFile), std::vector<uint8_t>(5, 0));
}

TEST_F(PngWriterTest, AdaptiveFilteringIsNotUsedForPalettes) {
  PngHandler().SetPreFilter(6);
  TFrames Indexed, Colour;
  Indexed.Images.push_back(RandomImage(TImageFormat::Index8, 16, 8, 4));
  EXPECT_EQ(RowFilters(SavePngBytes(Indexed.Images)), std::vector<uint8_t>(8, 0));
  // A smooth colour ramp: the adaptive choice must beat "None" on it.
  Colour.Images.push_back(RandomImage(TImageFormat::R8G8B8, 16, 8, 5));
  auto* Bits = static_cast<uint8_t*>(Colour[0].Bits);
  for (int32_t I = 0; I < Colour[0].Size; ++I)
    Bits[I] = uint8_t(I / 3);
  const auto Filters = RowFilters(SavePngBytes(Colour.Images));
  EXPECT_NE(Filters, std::vector<uint8_t>(8, 0));
}

TEST_F(PngWriterTest, PaletteIsAlwaysFullAndTransparencyOnlyWhenNeeded) {
  TFrames Images;
  Images.Images.push_back(RandomImage(TImageFormat::Index8, 4, 4, 6));
  for (int32_t I = 0; I < 256; ++I)
    Images[0].Palette[I].A = 255;
  TBytes File = SavePngBytes(Images.Images);
  EXPECT_EQ(ChunkTypes(File), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
  EXPECT_EQ(ListChunks(File)[1].Data.size(), 768u);
  Images[0].Palette[200].A = 254;
  File = SavePngBytes(Images.Images);
  EXPECT_EQ(ChunkTypes(File), (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
  EXPECT_EQ(ListChunks(File)[2].Data.size(), 256u);
  EXPECT_EQ(ListChunks(File)[2].Data[200], 254);
}

TEST_F(PngWriterTest, RedFirstAndBlueFirstSixteenBitFormatsGiveTheSameFile) {
  TFrames BlueFirst, RedFirst;
  BlueFirst.Images.push_back(RandomImage(TImageFormat::R16G16B16, 7, 3, 7));
  RedFirst.Images.push_back(RandomImage(TImageFormat::B16G16R16, 7, 3, 7));
  // Same colours: exchange the first and third sample of every pixel.
  auto* Words = static_cast<uint16_t*>(RedFirst[0].Bits);
  for (int32_t I = 0; I < 7 * 3; ++I)
    std::swap(Words[3 * I], Words[3 * I + 2]);
  EXPECT_EQ(SavePngBytes(BlueFirst.Images), SavePngBytes(RedFirst.Images));
}

TEST_F(PngWriterTest, ImagesOfDifferentSizesBecomeAnAnimationOnTheLargestCanvas) {
  TFrames Source;
  Source.Images.push_back(RandomImage(TImageFormat::A8R8G8B8, 10, 20, 8));
  Source.Images.push_back(RandomImage(TImageFormat::A8R8G8B8, 30, 5, 9));
  const TBytes File = SavePngBytes(Source.Images);
  EXPECT_EQ(ChunkTypes(File), (std::vector<std::string>{"IHDR", "acTL", "fcTL", "IDAT", "fcTL", "fdAT", "IEND"}));
  const auto Chunks = ListChunks(File);
  EXPECT_EQ(BigEndian32(&Chunks[0].Data[0]), 30u);
  EXPECT_EQ(BigEndian32(&Chunks[0].Data[4]), 20u);
  EXPECT_EQ(Chunks[1].Data, (TBytes{0, 0, 0, 2, 0, 0, 0, 0})); // two frames, loop forever
  // fcTL: sequence, size, offset (0, 0), delay 1/3 s, dispose 0, blend 0.
  EXPECT_EQ(Chunks[2].Data, (TBytes{0, 0, 0, 0, 0, 0, 0, 30, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 0}));
  EXPECT_EQ(Chunks[4].Data, (TBytes{0, 0, 0, 1, 0, 0, 0, 30, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 0}));
  EXPECT_EQ(BigEndian32(&Chunks[5].Data[0]), 2u);

  TFrames Loaded;
  ASSERT_TRUE(LoadPngBytes(File, Loaded));
  ASSERT_EQ(Loaded.size(), 2u);
  const TCanonicalImage First = CanonicalFromImage(Loaded[0]), Second = CanonicalFromImage(Loaded[1]);
  const TCanonicalImage Small = CanonicalFromImage(Source[0]), Wide = CanonicalFromImage(Source[1]);
  for (int32_t Y = 0; Y < 20; ++Y)
    for (int32_t X = 0; X < 30; ++X) {
      const TSample Padded = X < 10 ? Small.At(X, Y) : TSample{};
      ASSERT_EQ(First.At(X, Y), Padded) << X << "," << Y;
      ASSERT_EQ(Second.At(X, Y), Y < 5 ? Wide.At(X, Y) : Padded) << X << "," << Y;
    }
  EXPECT_EQ(MetaValueAsInt(PngMetadata().GetMetaByIdMulti("FrameDelay", 1)), 333);
}

TEST_F(PngWriterTest, SavedDelaysLoopsAndPixelSizeComeBack) {
  TMetadata& Meta = PngMetadata();
  Meta.SetMetaItemForSaving("FrameDelay", int32_t(40), 0);
  Meta.SetMetaItemForSaving("FrameDelay", int32_t(70000), 1); // keeps the low 16 bits: 4464
  Meta.SetMetaItemForSaving("AnimationLoops", int32_t(5));
  Meta.SetPhysicalPixelSize(ruDpm, 2835, 2835, true);
  TFrames Source;
  Source.Images.push_back(RandomImage(TImageFormat::Gray8, 3, 3, 10));
  Source.Images.push_back(RandomImage(TImageFormat::Gray8, 3, 3, 11));
  const TBytes File = SavePngBytes(Source.Images);
  EXPECT_EQ(ChunkTypes(File),
            (std::vector<std::string>{"IHDR", "pHYs", "acTL", "fcTL", "IDAT", "fcTL", "fdAT", "IEND"}));
  EXPECT_EQ(ListChunks(File)[1].Data, (TBytes{0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}));
  TFrames Loaded;
  ASSERT_TRUE(LoadPngBytes(File, Loaded));
  EXPECT_EQ(MetaValueAsInt(Meta.GetMetaByIdMulti("FrameDelay", 0)), 40);
  EXPECT_EQ(MetaValueAsInt(Meta.GetMetaByIdMulti("FrameDelay", 1)), 4464);
  EXPECT_EQ(MetaValueAsInt(Meta.GetMetaById("AnimationLoops")), 5);
  float X = 0, Y = 0;
  ASSERT_TRUE(Meta.GetPhysicalPixelSize(ruDpm, X, Y));
  EXPECT_NEAR(X, 2835, 0.5);
}

TEST_F(PngWriterTest, OutOfRangeOptionsAreCorrectedBeforeSaving) {
  TFrames Source;
  Source.Images.push_back(RandomImage(TImageFormat::R8G8B8, 20, 20, 12));
  PngHandler().SetCompressLevel(5);
  PngHandler().SetPreFilter(5);
  const TBytes Reference = SavePngBytes(Source.Images);
  PngHandler().SetCompressLevel(12);
  PngHandler().SetPreFilter(-3);
  EXPECT_EQ(SavePngBytes(Source.Images), Reference);
  EXPECT_EQ(PngHandler().CompressLevel(), 5);
  EXPECT_EQ(PngHandler().PreFilter(), 5);
}

TEST_F(PngWriterTest, UnknownStrategyIsAZlibError) {
  TFrames Source;
  Source.Images.push_back(RandomImage(TImageFormat::R8G8B8, 4, 4, 13));
  PngHandler().SetZLibStrategy(3);
  try {
    SavePngBytes(Source.Images);
    FAIL() << "saved";
  } catch (const EBaseException& E) {
    EXPECT_NE(E.Message().find("Error while saving images to stream"), std::string::npos) << E.Message();
    EXPECT_NE(E.Message().find("zlib: stream error"), std::string::npos) << E.Message();
  }
}

TEST_F(PngWriterTest, OtherFormatsAreConvertedToAWrittenOne) {
  const std::pair<TImageFormat, TImageFormat> Cases[] = {
      {TImageFormat::X8R8G8B8, TImageFormat::R8G8B8},     {TImageFormat::A4R4G4B4, TImageFormat::A8R8G8B8},
      {TImageFormat::Gray32, TImageFormat::Gray16},       {TImageFormat::A32R32G32B32F, TImageFormat::A16R16G16B16},
      {TImageFormat::R32G32B32F, TImageFormat::R16G16B16}, {TImageFormat::DXT1, TImageFormat::A8R8G8B8}};
  for (const auto& [From, LoadsAs] : Cases) {
    TFrames Source;
    Source.Images.push_back(RandomImage(From, 8, 8, 14));
    const TBytes File = SavePngBytes(Source.Images);
    TFrames Loaded;
    ASSERT_TRUE(LoadPngBytes(File, Loaded)) << ImageFormatName(From);
    EXPECT_EQ(Loaded[0].Format, LoadsAs) << ImageFormatName(From);
  }
}

TEST_F(PngWriterTest, IndexedAnimationFramesShareTheFirstPalette) {
  // An APNG has one PLTE; a later frame with the same colours in another order must still show
  // its own colours.
  TFrames Source;
  Source.Images.push_back(RandomImage(TImageFormat::Index8, 6, 4, 15));
  Source.Images.push_back(RandomImage(TImageFormat::Index8, 6, 4, 16));
  for (int32_t I = 0; I < 256; ++I) {
    Source[0].Palette[I].Color = 0xFF000000u | uint32_t(I * 0x010305);
    Source[1].Palette[255 - I] = Source[0].Palette[I];
  }
  TFrames Loaded;
  ASSERT_TRUE(LoadPngBytes(SavePngBytes(Source.Images), Loaded));
  ASSERT_EQ(Loaded.size(), 2u);
  EXPECT_EQ(CanonicalFromImage(Loaded[1]).Pixels, CanonicalFromImage(Source[1]).Pixels);
}


TEST_F(PngWriterTest, AdaptiveChoiceTakesTheLowestScoreAndTheLowerTypeOnATie) {
  PngHandler().SetPreFilter(6);
  // Rows made so that each type wins once; the scores per type are in the comments.
  const uint8_t Rows[5][8] = {
      // None 448, Sub 56, Up 448, Average 756, Paeth 56: Sub wins the tie with Paeth.
      {200, 200, 200, 200, 200, 200, 200, 200},
      // The same row again: Up and Paeth score 0, Up wins the tie.
      {200, 200, 200, 200, 200, 200, 200, 200},
      // Every byte is the mean of its left and upper neighbours: Average scores 0.
      {100, 150, 175, 187, 193, 196, 198, 199},
      // Small values under large ones: None scores 4, Sub 7.
      {0, 1, 0, 1, 0, 1, 0, 1},
      // The left half repeats the row above, the right half its left neighbour: Paeth 59, Sub 63.
      {0, 1, 0, 1, 200, 201, 200, 201}};
  TFrames Source;
  TImageData Image;
  ASSERT_TRUE(CreateImageData(8, 5, TImageFormat::Gray8, Image));
  Source.Images.push_back(Image);
  std::memcpy(Source[0].Bits, Rows, sizeof Rows);
  const TBytes File = SavePngBytes(Source.Images);
  const std::vector<TBytes> Stored = StoredRows(File);
  const std::vector<TBytes> Raw = UnfilteredRows(Stored, 1);
  for (int Y = 0; Y < 5; ++Y)
    EXPECT_EQ(Raw[size_t(Y)], TBytes(Rows[Y], Rows[Y] + 8)) << "row " << Y;
  EXPECT_EQ(RowFilters(File), (std::vector<uint8_t>{1, 2, 3, 0, 4}));
  EXPECT_EQ(ExpectedAdaptiveChoices(Raw, 1), (std::vector<uint8_t>{1, 2, 3, 0, 4}));
}

// Multi-byte pixels: the distance is the pixel size, and the red/blue exchange and the 16-bit
// byte order of the file must not change the choice (the score is a sum over every byte).
class PngAdaptiveChoice : public PngWriterTest, public testing::WithParamInterface<TImageFormat> {};

TEST_P(PngAdaptiveChoice, EveryRowGetsTheTypeTheRuleChooses) {
  PngHandler().SetPreFilter(6);
  const int32_t Width = 13, Height = 24;
  TFrames Source;
  Source.Images.push_back(RandomImage(GetParam(), Width, Height, 17));
  TImageData& Image = Source[0];
  const size_t RowBytes = Image.Size / Height;
  auto* Bits = static_cast<uint8_t*>(Image.Bits);
  std::mt19937 Random(18);
  // Rows of several kinds, so that different types win: repeats of the row above with a
  // little noise, ramps along the row, small values, the mean of two neighbours, noise.
  for (int32_t Y = 1; Y < Height; ++Y) {
    uint8_t* Row = Bits + size_t(Y) * RowBytes;
    const uint8_t* Above = Row - RowBytes;
    for (size_t I = 0; I < RowBytes; ++I) {
      switch (Y % 5) {
      case 0: Row[I] = uint8_t(Above[I] + Random() % 3); break;
      case 1: Row[I] = uint8_t(I * (Y + 3)); break;
      case 2: Row[I] = uint8_t(Random() % 4); break;
      case 3: Row[I] = uint8_t((Above[I] + (I > 0 ? Row[I - 1] : 0)) / 2 + Random() % 2); break;
      default: break; // keeps the random bytes
      }
    }
  }
  size_t Distance = 0;
  const TBytes File = SavePngBytes(Source.Images);
  const std::vector<TBytes> Stored = StoredRows(File, &Distance);
  ASSERT_EQ(Stored.size(), size_t(Height));
  const std::vector<uint8_t> Expected = ExpectedAdaptiveChoices(UnfilteredRows(Stored, Distance), Distance);
  EXPECT_EQ(RowFilters(File), Expected);
  // The image is only a good test when the rule picks several different types on it.
  EXPECT_GE(std::set<uint8_t>(Expected.begin(), Expected.end()).size(), 3u);
  // And the file still holds the image.
  TCanonicalImage Decoded;
  std::string Error;
  ASSERT_TRUE(DecodeWithLibpng(File, Decoded, Error)) << Error;
  EXPECT_EQ(Decoded.Pixels, CanonicalFromImage(Image).Pixels);
}

const char* const AdaptiveFormatNames[] = {"A8Gray8",   "R8G8B8",    "A8R8G8B8",    "Gray16",
                                           "A16Gray16", "R16G16B16", "A16R16G16B16"};
INSTANTIATE_TEST_SUITE_P(ByteSizedSamples, PngAdaptiveChoice,
                         testing::Values(TImageFormat::A8Gray8, TImageFormat::R8G8B8, TImageFormat::A8R8G8B8,
                                         TImageFormat::Gray16, TImageFormat::A16Gray16, TImageFormat::R16G16B16,
                                         TImageFormat::A16R16G16B16),
                         [](const auto& Info) { return std::string(AdaptiveFormatNames[Info.index]); });

// Walks every chunk of a file: each length fits the file, each CRC is the standard CRC-32 of
// type and data, and IEND is the last chunk and ends the file. Answers the chunks in order.
std::vector<TChunk> CheckedChunks(const TBytes& File) {
  static const uint8_t Signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  EXPECT_TRUE(File.size() >= 8 && std::equal(Signature, Signature + 8, File.begin()));
  std::vector<TChunk> Chunks;
  size_t Pos = 8;
  while (Pos < File.size()) {
    if (File.size() - Pos < 12) {
      ADD_FAILURE() << "a chunk header is cut at byte " << Pos;
      break;
    }
    const uint32_t Length = BigEndian32(&File[Pos]);
    if (File.size() - Pos - 12 < Length) {
      ADD_FAILURE() << "the chunk at byte " << Pos << " is longer than the file";
      break;
    }
    TChunk C;
    C.Type.assign(reinterpret_cast<const char*>(&File[Pos + 4]), 4);
    C.Data.assign(File.begin() + long(Pos + 8), File.begin() + long(Pos + 8 + Length));
    const uint32_t Crc = uint32_t(crc32(0, &File[Pos + 4], uInt(4 + Length)));
    EXPECT_EQ(BigEndian32(&File[Pos + 8 + Length]), Crc) << C.Type << " at byte " << Pos;
    Chunks.push_back(std::move(C));
    Pos += 12 + Length;
  }
  EXPECT_TRUE(!Chunks.empty() && Chunks.back().Type == "IEND");
  return Chunks;
}

struct TApngCase {
  const char* Name;
  TImageFormat Format;
  std::vector<std::pair<int32_t, int32_t>> Sizes;
};

class PngWrittenAnimation : public PngWriterTest, public testing::WithParamInterface<TApngCase> {};

// libpng knows nothing of animation: it must read the default image (the first frame, padded
// to the canvas) and pass over acTL, fcTL and fdAT as unknown ancillary chunks.
TEST_P(PngWrittenAnimation, LibpngReadsTheFirstFrameAndTheChunksAreWellFormed) {
  const TApngCase& Case = GetParam();
  TFrames Source;
  uint32_t Seed = 30;
  int32_t CanvasWidth = 0, CanvasHeight = 0;
  for (const auto& [Width, Height] : Case.Sizes) {
    Source.Images.push_back(RandomImage(Case.Format, Width, Height, Seed++));
    CanvasWidth = std::max(CanvasWidth, Width);
    CanvasHeight = std::max(CanvasHeight, Height);
  }
  const TBytes File = SavePngBytes(Source.Images);

  // Sequence numbers: one counter over fcTL and fdAT in file order, from 0 without gaps.
  const std::vector<TChunk> Chunks = CheckedChunks(File);
  uint32_t NextSequence = 0, FrameControls = 0, DeclaredFrames = 0;
  for (const TChunk& C : Chunks) {
    if (C.Type == "acTL") {
      ASSERT_EQ(C.Data.size(), 8u);
      DeclaredFrames = BigEndian32(&C.Data[0]);
    }
    if (C.Type == "fcTL" || C.Type == "fdAT") {
      ASSERT_GE(C.Data.size(), 4u);
      EXPECT_EQ(BigEndian32(&C.Data[0]), NextSequence) << C.Type;
      ++NextSequence;
      FrameControls += C.Type == "fcTL";
    }
  }
  EXPECT_EQ(DeclaredFrames, Case.Sizes.size());
  EXPECT_EQ(FrameControls, Case.Sizes.size());
  EXPECT_EQ(NextSequence, 2 * Case.Sizes.size() - 1); // frame 0's data is the IDAT

  // The default image: frame 0 in the top-left corner of an all-zero canvas.
  TImageData Padded;
  ASSERT_TRUE(CreateImageData(CanvasWidth, CanvasHeight, Case.Format, Padded));
  if (Padded.Palette != nullptr)
    std::memcpy(Padded.Palette, Source[0].Palette, 256 * sizeof(TColor32Rec));
  ASSERT_TRUE(CopyImageRect(Source[0], 0, 0, Source[0].Width, Source[0].Height, Padded, 0, 0));
  const TCanonicalImage Expected = CanonicalFromImage(Padded);
  ReleaseImageData(Padded);

  TCanonicalImage Decoded;
  std::string Error;
  ASSERT_TRUE(DecodeWithLibpng(File, Decoded, Error)) << Error;
  EXPECT_EQ(Decoded.Width, CanvasWidth);
  EXPECT_EQ(Decoded.Height, CanvasHeight);
  EXPECT_EQ(Decoded.BitDepth, Expected.BitDepth);
  ASSERT_EQ(Decoded.Pixels.size(), Expected.Pixels.size());
  for (size_t I = 0; I < Expected.Pixels.size(); ++I)
    ASSERT_EQ(Decoded.Pixels[I], Expected.Pixels[I])
        << "pixel " << I % size_t(CanvasWidth) << "," << I / size_t(CanvasWidth) << ": libpng "
        << DescribeSample(Decoded.Pixels[I]) << ", expected " << DescribeSample(Expected.Pixels[I]);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PngWrittenAnimation,
    testing::Values(TApngCase{"ArgbFirstFramePadded", TImageFormat::A8R8G8B8, {{10, 20}, {30, 5}, {7, 7}}},
                    TApngCase{"IndexedFourFrames", TImageFormat::Index8, {{6, 4}, {9, 9}, {9, 2}, {1, 1}}},
                    TApngCase{"Gray16SameSizes", TImageFormat::Gray16, {{5, 3}, {5, 3}}},
                    TApngCase{"A16R16G16B16ThreeFrames", TImageFormat::A16R16G16B16, {{4, 8}, {8, 4}, {8, 8}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The writer's settings live in the option registry, so an option stack saves and restores them.
TEST(PngOptions, WriterSettingsAreBoundToTheirOptions) {
  TPNGFileFormat& Handler = PngHandler();
  TOptionStack Stack;
  ASSERT_TRUE(Stack.Push());
  Handler.SetPreFilter(6);
  Handler.SetCompressLevel(9);
  Handler.SetZLibStrategy(2);
  Handler.SetLoadAnimated(false);
  EXPECT_EQ(ReadOption(PngPreFilterOption), 6);
  EXPECT_EQ(ReadOption(PngCompressLevelOption), 9);
  EXPECT_EQ(ReadOption(PngZLibStrategyOption), 2);
  EXPECT_EQ(ReadOption(PngLoadAnimatedOption), 0);
  ASSERT_TRUE(Stack.Pop());
  EXPECT_EQ(Handler.PreFilter(), 5);
  EXPECT_EQ(Handler.ZLibStrategy(), 1);
  EXPECT_TRUE(Handler.LoadAnimated());
  EXPECT_EQ(ReadOption(PngCompressLevelOption), Handler.CompressLevel());
  EXPECT_NE(Handler.CompressLevel(), 9);
}

} // namespace
