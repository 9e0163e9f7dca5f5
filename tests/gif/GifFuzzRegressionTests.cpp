// Inputs the fuzzer found to crash or hang the loader once, kept in fixtures/gif/fuzz/. Each
// must now load or fail with an imaging error, through every load path the fuzzer takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "GifTestSupport.h"
#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "ImagingOperations.h"

namespace {

std::vector<std::string> FuzzFindings() {
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(GifFixturePath("fuzz")))
    Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

class GifFuzzRegression : public testing::TestWithParam<std::string> {};

TEST_P(GifFuzzRegression, LoadsOrFailsCleanly) {
  const TBytes Bytes = ReadBinaryFile(GifFixturePath("fuzz/" + GetParam()));
  for (const bool Animated : {true, false}) {
    TFrames Frames;
    try {
      LoadGifBytes(Bytes, Frames, Animated);
    } catch (const EImagingError&) {
    }
  }
  TMemoryStream Stream;
  Stream.Write(Bytes.data(), int64_t(Bytes.size()));
  Stream.SetPosition(0);
  TFrames Frames;
  try {
    LoadImageDataArrayFromStream(&Stream, Frames.Images);
  } catch (const EImagingError&) {
  }
}

INSTANTIATE_TEST_SUITE_P(Findings, GifFuzzRegression, testing::ValuesIn(FuzzFindings()),
                         [](const testing::TestParamInfo<std::string>& Info) {
                           std::string Name = Info.param.substr(0, Info.param.rfind('.'));
                           for (char& C : Name)
                             if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
                           return Name;
                         });

} // namespace
