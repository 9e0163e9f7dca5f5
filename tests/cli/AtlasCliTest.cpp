// tessary atlas run as a process: several animations in one atlas, each named in every data
// format with its own frames, sizes, delays and loop count, and the usage errors of the command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CliTestSupport.h"
#include "MiniJson.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

class AtlasCliTest : public TCliFolderTest {
protected:
  AtlasCliTest() : TCliFolderTest({"walk.gif", "repeat.gif"}) {}
};

// walk.gif: 7 frames of 48 x 32; repeat.gif (named "run" here): 6 frames of 16 x 12.
TEST_F(AtlasCliTest, EveryAnimationIsNamedWithItsOwnFrames) {
  TCliRun R = Run({"atlas", "walk.gif", "run=repeat.gif", "-o", "hero.png", "--data"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  const TJson Data = ParseFile("hero.json");
  const TJson& Tags = Data["meta"]["frameTags"];
  ASSERT_EQ(Tags.Items.size(), 2u);
  EXPECT_EQ(Tags[0]["name"].StringValue, "walk");
  EXPECT_EQ(Tags[0]["from"].Int(), 0);
  EXPECT_EQ(Tags[0]["to"].Int(), 6);
  EXPECT_EQ(Tags[1]["name"].StringValue, "run");
  EXPECT_EQ(Tags[1]["from"].Int(), 7);
  EXPECT_EQ(Tags[1]["to"].Int(), 12);
  ASSERT_EQ(Data["frames"].Items.size(), 13u);
  EXPECT_EQ(Data["frames"][12]["filename"].StringValue, "12");
  EXPECT_EQ(Data["frames"][12]["sourceSize"]["w"].Int(), 16);
  EXPECT_EQ(Data["frames"][0]["sourceSize"]["w"].Int(), 48);
  EXPECT_EQ(Data["animations"]["run"].Items.size(), 6u);

  R = Run({"atlas", "walk.gif", "run=repeat.gif", "-o", "hero.png", "--data-format", "phaser", "--force"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  const TJson Anims = ParseFile("hero.anims.json")["anims"];
  ASSERT_EQ(Anims.Items.size(), 2u);
  EXPECT_EQ(Anims[1]["key"].StringValue, "run");
  EXPECT_EQ(Anims[1]["frames"][0]["key"].StringValue, "hero");
  EXPECT_EQ(Anims[1]["frames"][5]["frame"].StringValue, "run-5");
  EXPECT_EQ(Anims[0]["frames"][6]["frame"].StringValue, "walk-6");

  R = Run({"atlas", "walk.gif", "run=repeat.gif", "-o", "hero.png", "--data-format", "godot", "--force"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  const std::vector<uint8_t> Bytes = ReadBytes(Scratch.File("hero.tres"));
  const std::string Godot(Bytes.begin(), Bytes.end());
  EXPECT_NE(Godot.find("\"name\": &\"walk\""), std::string::npos) << Godot;
  EXPECT_NE(Godot.find("\"name\": &\"run\""), std::string::npos) << Godot;
}

// A grid atlas gives every animation rows of its own: one row of as many cells as the longest
// animation has frames, or a block of rows with fewer columns. Each frame's rectangle in the data
// holds the composed frame (as tessary frames writes it), cut to its own animation's size.
TEST_F(AtlasCliTest, GridGivesEveryAnimationRowsOfItsOwn) {
  ASSERT_EQ(Run({"frames", "walk.gif", "-o", "walk-frames", "-q"}).Code, 0);
  ASSERT_EQ(Run({"frames", "repeat.gif", "-o", "run-frames", "-q"}).Code, 0);
  struct TCase {
    std::vector<std::string> Options;
    int32_t Width, Height; // of the sheet
    int32_t RunLastX, RunLastY;
  };
  const TCase Cases[] = {
      {{}, 7 * 48, 2 * 32, 5 * 48, 32},
      // walk: rows 0 and 1; run: rows 2 and 3, its last frame the second of row 3.
      {{"--columns", "4"}, 4 * 48, 4 * 32, 48, 96},
      {{"--rows", "4"}, 4 * 48, 4 * 32, 48, 96},
      {{"--columns", "4", "--spacing", "2", "--extrude", "1"}, 4 * 50 + 3 * 2, 4 * 34 + 3 * 2, 50 + 2 + 1, 3 * 36 + 1},
  };
  for (const TCase& C : Cases) {
    std::vector<std::string> Arguments{"atlas", "walk.gif", "run=repeat.gif", "-o", "hero.png", "--sheet-type", "grid",
                                       "--data", "--force"};
    Arguments.insert(Arguments.end(), C.Options.begin(), C.Options.end());
    const TCliRun R = Run(Arguments);
    ASSERT_EQ(R.Code, 0) << R.Err;
    const TRgbaImage Sheet = ReadPngWithLibpng(Scratch.File("hero.png"));
    EXPECT_EQ(Sheet.Width, C.Width);
    EXPECT_EQ(Sheet.Height, C.Height);
    const TJson Data = ParseFile("hero.json");
    ASSERT_EQ(Data["frames"].Items.size(), 13u);
    const TJson& RunLast = Data["frames"][12]["frame"];
    EXPECT_EQ(RunLast["x"].Int(), C.RunLastX);
    EXPECT_EQ(RunLast["y"].Int(), C.RunLastY);
    for (size_t I = 0; I < 13; ++I) {
      const bool IsWalk = I < 7;
      const TJson& F = Data["frames"][I];
      const std::string FrameFile = std::string(IsWalk ? "walk-frames/walk_00" : "run-frames/repeat_00") +
                                    std::to_string(IsWalk ? I : I - 7) + ".png";
      const TRgbaImage Composed = ReadPngWithLibpng(Scratch.File(FrameFile));
      EXPECT_EQ(F["frame"]["w"].Int(), Composed.Width);
      EXPECT_EQ(F["frame"]["h"].Int(), Composed.Height);
      // The whole cell: the frame, transparent beyond it (nothing left of a larger animation's).
      TRgbaImage Cell{48, 32, std::vector<uint8_t>(48 * 32 * 4, 0)};
      for (int32_t Y = 0; Y < Composed.Height; ++Y)
        std::copy_n(Composed.At(0, Y), Composed.Width * 4, Cell.Pixels.begin() + Y * 48 * 4);
      EXPECT_EQ(CountDifferentPixels(Sheet.Crop(F["frame"]["x"].Int(), F["frame"]["y"].Int(), 48, 32), Cell), 0)
          << "frame " << I;
    }
  }
}

// Each file is held to the budget its own size sets: a small first file does not make a large
// second one, which its size justifies, look like a small file declaring too much.
TEST_F(AtlasCliTest, EveryFileAnswersForItsOwnFrames) {
  // 10 frames of 1024 x 1024 stored uncompressed: with the small file's 6 frames on its canvas,
  // more than the small file alone could justify.
  WriteSlowGif(Scratch.File("large.gif"), 1024, 1024, 10);
  const TCliRun R = Run({"atlas", "repeat.gif", "large.gif", "-o", "hero.png", "--sheet-type", "grid", "--compression",
                         "fast", "--max-size", "16384"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_TRUE(fs::exists(Scratch.File("hero.png")));
}

TEST_F(AtlasCliTest, UsageErrorsNameTheProblem) {
  struct TCase {
    std::vector<std::string> Arguments;
    int Code;
    std::string Message;
  };
  const TCase Cases[] = {
      {{"atlas", "walk.gif", "repeat.gif"}, 2, "needs -o FILE"},
      {{"atlas", "walk.gif", "walk=repeat.gif", "-o", "a.png"}, 2, "two animations are called \"walk\""},
      {{"atlas", "walk.gif", "repeat.gif", "-o", "repeat.gif", "--force"}, 1, "is the input file itself"},
  };
  const std::vector<std::string> Before = Scratch.List();
  for (const TCase& C : Cases) {
    const TCliRun R = Run(C.Arguments);
    EXPECT_EQ(R.Code, C.Code) << C.Message << ": " << R.Err;
    EXPECT_NE(R.Err.find(C.Message), std::string::npos) << R.Err;
  }
  EXPECT_EQ(Scratch.List(), Before);
}

} // namespace
