// Writing: every format the handler writes survives a round trip through our reader and is read
// by libpng to the same samples, under every filter choice; plus the file layout rules.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <random>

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

// The filter-type byte of every row, from the file's image data.
std::vector<uint8_t> RowFilters(const TBytes& File) {
  const auto Chunks = ListChunks(File);
  const TBytes& Header = Chunks.at(0).Data;
  const uint32_t Width = BigEndian32(&Header[0]), Height = BigEndian32(&Header[4]);
  const uint32_t Depth = Header[8], ColorType = Header[9];
  const uint32_t Channels[] = {1, 0, 3, 1, 2, 0, 4};
  const size_t RowBytes = (size_t(Width) * Channels[ColorType] * Depth + 7) / 8;
  TBytes Stream;
  for (const TChunk& C : Chunks)
    if (C.Type == "IDAT")
      Stream.insert(Stream.end(), C.Data.begin(), C.Data.end());
  TBytes Raw((RowBytes + 1) * Height);
  uLongf Size = uLongf(Raw.size());
  EXPECT_EQ(uncompress(Raw.data(), &Size, Stream.data(), uLong(Stream.size())), Z_OK);
  std::vector<uint8_t> Filters;
  for (uint32_t Y = 0; Y < Height; ++Y)
    Filters.push_back(Raw[Y * (RowBytes + 1)]);
  return Filters;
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

} // namespace
