// tessary info answers from the file's structure, without decoding a pixel, what a check of every
// frame answers: on every GIF and PNG fixture whose frames all decode, the two reports are the
// same; a file whose every frame's data is broken still reports its structure, and fails only
// when its frames are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CliTestSupport.h"
#include "MiniJson.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> AnimationFixtures() {
  std::vector<std::string> Files;
  for (const char* Folder : {"tests/fixtures/gif", "tests/fixtures/sheet", "tests/fixtures/png"})
    for (const auto& Entry : fs::recursive_directory_iterator(fs::path(TESSARY_SOURCE_DIR) / Folder)) {
      const std::string Ext = Entry.path().extension().string();
      if (Ext == ".gif" || Ext == ".png") Files.push_back(Entry.path().string());
    }
  std::sort(Files.begin(), Files.end());
  return Files;
}

TEST(InfoStructure, SameReportAsCheckingEveryFrame) {
  TScratchFolder Scratch;
  int32_t Compared = 0;
  for (const std::string& File : AnimationFixtures())
    for (const char* Compose : {"browser", "library"}) {
      SCOPED_TRACE(File + " " + Compose);
      const TCliRun Checked = RunCli({"info", File, "--json", "--compose", Compose, "--check-frames"}, Scratch.Path());
      const TCliRun Structure = RunCli({"info", File, "--json", "--compose", Compose}, Scratch.Path());
      TJson Report;
      std::string Error;
      if (Checked.Code != 0 || !ParseJson(Checked.Out, Report, Error) || !Report["warnings"].Items.empty()) {
        // A broken frame is only found by decoding; the structure is still read alike.
        if (Structure.Code == 0 && Checked.Code == 0) {
          TJson Read;
          ASSERT_TRUE(ParseJson(Structure.Out, Read, Error)) << Error;
          EXPECT_EQ(Read["width"].Int(), Report["width"].Int());
          EXPECT_EQ(Read["loopCount"].Int(), Report["loopCount"].Int());
          EXPECT_GE(Read["frameCount"].Int(), Report["frameCount"].Int());
        }
        continue;
      }
      EXPECT_EQ(Structure.Code, 0) << Structure.Err;
      EXPECT_EQ(Structure.Out, Checked.Out);
      ++Compared;
    }
  EXPECT_GT(Compared, 40);
}

// Every frame's minimum code size set to 12, which no decoder reads.
TEST(InfoStructure, BrokenFrameDataIsFoundOnlyWhenChecked) {
  TScratchFolder Scratch;
  std::vector<uint8_t> Gif = ReadBytes(SheetFixture("walk.gif"));
  const size_t Frames = GifImageOffsets(Gif).size();
  for (size_t Offset : GifImageOffsets(Gif)) Gif[GifCodeSizeOffset(Gif, Offset)] = 12;
  WriteBytes(Scratch.File("broken.gif"), Gif);
  const TCliRun Structure = RunCli({"info", "broken.gif", "--json"}, Scratch.Path());
  EXPECT_EQ(Structure.Code, 0) << Structure.Err;
  TJson Report;
  std::string Error;
  ASSERT_TRUE(ParseJson(Structure.Out, Report, Error)) << Error;
  EXPECT_EQ(Report["frameCount"].Int(), int(Frames));
  EXPECT_TRUE(Report["warnings"].Items.empty());
  for (const std::vector<std::string>& Checking :
       {std::vector<std::string>{"info", "broken.gif", "--check-frames"}, {"info", "broken.gif", "--strict"}}) {
    const TCliRun Checked = RunCli(Checking, Scratch.Path());
    EXPECT_EQ(Checked.Code, 1);
    EXPECT_NE(Checked.Err.find("No frame of the file could be decoded"), std::string::npos) << Checked.Err;
  }
}

} // namespace
