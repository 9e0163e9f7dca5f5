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
  // Each test starts from its own copy of the seven-frame walk.gif in the scratch folder.
  void SetUp() override { fs::copy_file(SheetFixture("walk.gif"), Scratch.File("walk.gif")); }
  TCliRun Run(const std::vector<std::string>& Arguments) { return RunCli(Arguments, Scratch.Path()); }
  // Reads a file whole as text; ParseFile below builds on it and names the file when the JSON does
  // not parse.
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

// Aseprite's shapes keep the numbered names Phaser's Aseprite reader looks frames up by; the
// engine formats take names of any format, and use them everywhere they name a frame.
TEST_F(SheetDataCliTest, FrameNamesFollowTheFormatWhereFramesAreFoundByName) {
  struct TCase {
    std::vector<std::string> Options;
    std::string FirstName;
    std::string LastName;
  };
  // Only the shape changes here; both keep the frames named 0 to 6.
  const TCase NumberedCases[] = {{{"--data-format", "json-array"}, "0", "6"}, {{"--data-format", "json-hash"}, "0", "6"}};
  // With no format the engine shapes also use 0 to 6; {frame000} pads the number to three digits,
  // so frame 6 is walk_006.
  const TCase NamedCases[] = {
      {{}, "0", "6"},
      {{"--filename-format", "{title} {frame}.{extension}"}, "walk 0.gif", "walk 6.gif"},
      {{"--filename-format", "{title}_{frame000}"}, "walk_000", "walk_006"},
  };
  for (const TCase& C : NumberedCases) {
    // --force lets each case overwrite the walk.png and walk.json of the one before.
    std::vector<std::string> Arguments = {"sheet", "walk.gif", "--force"};
    Arguments.insert(Arguments.end(), C.Options.begin(), C.Options.end());
    const TCliRun R = Run(Arguments);
    ASSERT_EQ(R.Code, 0) << R.Err;
    const TJson Data = ParseFile("walk.json");
    const TJson& Walk = Data["animations"]["walk"];
    // C.Options[1] is the shape's name, shown if the count is wrong and used below to choose the
    // lookup.
    ASSERT_EQ(Walk.Items.size(), 7u) << C.Options[1];
    EXPECT_EQ(Walk[0].StringValue, C.FirstName);
    EXPECT_EQ(Walk[6].StringValue, C.LastName);
    if (C.Options[1] == "json-hash") {
      // json-hash keys frames by name, so frame 6 is found as the member "6"; its cell starts at y
      // 64 and lasts 80 milliseconds, as in the engine shapes below.
      ASSERT_TRUE(Data["frames"].Has(C.LastName)) << C.LastName;
      EXPECT_EQ(Data["frames"][C.LastName]["frame"]["y"].Int(), 64);
      EXPECT_EQ(Data["frames"][C.LastName]["duration"].Int(), 80);
    } else {
      EXPECT_EQ(Data["frames"][6]["filename"].StringValue, C.LastName);
    }
    EXPECT_EQ(Data["meta"]["frameTags"][0]["name"].StringValue, "walk");
    EXPECT_EQ(Data["meta"]["grid"]["frameCount"].Int(), 7);
  }
  for (const TCase& C : NamedCases) {
    // The shape's name must stay at index 4, where it is swapped for pixi further on.
    std::vector<std::string> Arguments = {"sheet", "walk.gif", "--force", "--data-format", "phaser"};
    Arguments.insert(Arguments.end(), C.Options.begin(), C.Options.end());
    TCliRun R = Run(Arguments);
    ASSERT_EQ(R.Code, 0) << R.Err;
    const TJson Atlas = ParseFile("walk.json");
    const TJson& Frames = Atlas["textures"][0]["frames"];
    ASSERT_EQ(Frames.Items.size(), 7u);
    EXPECT_EQ(Frames[0]["filename"].StringValue, C.FirstName);
    EXPECT_EQ(Frames[6]["filename"].StringValue, C.LastName);
    EXPECT_EQ(Frames[6]["frame"]["y"].Int(), 64);
    // Phaser's animations go to a second file, whose frames point into the atlas by filename under
    // the key walk.
    const TJson Animations = ParseFile("walk.anims.json");
    const TJson& Animation = Animations["anims"][0];
    EXPECT_EQ(Animation["key"].StringValue, "walk");
    ASSERT_EQ(Animation["frames"].Items.size(), 7u);
    EXPECT_EQ(Animation["frames"][6]["frame"].StringValue, C.LastName);
    EXPECT_EQ(Animation["frames"][6]["key"].StringValue, "walk");
    EXPECT_EQ(Animation["frames"][6]["duration"].Int(), 80);

    Arguments[4] = "pixi";
    R = Run(Arguments);
    ASSERT_EQ(R.Code, 0) << R.Err;
    const TJson Sheet = ParseFile("walk.json");
    // Without a format of its own, Pixi's names carry the title (its cache is shared by every file).
    const std::string Last = C.Options.empty() ? "walk-6" : C.LastName;
    ASSERT_TRUE(Sheet["frames"].Has(Last)) << Last;
    EXPECT_EQ(Sheet["frames"][Last]["frame"]["y"].Int(), 64);
    EXPECT_EQ(Sheet["frames"][Last]["duration"].Int(), 80);
    EXPECT_EQ(Sheet["animations"]["walk"][6].StringValue, Last);
    // A single sheet names no other packs.
    EXPECT_FALSE(Sheet["meta"].Has("related_multi_packs"));
  }
}

