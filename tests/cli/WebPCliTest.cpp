// WebP through the program: a sheet's cells are the frames libwebp's own animation decoder
// composes, with their delays; info tells the format and loop count; a file cut short is shown as
// far as it goes with a warning naming the frame, which --strict turns into a failure.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"
#include "LibwebpReference.h"
#include "MiniJson.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string WebPFixtures = std::string(TESSARY_SOURCE_DIR) + "/tests/fixtures/webp/";

class WebPCli : public TCliFolderTest {
protected:
  WebPCli() : TCliFolderTest({WebPFixtures + "anim-blend-dispose.webp", WebPFixtures + "still-lossy-alpha.webp", WebPFixtures + "cut-in-frame.webp"}) {}
};

TEST_F(WebPCli, SheetCellsAreTheFramesLibwebpComposes) {
  for (const char* Name : {"anim-blend-dispose", "still-lossy-alpha"}) {
    SCOPED_TRACE(Name);
    TLibwebpAnimation Ref;
    ASSERT_TRUE(DecodeWithLibwebp(ReadBytes(Scratch.File(std::string(Name) + ".webp")), Ref));
    const TCliRun R = Run({"sheet", std::string(Name) + ".webp", "--data"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    const TJson Data = ParseFile(std::string(Name) + ".json");
    const TRgbaImage Sheet = ReadPngWithLibpng(Scratch.File(std::string(Name) + ".png"));
    ASSERT_EQ(Data["frames"].Items.size(), size_t(Ref.Frames));
    for (int32_t I = 0; I < Ref.Frames; ++I) {
      const TJson& Cell = Data["frames"][size_t(I)]["frame"];
      ASSERT_EQ(Cell["w"].Int(), Ref.Width);
      ASSERT_EQ(Cell["h"].Int(), Ref.Height);
      const TRgbaImage Got = Sheet.Crop(Cell["x"].Int(), Cell["y"].Int(), Ref.Width, Ref.Height);
      EXPECT_EQ(CountDifferentPixels(Got, TRgbaImage{Ref.Width, Ref.Height, Ref.Canvases[size_t(I)]}), 0) << "frame " << I;
      // A still stores no delay: the sheet's default.
      if (Ref.Frames > 1) {
        EXPECT_EQ(Data["frames"][size_t(I)]["duration"].Int(), Ref.Delays[size_t(I)]);
      }
    }
  }
}

TEST_F(WebPCli, InfoTellsFormatFramesAndPlays) {
  const TJson Info = Parse(Run({"info", "anim-blend-dispose.webp", "--json"}).Out);
  EXPECT_EQ(Info["format"].StringValue, "WebP");
  EXPECT_EQ(Info["frameCount"].Int(), 6);
  EXPECT_EQ(Info["loopCount"].Int(), 3);
  EXPECT_EQ(Info["width"].Int(), 40);
}

TEST_F(WebPCli, CutShortIsAWarningAndStrictRefuses) {
  const std::string Warning = "frame 3 of cut-in-frame.webp and any after it are missing: the file is cut short";
  TCliRun R = Run({"sheet", "cut-in-frame.webp", "--data"});
  EXPECT_EQ(R.Code, 0) << R.Err;
  EXPECT_NE(R.Err.find("warning: cut-in-frame.webp: " + Warning), std::string::npos) << R.Err;
  EXPECT_EQ(ParseFile("cut-in-frame.json")["frames"].Items.size(), 3u);
  fs::remove(Scratch.File("cut-in-frame.png"));
  R = Run({"sheet", "cut-in-frame.webp", "-o", "strict.png", "--strict"});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find(Warning), std::string::npos) << R.Err;
  EXPECT_FALSE(fs::exists(Scratch.File("strict.png")));
}

} // namespace
