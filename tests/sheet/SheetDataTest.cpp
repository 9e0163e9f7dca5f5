// The sheet data writers on descriptions made by hand: frame names, the JSON shapes (Aseprite's,
// Phaser's and Pixi's), the Godot resource and the stylesheet, including trimmed frames and sheets split over several
// images, which the grid layout alone does not produce.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameNameFormat.h"
#include "ImagingErrors.h"
#include "MiniJson.h"
#include "SheetData.h"
#include "SheetDataCss.h"
#include "SheetDataPhaser.h"
#include "SheetDataPixi.h"

namespace {

// Each case must pass CheckFrameNameFormat and then be formatted with the title "walk" and the
// extension "gif". The zeros after "frame" set a minimum digit count, not a fixed one: {frame000}
// with 7 gives "007", but {frame00} with 123 keeps all three digits. Tokens may repeat, and
// literal text around them is kept as it is.
TEST(FrameNameFormatTest, ReplacesEveryToken) {
  struct TCase {
    const char* Format;
    int32_t Frame;
    const char* Name;
  };
  const TCase Cases[] = {
      {"{frame}", 0, "0"},
      {"{frame}", 12, "12"},
      {"{frame000}", 7, "007"},
      {"{frame00}", 123, "123"}, // padding never cuts digits
      {"{frame0}", 4, "4"},
      {"{title} {frame}.{extension}", 3, "walk 3.gif"},
      {"{title}/{frame0000}-{title}", 42, "walk/0042-walk"},
      {"frame_{frame}", 1, "frame_1"},
  };
  for (const TCase& C : Cases) {
    EXPECT_NO_THROW(CheckFrameNameFormat(C.Format)) << C.Format;
    EXPECT_EQ(FormatFrameName(C.Format, "walk", "gif", C.Frame), C.Name) << C.Format;
  }
}

// Every format must make CheckFrameNameFormat throw EImagingError, and the expected text need only
// appear somewhere in the message. A format without {frame}, the empty one included, is refused
// with "needs {frame}". Tokens are matched by exact spelling and case, so {Frame} and {frame0a}
// are unknown tokens.
TEST(FrameNameFormatTest, RefusesFormatsThatCannotNameEveryFrame) {
  struct TCase {
    const char* Format;
    const char* Message; // a part of the error
  };
  const TCase Cases[] = {
      {"{title}", "needs {frame}"},
      {"", "needs {frame}"},
      {"{frame", "without its \"}\""},
      {"{frame}{fram}", "unknown token {fram}"},
      {"{frame0a}", "unknown token {frame0a}"},
      {"{Frame}", "unknown token {Frame}"},
  };
  for (const TCase& C : Cases) {
    try {
      CheckFrameNameFormat(C.Format);
      // ADD_FAILURE rather than FAIL, because FAIL would return from the test and skip the
      // remaining cases.
      ADD_FAILURE() << "accepted " << C.Format;
    } catch (const EImagingError& E) {
      EXPECT_NE(E.Message().find(C.Message), std::string::npos) << E.Message();
    }
  }
}

// Three frames of 10 x 8 on a sheet of 30 x 8, delays 100, 200 and 50 ms, endless.
TSheetDescription ThreeFrames() {
  TSheetDescription D;
  D.Title = "walk";
  D.Extension = "gif";
  D.Images = {{"walk.png", 30, 8}};
  const int32_t Delays[] = {100, 200, 50};
  for (int32_t I = 0; I < 3; ++I) {
    TSheetDataFrame F;
    F.Name = std::to_string(I);
    F.X = I * 10;
    F.Width = F.SourceWidth = 10;
    F.Height = F.SourceHeight = 8;
    F.DurationMs = Delays[I];
    D.Frames.push_back(F);
  }
  // The grid matches the frames: 3 columns of 10 x 8 cells make up the 30 x 8 image listed above.
  D.Grid.CellWidth = 10;
  D.Grid.CellHeight = 8;
  D.Grid.Columns = 3;
  D.Grid.Rows = 1;
  // Plays 0 stands for endless play, which the Godot test reads as loop true and the CSS test as
  // infinite.
  D.Plays = 0;
  return D;
}

// The last frame trimmed to 4 x 3 at (5, 2) of its full frame and moved to a second image.
TSheetDescription TrimmedOnTwoImages() {
  // Built on ThreeFrames, so frames 0 and 1 keep their places on walk.png and only the last frame
  // changes.
  TSheetDescription D = ThreeFrames();
  D.Images.push_back({"walk-1.png", 4, 3});
  TSheetDataFrame& F = D.Frames.back();
  F.Image = 1;
  // The trimmed piece fills the whole 4 x 3 second image, so it sits at (0, 0) there, while its
  // source size stays 10 x 8 from ThreeFrames.
  F.X = F.Y = 0;
  F.Width = 4;
  F.Height = 3;
  F.Trimmed = true;
  // SourceX and SourceY place the 4 x 3 piece inside its full 10 x 8 frame. The writers turn them
  // into spriteSourceSize, the Godot margin and the CSS left and top.
  F.SourceX = 5;
  F.SourceY = 2;
  return D;
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
// returns a value. On a parse failure the parser's error and the whole text are printed, and
// whatever Value holds is returned.
TJson Parse(const std::string& Text) {
  TJson Value;
  std::string Error;
  EXPECT_TRUE(ParseJson(Text, Value, Error)) << Error << "\n" << Text;
  return Value;
}

// Both JSON shapes are made from the same description. The array form carries each frame's name as
// "filename", while the hash form uses the name as the member key and leaves "filename" out. Every
// other field must agree between the two.
TEST(SheetDataJsonTest, ArrayAndHashListTheSameFramesAndAnimations) {
  const TSheetDescription D = TrimmedOnTwoImages();
  const TJson Array = Parse(MakeSheetData(D, TSheetDataFormat::JsonArray));
  const TJson Hash = Parse(MakeSheetData(D, TSheetDataFormat::JsonHash));
  ASSERT_EQ(Array["frames"].Kind, TJson::Array);
  ASSERT_EQ(Hash["frames"].Kind, TJson::Object);
  ASSERT_EQ(Hash["frames"].Members.size(), 3u);
  for (size_t I = 0; I < 3; ++I) {
    const std::string Name = std::to_string(I);
    const TJson& A = Array["frames"][I];
    const TJson& H = Hash["frames"][Name];
    EXPECT_EQ(A["filename"].StringValue, Name);
    EXPECT_FALSE(H.Has("filename"));
    // Looping over pointers runs the same checks on the array entry and the hash entry for each
    // frame.
    for (const TJson* F : {&A, &H}) {
      EXPECT_EQ((*F)["duration"].Int(), D.Frames[I].DurationMs);
      // Only frame 2 was moved to the second image and trimmed, so only it names walk-1.png and
      // reports trimmed.
      EXPECT_EQ((*F)["image"].StringValue, I == 2 ? "walk-1.png" : "walk.png");
      EXPECT_EQ((*F)["trimmed"].BoolValue, I == 2);
    }
  }
  // For the trimmed frame, "frame" has the piece's own width of 4. spriteSourceSize gives the
  // piece's place and size inside the full frame (5, 2, 4, 3), and sourceSize keeps the full 10 x
  // 8.
  const TJson& Last = Hash["frames"]["2"];
  EXPECT_EQ(Last["frame"]["w"].Int(), 4);
  EXPECT_EQ(Last["spriteSourceSize"]["x"].Int(), 5);
  EXPECT_EQ(Last["spriteSourceSize"]["y"].Int(), 2);
  EXPECT_EQ(Last["spriteSourceSize"]["w"].Int(), 4);
  EXPECT_EQ(Last["spriteSourceSize"]["h"].Int(), 3);
  EXPECT_EQ(Last["sourceSize"]["w"].Int(), 10);
  EXPECT_EQ(Last["sourceSize"]["h"].Int(), 8);
  // meta.image names only the first image, while meta.images lists both with their sizes. The
  // single tag runs to frame index 2, the last of the 3 frames.
  for (const TJson* Data : {&Array, &Hash}) {
    const TJson& Walk = (*Data)["animations"]["walk"];
    ASSERT_EQ(Walk.Items.size(), 3u);
    for (size_t I = 0; I < 3; ++I) EXPECT_EQ(Walk[I].StringValue, std::to_string(I));
    const TJson& Meta = (*Data)["meta"];
    EXPECT_EQ(Meta["image"].StringValue, "walk.png");
    ASSERT_EQ(Meta["images"].Items.size(), 2u);
    EXPECT_EQ(Meta["images"][1]["image"].StringValue, "walk-1.png");
    EXPECT_EQ(Meta["images"][1]["size"]["w"].Int(), 4);
    EXPECT_EQ(Meta["frameTags"][0]["to"].Int(), 2);
    EXPECT_EQ(Meta["grid"]["frameCount"].Int(), 3);
  }
  // One image: no image names per frame, no image list.
  const TJson Single = Parse(MakeSheetData(ThreeFrames(), TSheetDataFormat::JsonArray));
  EXPECT_FALSE(Single["frames"][0].Has("image"));
  EXPECT_FALSE(Single["meta"].Has("images"));
}

// The text formats (Godot, CSS, HTML) are checked by fragments with this substring test, not
// parsed.
bool Contains(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

// In every case the speed is 1000 divided by the greatest common divisor of the delays, and each
// duration is a delay over that divisor. For example, 30, 70 and 30 ms share 10 ms, which gives
// speed 100.0 and durations 3.0, 7.0 and 3.0. So duration / speed gives back each delay in
// seconds. A 0 ms delay is taken as 1 ms: the divisor becomes 1 and the speed 1000.0.
TEST(SheetDataGodotTest, SpeedAndRelativeDurationsKeepEveryDelay) {
  struct TCase {
    std::vector<int32_t> Delays;
    const char* Speed;
    std::vector<const char*> Durations;
  };
  const TCase Cases[] = {
      {{100, 200, 50}, "\"speed\": 20.0", {"2.0", "4.0", "1.0"}},
      {{80, 80, 80}, "\"speed\": 12.5", {"1.0", "1.0", "1.0"}},
      {{30, 70, 30}, "\"speed\": 100.0", {"3.0", "7.0", "3.0"}},
      {{0, 20, 20}, "\"speed\": 1000.0", {"1.0", "20.0", "20.0"}}, // 0 ms counts as 1 ms
  };
  for (const TCase& C : Cases) {
    TSheetDescription D = ThreeFrames();
    for (size_t I = 0; I < 3; ++I) D.Frames[I].DurationMs = C.Delays[I];
    const std::string T = MakeSheetData(D, TSheetDataFormat::Godot);
    EXPECT_TRUE(Contains(T, C.Speed)) << T;
    std::string Expected;
    // The expected frames array is built with its exact separators and newlines, and the
    // AtlasTexture ids are numbered by frame index. Any change to the Godot writer's layout fails
    // here.
    for (size_t I = 0; I < 3; ++I)
      Expected += std::string(I ? ", " : "") + "{\n\"duration\": " + C.Durations[I] + ",\n\"texture\": SubResource(\"AtlasTexture_" +
                  std::to_string(I) + "\")\n}";
    EXPECT_TRUE(Contains(T, "\"frames\": [" + Expected + "]")) << T;
  }
}

// The resource has only a true or false loop, so a play count of 3 becomes true like 0 (endless).
// Only 1 turns looping off.
TEST(SheetDataGodotTest, LoopsUnlessTheFilePlaysOnce) {
  for (const auto& [Plays, Loop] : std::vector<std::pair<int32_t, const char*>>{
           {0, "\"loop\": true"}, {1, "\"loop\": false"}, {3, "\"loop\": true"}}) {
    TSheetDescription D = ThreeFrames();
    D.Plays = Plays;
    EXPECT_TRUE(Contains(MakeSheetData(D, TSheetDataFormat::Godot), Loop)) << Plays;
  }
}

// load_steps=6 matches the two image textures, three atlas sub-resources and the resource itself.
TEST(SheetDataGodotTest, TrimmedFramesGetAMarginAndEveryImageAResource) {
  const std::string T = MakeSheetData(TrimmedOnTwoImages(), TSheetDataFormat::Godot);
  EXPECT_TRUE(Contains(T, "[gd_resource type=\"SpriteFrames\" load_steps=6 format=3]")) << T;
  EXPECT_TRUE(Contains(T, "[ext_resource type=\"Texture2D\" path=\"walk.png\" id=\"1\"]")) << T;
  EXPECT_TRUE(Contains(T, "[ext_resource type=\"Texture2D\" path=\"walk-1.png\" id=\"2\"]")) << T;
  // The region is the piece's place on walk-1.png, which is ExtResource "2". The margin's position
  // is the trim offset (5, 2), and its size is what trimming removed: 10 - 4 = 6 wide and 8 - 3 =
  // 5 high.
  EXPECT_TRUE(Contains(T, "[sub_resource type=\"AtlasTexture\" id=\"AtlasTexture_2\"]\natlas = ExtResource(\"2\")\n"
                          "region = Rect2(0, 0, 4, 3)\nmargin = Rect2(5, 2, 6, 5)\n"))
      << T;
  // find and rfind agree only when the word occurs once, and the check above ensures it occurs at
  // all.
  EXPECT_EQ(T.find("margin"), T.rfind("margin")) << "only the trimmed frame has a margin";
  EXPECT_TRUE(Contains(T, "\"name\": &\"walk\"")) << T;
}

// Each keyframe starts at the frame's start time over the total of 100 + 200 + 50 = 350 ms. Frame
// 1 starts at 100/350 = 28.5714% and frame 2 at 300/350 = 85.7143%. With step-end each keyframe
// holds until the next one, and the last frame is repeated at 100%.
TEST(SheetDataCssTest, KeyframesStartAtEachFramesOwnDelay) {
  TSheetDescription D = TrimmedOnTwoImages();
  const std::string C = MakeSheetData(D, TSheetDataFormat::Css);
  EXPECT_TRUE(Contains(C, "animation: walk 350ms step-end infinite forwards;")) << C;
  EXPECT_TRUE(Contains(C, "  0% { left: 0px; top: 0px; width: 10px; height: 8px; background-position: 0px 0px; "
                          "background-image: url(\"walk.png\"); }"))
      << C;
  // background-position is the negative of the frame's place on its image, so frame 1 at X 10
  // gives -10px.
  EXPECT_TRUE(Contains(C, "  28.5714% { left: 0px; top: 0px; width: 10px; height: 8px; background-position: -10px 0px;"))
      << C;
  // The trimmed frame is drawn at its place in the full frame, from the second image.
  const std::string Last =
      "{ left: 5px; top: 2px; width: 4px; height: 3px; background-position: 0px 0px; background-image: url(\"walk-1.png\"); }";
  EXPECT_TRUE(Contains(C, "  85.7143% " + Last)) << C;
  EXPECT_TRUE(Contains(C, "  100% " + Last)) << C;
  // A finite play count takes the place of "infinite" in the animation shorthand.
  D.Plays = 3;
  EXPECT_TRUE(Contains(MakeSheetData(D, TSheetDataFormat::Css), "350ms step-end 3 forwards;"));
}

// The cases show the class name rules. Spaces and punctuation become "-", a leading digit or "-"
// gets a "_" in front, letters outside ASCII are kept, and an empty title gives "_".
TEST(SheetDataCssTest, ClassNamesAndUrlsSurviveAnyFileName) {
  struct TCase {
    const char* Title;
    const char* Class;
  };
  const TCase Cases[] = {{"walk", "walk"}, {"walk 2", "walk-2"}, {"2walk", "_2walk"}, {"-2", "_-2"},
                         {"a.b{c}", "a-b-c-"}, {"défilé", "défilé"}, {"", "_"}};
  for (const TCase& Case : Cases) {
    TSheetDescription D = ThreeFrames();
    D.Title = Case.Title;
    EXPECT_EQ(SheetCssClass(D), Case.Class) << Case.Title;
  }
  TSheetDescription D = ThreeFrames();
  D.Title = "a<b>";
  // The space and "#" in the image path are percent-encoded (%20, %23) inside url(). The page
  // escapes the title's angle brackets and links the stylesheet name encoded the same way.
  D.Images[0].Name = "sheets/a b#1.png";
  EXPECT_TRUE(Contains(MakeSheetData(D, TSheetDataFormat::Css), "url(\"sheets/a%20b%231.png\")"));
  const std::string Page = MakeSheetHtmlPage(D, "a b.css");
  EXPECT_TRUE(Contains(Page, "<title>a&lt;b&gt;</title>")) << Page;
  EXPECT_TRUE(Contains(Page, "<link rel=\"stylesheet\" href=\"a%20b.css\">")) << Page;
  EXPECT_TRUE(Contains(Page, "<div class=\"a-b-\"></div>")) << Page;
}

} // namespace

namespace {

// Phaser: one texture per image holding its frames, and an animation naming them by key.
TEST(SheetDataPhaserTest, AtlasHasATexturePerImageAndTheAnimationNamesItsFrames) {
  // Plays 3 becomes repeat 2, counting repeats after the first play. The checks at the end map 0
  // (endless) to -1 and 1 to 0. The animation's duration is the 350 ms total.
  TSheetDescription D = TrimmedOnTwoImages();
  D.Plays = 3;
  // The animation file's name is the output path with ".anims" put before ".json".
  const std::vector<TSheetDataFile> Files = MakeSheetDataFiles(D, TSheetDataFormat::Phaser, "out/walk.json");
  ASSERT_EQ(Files.size(), 2u);
  EXPECT_EQ(Files[1].Name, "out/walk.anims.json");
  const TJson Atlas = Parse(Files[0].Text);
  ASSERT_EQ(Atlas["textures"].Items.size(), 2u);
  EXPECT_EQ(Atlas["textures"][1]["image"].StringValue, "walk-1.png");
  EXPECT_EQ(Atlas["textures"][1]["size"]["w"].Int(), 4);
  // Frames go to the texture of their own image: frames 0 and 1 on the first, and the trimmed
  // frame 2 alone on the second.
  ASSERT_EQ(Atlas["textures"][0]["frames"].Items.size(), 2u);
  ASSERT_EQ(Atlas["textures"][1]["frames"].Items.size(), 1u);
  const TJson& Last = Atlas["textures"][1]["frames"][0];
  EXPECT_EQ(Last["filename"].StringValue, "2");
  EXPECT_EQ(Last["spriteSourceSize"]["x"].Int(), 5);
  EXPECT_EQ(Last["sourceSize"]["w"].Int(), 10);
  const TJson Animation = Parse(Files[1].Text)["anims"][0];
  EXPECT_EQ(Animation["key"].StringValue, "walk");
  EXPECT_EQ(Animation["type"].StringValue, "frame");
  EXPECT_EQ(Animation["repeat"].Int(), 2);
  EXPECT_EQ(Animation["duration"].Int(), 350);
  ASSERT_EQ(Animation["frames"].Items.size(), 3u);
  EXPECT_EQ(Animation["frames"][1]["frame"].StringValue, "1");
  EXPECT_EQ(Animation["frames"][1]["duration"].Int(), 200);
  D.Plays = 0;
  EXPECT_EQ(Parse(MakePhaserAnimations(D))["anims"][0]["repeat"].Int(), -1);
  D.Plays = 1;
  EXPECT_EQ(Parse(MakePhaserAnimations(D))["anims"][0]["repeat"].Int(), 0);
}

// Pixi: a file per image, the first naming the others and holding the animation.
TEST(SheetDataPixiTest, EveryImageGetsAFileAndTheFirstLinksTheOthers) {
  const TSheetDescription D = TrimmedOnTwoImages();
  // The second file takes the output name with "-1" added to its stem. The first file lists it as
  // "walk-1.json", without the folder.
  const std::vector<TSheetDataFile> Files = MakeSheetDataFiles(D, TSheetDataFormat::Pixi, "out/walk.json");
  ASSERT_EQ(Files.size(), 2u);
  EXPECT_EQ(Files[1].Name, "out/walk-1.json");
  const TJson First = Parse(Files[0].Text);
  const TJson Second = Parse(Files[1].Text);
  EXPECT_EQ(First["meta"]["image"].StringValue, "walk.png");
  EXPECT_EQ(Second["meta"]["image"].StringValue, "walk-1.png");
  EXPECT_EQ(Second["meta"]["size"]["h"].Int(), 3);
  ASSERT_EQ(First["meta"]["related_multi_packs"].Items.size(), 1u);
  EXPECT_EQ(First["meta"]["related_multi_packs"][0].StringValue, "walk-1.json");
  EXPECT_FALSE(Second["meta"].Has("related_multi_packs"));
  // Each file holds only its own image's frames: two in the first, and frame "2" with its 50 ms in
  // the second.
  EXPECT_EQ(First["frames"].Members.size(), 2u);
  ASSERT_TRUE(Second["frames"].Has("2"));
  EXPECT_EQ(Second["frames"]["2"]["duration"].Int(), 50);
  ASSERT_EQ(First["animations"]["walk"].Items.size(), 3u);
  EXPECT_FALSE(Second.Has("animations"));
  // One image, one file.
  EXPECT_EQ(MakeSheetDataFiles(ThreeFrames(), TSheetDataFormat::Pixi, "walk.json").size(), 1u);
}

// A sheet result of frames 0 to 3 placed in animation order, 16 pixels apart.
TSheetResult FourPlacedFrames(int32_t Width, int32_t Height) {
  // Frame i sits at X = 16 * i on one 64 x 16 sheet. The delays 10 to 40 let a test tell the
  // frames apart by duration. Info.Width and Info.Height are the caller's size, which the
  // pixelation test varies while the placements stay 16 x 16.
  TSheetResult R;
  R.Info.Width = Width;
  R.Info.Height = Height;
  R.Info.FrameCount = 4;
  R.Info.Delays = {10, 20, 30, 40};
  R.Sheets = {{64, 16}};
  for (int32_t Frame = 0; Frame < 4; ++Frame) {
    TPlacedFrame P;
    P.Frame = P.Cell = Frame;
    P.X = 16 * Frame;
    P.Width = P.SourceWidth = P.Height = P.SourceHeight = 16;
    // PlacedFrames and Placements are filled in step; the dropped-frame test removes an entry from
    // Placements only.
    R.PlacedFrames.push_back(Frame);
    R.Placements.push_back(P);
  }
  return R;
}

// Each entry of the playing order {3, 0, 1, 3} looks up its frame's placement, so frame 3 appears
// twice at X 48 with its 40 ms delay. Names come from the position in the playing order through
// "{frame}", giving 0 to 3, not the frame numbers.
TEST(DescribeSheetTest, FramesFollowThePlayingOrderAndRepeatsShareTheirPlace) {
  const TSheetDescription D = DescribeSheet(FourPlacedFrames(16, 16), "walk.gif", {"walk.png"}, "{frame}", {3, 0, 1, 3});
  std::vector<int32_t> Xs, Durations;
  std::vector<std::string> Names;
  for (const TSheetDataFrame& F : D.Frames) {
    Xs.push_back(F.X);
    Durations.push_back(F.DurationMs);
    Names.push_back(F.Name);
  }
  EXPECT_EQ(Xs, (std::vector<int32_t>{48, 0, 16, 48}));
  EXPECT_EQ(Durations, (std::vector<int32_t>{40, 10, 20, 40}));
  EXPECT_EQ(Names, (std::vector<std::string>{"0", "1", "2", "3"}));
  // A frame not on the sheet (dropped while decoding) is left out.
  TSheetResult Dropped = FourPlacedFrames(16, 16);
  // With the placement of frame 1 gone, the order {3, 1, 0} describes only frames 3 and 0.
  Dropped.Placements.erase(Dropped.Placements.begin() + 1);
  EXPECT_EQ(DescribeSheet(Dropped, "walk.gif", {"walk.png"}, "{frame}", {3, 1, 0}).Frames.size(), 2u);
}

// Small frames, or enlarged ones, are pixel art the browser must not smooth.
TEST(DescribeSheetTest, SmallOrScaledFramesArePixelated) {
  // The cases put the edge at 256: 256 x 256 is pixelated and 257 x 16 is not. A scale of 2 makes
  // even 640 x 480 pixelated. The empty playing order passed below describes the frames in their
  // own order.
  const struct {
    int32_t Width, Height, Scale;
    bool Pixelated;
  } Cases[] = {{16, 16, 1, true}, {256, 256, 1, true}, {257, 16, 1, false}, {640, 480, 1, false}, {640, 480, 2, true}};
  for (const auto& C : Cases) {
    const TSheetDescription D =
        DescribeSheet(FourPlacedFrames(C.Width, C.Height), "walk.gif", {"walk.png"}, "{frame}", {}, C.Scale);
    EXPECT_EQ(D.Pixelated, C.Pixelated) << C.Width << " x " << C.Height << " scale " << C.Scale;
    EXPECT_EQ(Contains(MakeSheetData(D, TSheetDataFormat::Css), "image-rendering: pixelated;"), C.Pixelated);
  }
}

} // namespace
