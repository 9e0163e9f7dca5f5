// tessary atlas run as a process: several animations in one atlas, each named in every data
// format with its own frames, sizes, delays and loop count, and the usage errors of the command.
#include <gtest/gtest.h>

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
