// The PNG conformance suite, decoded by our reader and by libpng and compared sample by sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "PngTestSupport.h"

namespace {

std::vector<std::string> SuiteFiles(bool Corrupt) {
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(PngSuitePath())) {
    const std::string Name = Entry.path().filename().string();
    if (Entry.path().extension() == ".png" && (Name[0] == 'x') == Corrupt)
      Names.push_back(Name);
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

std::string TestName(const testing::TestParamInfo<std::string>& Info) {
  return Info.param.substr(0, Info.param.size() - 4);
}

// The colour a keyed pixel takes in a grey or RGB file with a tRNS colour key: the file's bKGD
// colour, scaled like the samples. False when the file has no such key or no bKGD.
bool KeyedBackgroundOf(const TBytes& File, TSample& Background) {
  const auto Chunks = ListChunks(File);
  auto Find = [&](const char* Type) {
    return std::find_if(Chunks.begin(), Chunks.end(), [&](const TChunk& C) { return C.Type == Type; });
  };
  const auto Header = Find("IHDR"), Chunk = Find("bKGD");
  if (Header == Chunks.end() || Chunk == Chunks.end() || Find("tRNS") == Chunks.end())
    return false;
  const uint8_t Depth = Header->Data[8], ColorType = Header->Data[9];
  if (ColorType != 0 && ColorType != 2)
    return false;
  auto Word = [&](size_t K) { return uint16_t((Chunk->Data[2 * K] << 8) | Chunk->Data[2 * K + 1]); };
  if (ColorType == 0) {
    const uint16_t Scale = Depth < 8 ? uint16_t(255 / ((1 << Depth) - 1)) : 1;
    const uint16_t Grey = uint16_t(Word(0) * Scale);
    Background = {Grey, Grey, Grey, 0};
  } else {
    Background = {Word(0), Word(1), Word(2), 0};
  }
  return true;
}

class PngSuiteValid : public testing::TestWithParam<std::string> {};

// Every valid file loads as one image whose samples equal libpng's at the file's own depth.
// One difference is on purpose: a pixel that matches a tRNS colour key becomes transparent in
// the bKGD colour when the file has a bKGD chunk, where libpng keeps the pixel's own colour.
TEST_P(PngSuiteValid, MatchesLibpng) {
  const std::string Path = PngSuitePath(GetParam());
  const TBytes File = ReadBinaryFile(Path);
  TCanonicalImage Expected;
  std::string Error;
  ASSERT_TRUE(DecodeWithLibpng(File, Expected, Error)) << Error;

  TFrames Frames;
  ASSERT_TRUE(LoadImageDataArrayFromFile(Path, Frames.Images));
  ASSERT_EQ(Frames.size(), 1u);
  const TCanonicalImage Actual = CanonicalFromImage(Frames[0]);
  ASSERT_EQ(Actual.Width, Expected.Width);
  ASSERT_EQ(Actual.Height, Expected.Height);
  ASSERT_EQ(Actual.BitDepth, Expected.BitDepth);

  TSample Background;
  const bool KeyedTakeBackground = KeyedBackgroundOf(File, Background);
  for (int32_t Y = 0; Y < Expected.Height; ++Y)
    for (int32_t X = 0; X < Expected.Width; ++X) {
      TSample Want = Expected.At(X, Y);
      if (KeyedTakeBackground && Want.A == 0)
        Want = Background;
      ASSERT_EQ(Actual.At(X, Y), Want) << "pixel " << X << "," << Y << " ours " << DescribeSample(Actual.At(X, Y))
                                       << " expected " << DescribeSample(Want);
    }
}

INSTANTIATE_TEST_SUITE_P(PngSuite, PngSuiteValid, testing::ValuesIn(SuiteFiles(false)), TestName);

class PngSuiteCorrupt : public testing::TestWithParam<std::string> {};

// A damaged signature means no handler recognises the file (false); any other damage is the
// framework's load error. Only a wrong CRC goes unnoticed, since CRCs are not checked: those
// files load like libpng loads them when told to ignore CRCs.
TEST_P(PngSuiteCorrupt, IsRefused) {
  const std::string Path = PngSuitePath(GetParam());
  const TBytes File = ReadBinaryFile(Path);
  static const TBytes Signature = {137, 80, 78, 71, 13, 10, 26, 10};
  const bool SignatureIntact = File.size() >= 8 && std::equal(Signature.begin(), Signature.end(), File.begin());

  TCanonicalImage Expected;
  std::string Error;
  const bool LibpngIgnoringCrc = DecodeWithLibpng(File, Expected, Error, true);
  TFrames Frames;
  if (!SignatureIntact) {
    EXPECT_FALSE(LoadImageDataArrayFromFile(Path, Frames.Images));
  } else if (LibpngIgnoringCrc) {
    ASSERT_TRUE(LoadImageDataArrayFromFile(Path, Frames.Images));
    const TCanonicalImage Actual = CanonicalFromImage(Frames[0]);
    EXPECT_EQ(Actual.Pixels, Expected.Pixels);
  } else {
    try {
      LoadImageDataArrayFromFile(Path, Frames.Images);
      ADD_FAILURE() << "loaded without error";
    } catch (const EImagingError& E) {
      EXPECT_NE(E.Message().find("Error while loading images from file"), std::string::npos) << E.Message();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PngSuite, PngSuiteCorrupt, testing::ValuesIn(SuiteFiles(true)), TestName);

TEST(PngSuiteCorruptSet, OnlyTheCrcFilesLoad) {
  std::vector<std::string> Loadable;
  for (const std::string& Name : SuiteFiles(true)) {
    TCanonicalImage Image;
    std::string Error;
    if (DecodeWithLibpng(ReadBinaryFile(PngSuitePath(Name)), Image, Error, true))
      Loadable.push_back(Name);
  }
  EXPECT_EQ(Loadable, (std::vector<std::string>{"xcsn0g01.png", "xhdn0g08.png"}));
}

} // namespace
