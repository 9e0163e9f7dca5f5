// The data options of tessary sheet run as a process: the data format and its file, frame names,
// the page beside the stylesheet, and the usage errors of these options.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"
#include "MiniJson.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

class SheetDataCliTest : public testing::Test {
protected:
  void SetUp() override { fs::copy_file(SheetFixture("walk.gif"), Scratch.File("walk.gif")); }
  TCliRun Run(const std::vector<std::string>& Arguments) { return RunCli(Arguments, Scratch.Path()); }
  std::string Text(const std::string& Name) {
    const std::vector<uint8_t> Bytes = ReadBytes(Scratch.File(Name));
    return std::string(Bytes.begin(), Bytes.end());
  }
  TJson ParseFile(const std::string& Name) {
    TJson Value;
    std::string Error;
    EXPECT_TRUE(ParseJson(Text(Name), Value, Error)) << Name << ": " << Error;
    return Value;
  }
  TScratchFolder Scratch;
};

TEST_F(SheetDataCliTest, FrameNamesFollowTheFormatInBothJsonShapes) {
  struct TCase {
    std::vector<std::string> Options;
    std::string FirstName;
    std::string LastName;
  };
  const TCase Cases[] = {
      {{}, "0", "6"},
      {{"--filename-format", "{title} {frame}.{extension}"}, "walk 0.gif", "walk 6.gif"},
      {{"--filename-format", "{title}_{frame000}"}, "walk_000", "walk_006"},
  };
  for (const TCase& C : Cases) {
    for (const char* Shape : {"json-array", "json-hash"}) {
      std::vector<std::string> Arguments = {"sheet", "walk.gif", "--force", "--data-format", Shape};
      Arguments.insert(Arguments.end(), C.Options.begin(), C.Options.end());
      const TCliRun R = Run(Arguments);
      ASSERT_EQ(R.Code, 0) << R.Err;
      const TJson Data = ParseFile("walk.json");
      const TJson& Walk = Data["animations"]["walk"];
      ASSERT_EQ(Walk.Items.size(), 7u) << Shape;
      EXPECT_EQ(Walk[0].StringValue, C.FirstName) << Shape;
      EXPECT_EQ(Walk[6].StringValue, C.LastName) << Shape;
      if (std::string(Shape) == "json-hash") {
        ASSERT_TRUE(Data["frames"].Has(C.LastName)) << C.LastName;
        EXPECT_EQ(Data["frames"][C.LastName]["frame"]["y"].Int(), 64);
        EXPECT_EQ(Data["frames"][C.LastName]["duration"].Int(), 80);
      } else {
        EXPECT_EQ(Data["frames"][6]["filename"].StringValue, C.LastName);
      }
      EXPECT_EQ(Data["meta"]["frameTags"][0]["name"].StringValue, "walk");
      EXPECT_EQ(Data["meta"]["grid"]["frameCount"].Int(), 7);
    }
  }
}

// Each format gets its own extension beside the sheet, or the name --data gives it.
TEST_F(SheetDataCliTest, DataFormatChoosesTheFileAndImpliesData) {
  struct TCase {
    std::vector<std::string> Options;
    std::string File;
    std::string Start; // how the file begins
  };
  const TCase Cases[] = {
      {{"--data-format", "godot"}, "walk.tres", "[gd_resource type=\"SpriteFrames\""},
      {{"--data-format", "css"}, "walk.css", "/* Plays the sprite sheet"},
      {{"--data-format=json-hash"}, "walk.json", "{\n  \"frames\": {"},
      {{"--data=anim.tres", "--data-format", "godot"}, "anim.tres", "[gd_resource"},
  };
  for (const TCase& C : Cases) {
    std::vector<std::string> Arguments = {"sheet", "walk.gif", "--force"};
    Arguments.insert(Arguments.end(), C.Options.begin(), C.Options.end());
    const TCliRun R = Run(Arguments);
    ASSERT_EQ(R.Code, 0) << R.Err;
    EXPECT_NE(R.Out.find("(data: " + C.File + ")"), std::string::npos) << R.Out;
    EXPECT_EQ(Text(C.File).rfind(C.Start, 0), 0u) << C.File;
    fs::remove(Scratch.File(C.File));
  }
}

TEST_F(SheetDataCliTest, HtmlPageShowsTheStylesheet) {
  fs::create_directory(Scratch.File("web"));
  const TCliRun R = Run({"sheet", "walk.gif", "--data=web/walk.css", "--data-format", "css", "--html"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_NE(Text("web/walk.css").find("url(\"../walk.png\")"), std::string::npos) << Text("web/walk.css");
  const std::string Page = Text("web/walk.html");
  EXPECT_NE(Page.find("href=\"walk.css\""), std::string::npos) << Page;
  EXPECT_NE(Page.find("<div class=\"walk\"></div>"), std::string::npos) << Page;
  // Kept without --force, like the sheet and the data.
  const std::vector<std::string> Before = Scratch.List();
  EXPECT_EQ(Run({"sheet", "walk.gif", "-o", "other.png", "--data=web/walk.css", "--data-format", "css", "--html"}).Code, 1);
  EXPECT_EQ(Scratch.List(), Before);
}

TEST_F(SheetDataCliTest, UsageErrorsNameTheProblem) {
  struct TCase {
    std::vector<std::string> Options;
    std::string Message;
  };
  const TCase Cases[] = {
      {{"--filename-format", "{title}"}, "needs {frame}"},
      {{"--filename-format", "{frame}{nr}"}, "unknown token {nr}"},
      {{"--data-format", "xml"}, "--data-format"},
      {{"--html"}, "--html"},
      {{"--html", "--data-format", "godot"}, "--data-format css"},
      {{"--engine", "magick", "--data-format", "godot"}, "built-in engine only"},
  };
  const std::vector<std::string> Before = Scratch.List();
  for (const TCase& C : Cases) {
    std::vector<std::string> Arguments = {"sheet", "walk.gif"};
    Arguments.insert(Arguments.end(), C.Options.begin(), C.Options.end());
    const TCliRun R = Run(Arguments);
    EXPECT_EQ(R.Code, 2) << C.Message;
    EXPECT_NE(R.Err.find(C.Message), std::string::npos) << R.Err;
  }
  EXPECT_EQ(Scratch.List(), Before);
}

} // namespace