// --frames plays the frames in the order given, a frame named twice twice; the sheet stores each
// once, so the repeats share its rectangle.
TEST_F(SheetDataCliTest, FramesPlayInTheOrderGiven) {
  for (const char* Shape : {"json-array", "phaser", "pixi"}) {
    // 5,0-2,5 plays five frames, 5, 0, 1, 2, 5, with the range taken inclusively; -c 10 keeps
    // every cell in one row, so x alone tells the cells apart.
    const TCliRun R = Run({"sheet", "walk.gif", "--force", "--frames", "5,0-2,5", "--data-format", Shape, "-c", "10"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    const TJson Data = ParseFile("walk.json");
    std::vector<int> Xs;
    if (std::string(Shape) == "json-array") {
      for (const TJson& F : Data["frames"].Items) Xs.push_back(F["frame"]["x"].Int());
      // The tag runs from 0 to 4, over the five frames played, not the four stored.
      EXPECT_EQ(Data["meta"]["frameTags"][0]["to"].Int(), 4);
    } else if (std::string(Shape) == "phaser") {
      const TJson Animations = ParseFile("walk.anims.json");
      // Phaser's animation holds names only; each is matched to the atlas frame of the same
      // filename to get its x.
      for (const TJson& F : Animations["anims"][0]["frames"].Items)
        for (const TJson& G : Data["textures"][0]["frames"].Items)
          if (G["filename"].StringValue == F["frame"].StringValue) Xs.push_back(G["frame"]["x"].Int());
    } else {
      for (const TJson& Name : Data["animations"]["walk"].Items) Xs.push_back(Data["frames"][Name.StringValue]["frame"]["x"].Int());
    }
    // Cells of 48 pixels in animation order: frames 0, 1, 2, 5.
    EXPECT_EQ(Xs, (std::vector<int>{144, 0, 48, 96, 144})) << Shape;
  }
}

// A sheet split by --max-size: Pixi gets one file per sheet, the first naming the others; Phaser
// one texture per sheet in one atlas.
TEST_F(SheetDataCliTest, EngineFormatsDescribeEverySheet) {
  // --max-size 100 forces more than one sheet: walk-0.png and walk-1.png.
  TCliRun R = Run({"sheet", "walk.gif", "--max-size", "100", "--data-format", "pixi"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_NE(R.Out.find("data: walk.json, walk-1.json"), std::string::npos) << R.Out;
  const TJson First = ParseFile("walk.json");
  const TJson Second = ParseFile("walk-1.json");
  EXPECT_EQ(First["meta"]["image"].StringValue, "walk-0.png");
  EXPECT_EQ(Second["meta"]["image"].StringValue, "walk-1.png");
  ASSERT_EQ(First["meta"]["related_multi_packs"].Items.size(), 1u);
  EXPECT_EQ(First["meta"]["related_multi_packs"][0].StringValue, "walk-1.json");
  // Only the first file holds the animations and lists the others in related_multi_packs.
  EXPECT_FALSE(Second.Has("animations"));
  EXPECT_EQ(First["frames"].Members.size() + Second["frames"].Members.size(), 7u);
  // != acts as exclusive or: every frame the animation names is in exactly one of the two files.
  for (const TJson& Name : First["animations"]["walk"].Items)
    EXPECT_TRUE(First["frames"].Has(Name.StringValue) != Second["frames"].Has(Name.StringValue)) << Name.StringValue;

  // --json prints the results as JSON, where the animation file is listed under moreData.
  R = Run({"sheet", "walk.gif", "--max-size", "100", "--data-format", "phaser", "--force", "--json"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_NE(R.Out.find("\"moreData\": [\"walk.anims.json\"]"), std::string::npos) << R.Out;
  const TJson Atlas = ParseFile("walk.json");
  ASSERT_EQ(Atlas["textures"].Items.size(), 2u);
  EXPECT_EQ(Atlas["textures"][1]["image"].StringValue, "walk-1.png");
  // The atlas keeps one texture per sheet: six frames on the first, the seventh, named 6, on the
  // second.
  EXPECT_EQ(Atlas["textures"][0]["frames"].Items.size(), 6u);
  EXPECT_EQ(Atlas["textures"][1]["frames"].Items.size(), 1u);
  EXPECT_EQ(Atlas["textures"][1]["frames"][0]["filename"].StringValue, "6");
  // walk.gif loops for ever.
  EXPECT_EQ(ParseFile("walk.anims.json")["anims"][0]["repeat"].Int(), -1);
}

// Pixel art and enlarged sheets are drawn without smoothing; the page can show them larger.
TEST_F(SheetDataCliTest, StylesheetKeepsPixelArtSharp) {
  // --html-zoom 3 becomes a zoom style on the page's div.
  TCliRun R = Run({"sheet", "walk.gif", "--data-format", "css", "--html", "--html-zoom", "3"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_NE(Text("walk.css").find("image-rendering: pixelated;"), std::string::npos) << Text("walk.css");
  EXPECT_NE(Text("walk.html").find("<div class=\"walk\" style=\"zoom: 3\"></div>"), std::string::npos)
      << Text("walk.html");
}

// Each format gets its own extension beside the sheet, or the name --data gives it.
TEST_F(SheetDataCliTest, DataFormatChoosesTheFileAndImpliesData) {
  // Start is checked with rfind(Start, 0) == 0, which matches only at the beginning of the file.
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
    // Standard output names the data file, showing that --data-format alone asked for it.
    EXPECT_NE(R.Out.find("(data: " + C.File + ")"), std::string::npos) << R.Out;
    EXPECT_EQ(Text(C.File).rfind(C.Start, 0), 0u) << C.File;
    fs::remove(Scratch.File(C.File));
  }
}

TEST_F(SheetDataCliTest, HtmlPageShowsTheStylesheet) {
  fs::create_directory(Scratch.File("web"));
  // The stylesheet in web/ points to the sheet by a path relative to itself, ../walk.png; the page
  // beside it links walk.css by its bare name.
  const TCliRun R = Run({"sheet", "walk.gif", "--data=web/walk.css", "--data-format", "css", "--html"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_NE(Text("web/walk.css").find("url(\"../walk.png\")"), std::string::npos) << Text("web/walk.css");
  const std::string Page = Text("web/walk.html");
  EXPECT_NE(Page.find("href=\"walk.css\""), std::string::npos) << Page;
  EXPECT_NE(Page.find("<div class=\"walk\"></div>"), std::string::npos) << Page;
  // Kept without --force, like the sheet and the data.
  const std::vector<std::string> Before = Scratch.List();
  // Another sheet name but the same data path: the stylesheet from the first run already exists,
  // so without --force the run fails with 1 and the folder's listing stays as it was.
  EXPECT_EQ(Run({"sheet", "walk.gif", "-o", "other.png", "--data=web/walk.css", "--data-format", "css", "--html"}).Code, 1);
  EXPECT_EQ(Scratch.List(), Before);
}

TEST_F(SheetDataCliTest, UsageErrorsNameTheProblem) {
  struct TCase {
    std::vector<std::string> Options;
    std::string Message;
  };
  // Each case pairs bad options with a part of the message; among them --html-zoom without --html,
  // --html without --data-format css, and names for formats that keep numbers or name no frames.
  const TCase Cases[] = {
      {{"--filename-format", "{title}"}, "needs {frame}"},
      {{"--filename-format", "{frame}{nr}"}, "unknown token {nr}"},
      {{"--filename-format", "{title}_{frame}"}, "--data-format phaser or pixi"},
      {{"--filename-format", "{frame0}", "--data-format", "json-hash"}, "json-hash keeps Aseprite's frame numbers"},
      {{"--filename-format", "f{frame}", "--data-format", "godot"}, "godot data names no frames"},
      {{"--html-zoom", "2"}, "--html-zoom"},
      {{"--data-format", "xml"}, "--data-format"},
      {{"--html"}, "--html"},
      {{"--html", "--data-format", "godot"}, "--data-format css"},
      {{"--engine", "magick", "--data-format", "godot"}, "built-in engine only"},
  };
  // Every case must exit with 2 before writing anything, so the listing taken once before all ten
  // runs must match after them.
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
