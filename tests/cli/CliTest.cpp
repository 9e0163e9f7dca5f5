// The tessary command line run as a user runs it: a separate process, exit codes, messages,
// and the files it leaves behind.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CliTestSupport.h"
#include "CommandLine.h"
#include "MiniJson.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder holding copies of the sheet fixtures, so outputs written beside an input
// never land in the source tree.
class CliTest : public TCliFolderTest {
protected:
  CliTest() : TCliFolderTest({"walk.gif", "stack.gif", "previous.gif", "still.gif"}) {}
  // A tool folder in which the recording stand-in plays ImageMagick 6's convert and montage;
  // the runs it records are read by FakeRuns().
  std::string FakeImageMagick() {
    const std::string Tools = Scratch.File("tools");
    fs::create_directory(Tools);
    const fs::path Script = fs::path(TESSARY_SOURCE_DIR) / "tests/fixtures/app/fake-imagemagick.sh";
    for (const char* Name : {"convert", "montage"}) fs::create_symlink(Script, Tools + "/" + Name);
    setenv("FAKE_IMAGEMAGICK_LOG", Scratch.File("runs.log").c_str(), 1);
    return Tools;
  }
  void TearDown() override { unsetenv("FAKE_IMAGEMAGICK_LOG"); }
  // Each recorded run: the path the tool was started under, then its arguments.
  std::vector<std::vector<std::string>> FakeRuns() {
    std::vector<std::vector<std::string>> Runs(1);
    std::ifstream In(Scratch.File("runs.log"));
    for (std::string Line; std::getline(In, Line);)
      if (Line == "--") Runs.emplace_back();
      else Runs.back().push_back(Line);
    Runs.pop_back();
    return Runs;
  }
};

struct TExitCase {
  std::vector<std::string> Arguments;
  int Code;
  const char* ErrorText; // part of standard error, or "" for none expected
};

void PrintTo(const TExitCase& C, std::ostream* Out) {
  for (const std::string& A : C.Arguments) *Out << A << ' ';
}

class CliExitCodes : public CliTest, public testing::WithParamInterface<TExitCase> {};

TEST_P(CliExitCodes, CodeAndMessage) {
  const TExitCase& C = GetParam();
  const TCliRun R = Run(C.Arguments);
  EXPECT_EQ(R.Code, C.Code) << R.Err;
  if (*C.ErrorText) {
    EXPECT_NE(R.Err.find(C.ErrorText), std::string::npos) << R.Err;
  }
  if (C.Code == 0) {
    EXPECT_EQ(R.Err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliExitCodes,
    testing::Values(
        TExitCase{{"sheet", "walk.gif"}, 0, ""}, TExitCase{{"sheet", "walk.gif", "-c", "30", "-o", "x.png"}, 0, ""},
        TExitCase{{"sheet", "walk.gif", "missing.gif"}, 1, "missing.gif"},
        TExitCase{{"sheet", "nothing.gif"}, 1, "nothing.gif"},
        TExitCase{{"sheet", "walk.gif", "--frames", "9"}, 1, "frames 0 to 6"},
        TExitCase{{"info", "nothing.gif"}, 1, "nothing.gif"}, TExitCase{{"sheet"}, 2, "INPUT"},
        TExitCase{{"sheet", "walk.gif", "-c", "3x"}, 2, "columns"},
        TExitCase{{"sheet", "walk.gif", "-c", "0"}, 2, "columns"},
        TExitCase{{"sheet", "walk.gif", "--spacing", "-1"}, 2, "spacing"},
        TExitCase{{"sheet", "walk.gif", "--frames", "3-1"}, 2, "ends before it starts"},
        TExitCase{{"sheet", "walk.gif", "--frames", "x"}, 2, "not a frame number"},
        TExitCase{{"sheet", "walk.gif", "--engine", "gimp"}, 2, "engine"},
        TExitCase{{"sheet", "walk.gif", "--engine", "magick", "--spacing", "2"}, 2, "built-in engine"},
        TExitCase{{"sheet", "walk.gif", "stack.gif", "-o", "one.png"}, 2, "folder"},
        TExitCase{{"sheet", "walk.gif", "--unknown"}, 2, "unknown"}, TExitCase{{"frames", "walk.gif"}, 2, "output"},
        TExitCase{{"launch"}, 2, "unknown command"},
        // A file cut inside an application extension's identifier once made both commands loop.
        TExitCase{{"info", TESSARY_SOURCE_DIR "/tests/fixtures/gif/fuzz/hang-application-extension-cut-in-identifier.gif"},
                  1, "holds no image"},
        TExitCase{{"sheet", TESSARY_SOURCE_DIR "/tests/fixtures/gif/fuzz/hang-application-extension-cut-in-identifier.gif",
                   "-o", "hang.png"},
                  1, "holds no image"}));

TEST_F(CliTest, ExistingOutputIsKeptWithoutForce) {
  WriteBytes(Scratch.File("walk.png"), {'o', 'l', 'd'});
  TCliRun R = Run({"sheet", "walk.gif"});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("walk.png\" already exists"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("--force"), std::string::npos) << R.Err;
  EXPECT_EQ(ReadBytes(Scratch.File("walk.png")), (std::vector<uint8_t>{'o', 'l', 'd'}));
  R = Run({"sheet", "walk.gif", "--force"});
  EXPECT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(ReadPngWithLibpng(Scratch.File("walk.png")).Width, 144);
}

// An animated PNG called still.png would be its own sheet. Neither engine writes over its
// input, --force or not, and the message names the file; no ImageMagick tool even starts.
TEST_F(CliTest, InputIsNeverOverwritten) {
  ASSERT_EQ(Run({"sheet", "still.gif"}).Code, 0);
  const std::vector<uint8_t> Before = ReadBytes(Scratch.File("still.png"));
  const std::string Tools = FakeImageMagick();
  for (const std::vector<std::string>& Engine :
       {std::vector<std::string>{}, {"--engine", "magick", "--magick-dir", Tools}}) {
    for (const bool Force : {false, true}) {
      std::vector<std::string> Arguments = {"sheet", "still.png"};
      Arguments.insert(Arguments.end(), Engine.begin(), Engine.end());
      if (Force) Arguments.push_back("--force");
      const TCliRun R = Run(Arguments);
      SCOPED_TRACE(std::string(Engine.empty() ? "built-in" : "magick") + (Force ? " --force" : ""));
      EXPECT_EQ(R.Code, 1) << R.Out;
      EXPECT_NE(R.Err.find("\"still.png\""), std::string::npos) << R.Err;
      EXPECT_NE(R.Err.find("input file itself"), std::string::npos) << R.Err;
      EXPECT_EQ(R.Err.find("--force"), std::string::npos) << R.Err;
      EXPECT_EQ(ReadBytes(Scratch.File("still.png")), Before);
    }
  }
  EXPECT_TRUE(FakeRuns().empty());
}

// --magick-dir reaches the workflow: the tools of that folder run, with the column count, and the
// workflow's log is printed when asked. A folder without the tools fails naming the reason.
TEST_F(CliTest, MagickDirChoosesTheToolFolder) {
  const std::string Tools = FakeImageMagick();
  TCliRun R = Run({"sheet", "walk.gif", "--engine", "magick", "--magick-dir", Tools, "-c", "4", "--verbose"});
  ASSERT_EQ(R.Code, 0) << R.Out << R.Err;
  const std::vector<std::vector<std::string>> Runs = FakeRuns();
  ASSERT_EQ(Runs.size(), 2u);
  EXPECT_TRUE(fs::equivalent(Runs[0][0], Tools + "/convert")) << Runs[0][0];
  EXPECT_TRUE(fs::equivalent(Runs[1][0], Tools + "/montage")) << Runs[1][0];
  EXPECT_NE(std::find(Runs[1].begin(), Runs[1].end(), "4x"), Runs[1].end());
  EXPECT_NE(R.Out.find("fake montage wrote"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("PNG save to"), std::string::npos) << R.Out;
  EXPECT_EQ(ReadBytes(Scratch.File("walk.png")), (std::vector<uint8_t>{'s', 'h', 'e', 'e', 't', '\n'}));

  fs::create_directory(Scratch.File("empty"));
  R = Run({"sheet", "stack.gif", "--engine", "magick", "--magick-dir", "empty"});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("stack.gif"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("ImageMagick tool not exists"), std::string::npos) << R.Err;
  EXPECT_EQ(FakeRuns().size(), 2u);
}

// Without --verbose the ImageMagick engine reports as the built-in one does: the file's line and
// the summary, none of the window's log; -q prints nothing.
TEST_F(CliTest, MagickEngineSummaryMatchesTheBuiltinOne) {
  const std::string Tools = FakeImageMagick();
  fs::copy_file(Scratch.File("walk.gif"), Scratch.File("walk2.gif"));
  const TCliRun Builtin = Run({"sheet", "walk.gif", "walk2.gif", "-o", "builtin/"});
  ASSERT_EQ(Builtin.Code, 0) << Builtin.Err;
  TCliRun R = Run({"sheet", "walk.gif", "walk2.gif", "--engine", "magick", "--magick-dir", Tools});
  ASSERT_EQ(R.Code, 0) << R.Out << R.Err;
  EXPECT_EQ(R.Out, "walk.gif -> walk.png\nwalk2.gif -> walk2.png\n2 of 2 files converted.\n");
  EXPECT_EQ(Builtin.Out, "walk.gif -> builtin/walk.png\nwalk2.gif -> builtin/walk2.png\n2 of 2 files converted.\n");
  EXPECT_EQ(R.Err, "");
  R = Run({"sheet", "walk.gif", "--engine", "magick", "--magick-dir", Tools, "--force", "-q"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(R.Out, "");
}

// What standard output shows without --json: a line per converted file, then a summary when
// there was more than one file or a failure.
TEST_F(CliTest, SummaryLineWithoutJson) {
  const struct {
    std::vector<std::string> Inputs;
    const char* Out;
  } Cases[] = {
      {{"walk.gif"}, "walk.gif -> walk.png\n"},
      {{"walk.gif", "stack.gif"}, "walk.gif -> walk.png\nstack.gif -> stack.png\n2 of 2 files converted.\n"},
      {{"missing.gif", "walk.gif"}, "walk.gif -> walk.png\n1 of 2 files converted, 1 failed.\n"},
      {{"missing.gif"}, "0 of 1 file converted, 1 failed.\n"},
  };
  for (const auto& C : Cases) {
    std::vector<std::string> Arguments = {"sheet", "--force"};
    Arguments.insert(Arguments.end(), C.Inputs.begin(), C.Inputs.end());
    TCliRun R = Run(Arguments);
    EXPECT_EQ(R.Out, C.Out) << R.Err;
    Arguments.push_back("--quiet");
    R = Run(Arguments);
    EXPECT_EQ(R.Out, "");
  }
}

// A conversion that fails after it started writing leaves neither a sheet nor a temporary file.
TEST_F(CliTest, FailedConversionLeavesNoFile) {
  std::vector<uint8_t> Gif = ReadBytes(Scratch.File("walk.gif"));
  for (size_t Offset : GifImageOffsets(Gif)) Gif[GifCodeSizeOffset(Gif, Offset)] = 12; // no frame decodes
  WriteBytes(Scratch.File("broken.gif"), Gif);
  const std::vector<std::string> Before = Scratch.List();
  TCliRun R = Run({"sheet", "broken.gif", "--data"});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("broken.gif"), std::string::npos) << R.Err;
  EXPECT_EQ(Scratch.List(), Before);

  // Two frames of a 16000 x 16000 screen in two columns are over the pixel-count limit (given,
  // since without it a file this small is refused for declaring such a screen at all).
  WriteBytes(Scratch.File("huge.gif"), {'G', 'I', 'F', '8', '9', 'a', 0x80, 0x3E, 0x80, 0x3E, 0, 0, 0, 0x2C, 0, 0, 0,
                                        0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2,
                                        0x44, 1, 0, 0x3B});
  const std::vector<std::string> BeforeHuge = Scratch.List();
  R = Run({"sheet", "huge.gif", "-c", "2", "--max-pixels", "268435456"});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("huge.gif"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("32000 x 16000"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("pixel-count limit"), std::string::npos) << R.Err;
  EXPECT_EQ(Scratch.List(), BeforeHuge);
}

TEST_F(CliTest, DataFileHasTheJsonArrayShape) {
  const TCliRun R = Run({"sheet", "walk.gif", "--data", "--spacing", "2", "--margin", "1"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  const TJson Data = ParseFile("walk.json");
  const TRgbaImage Sheet = ReadPngWithLibpng(Scratch.File("walk.png"));
  ASSERT_EQ(Data["frames"].Kind, TJson::Array);
  ASSERT_EQ(Data["frames"].Items.size(), 7u);
  for (size_t I = 0; I < 7; ++I) {
    const TJson& F = Data["frames"][I];
    EXPECT_EQ(F["filename"].StringValue, std::to_string(I));
    EXPECT_EQ(F["frame"]["x"].Int(), 1 + int(I % 3) * 50);
    EXPECT_EQ(F["frame"]["y"].Int(), 1 + int(I / 3) * 34);
    EXPECT_EQ(F["frame"]["w"].Int(), 48);
    EXPECT_EQ(F["frame"]["h"].Int(), 32);
    EXPECT_FALSE(F["rotated"].BoolValue);
    EXPECT_EQ(F["rotated"].Kind, TJson::Bool);
    EXPECT_FALSE(F["trimmed"].BoolValue);
    EXPECT_EQ(F["spriteSourceSize"]["x"].Int(), 0);
    EXPECT_EQ(F["spriteSourceSize"]["w"].Int(), 48);
    EXPECT_EQ(F["sourceSize"]["w"].Int(), 48);
    EXPECT_EQ(F["sourceSize"]["h"].Int(), 32);
    EXPECT_EQ(F["duration"].Int(), 80);
  }
  const TJson& Meta = Data["meta"];
  EXPECT_EQ(Meta["app"].StringValue, "Tessary");
  EXPECT_EQ(Meta["version"].Kind, TJson::String);
  EXPECT_EQ(Meta["image"].StringValue, "walk.png");
  EXPECT_EQ(Meta["format"].StringValue, "RGBA8888");
  EXPECT_EQ(Meta["size"]["w"].Int(), Sheet.Width);
  EXPECT_EQ(Meta["size"]["h"].Int(), Sheet.Height);
  EXPECT_EQ(Meta["scale"].StringValue, "1");
  ASSERT_EQ(Meta["frameTags"].Items.size(), 1u);
  EXPECT_EQ(Meta["frameTags"][0]["name"].StringValue, "walk");
  EXPECT_EQ(Meta["frameTags"][0]["from"].Int(), 0);
  EXPECT_EQ(Meta["frameTags"][0]["to"].Int(), 6);
  const TJson& Grid = Meta["grid"];
  EXPECT_EQ(Grid["frameWidth"].Int(), 48);
  EXPECT_EQ(Grid["frameHeight"].Int(), 32);
  EXPECT_EQ(Grid["columns"].Int(), 3);
  EXPECT_EQ(Grid["rows"].Int(), 3);
  EXPECT_EQ(Grid["frameCount"].Int(), 7);
  EXPECT_EQ(Grid["margin"].Int(), 1);
  EXPECT_EQ(Grid["spacing"].Int(), 2);
  EXPECT_EQ(Grid["loop"].Int(), 0);
}

TEST_F(CliTest, FrameListChoosesCellsAndData) {
  fs::create_directory(Scratch.File("data"));
  const TCliRun R = Run({"sheet", "stack.gif", "--frames", "0,2", "--data=data/stack-data.json", "-c", "1"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  const TJson Data = ParseFile("data/stack-data.json");
  EXPECT_EQ(Data["meta"]["image"].StringValue, "../stack.png"); // as seen from the data file
  ASSERT_EQ(Data["frames"].Items.size(), 2u);
  // Names count the listed frames, as the frame tag does, so engines find both.
  EXPECT_EQ(Data["frames"][0]["filename"].StringValue, "0");
  EXPECT_EQ(Data["frames"][1]["filename"].StringValue, "1");
  EXPECT_EQ(Data["meta"]["frameTags"][0]["to"].Int(), 1);
  EXPECT_EQ(Data["frames"][1]["frame"]["y"].Int(), 40);
  EXPECT_EQ(Data["frames"][1]["duration"].Int(), 120);
  EXPECT_EQ(Data["meta"]["grid"]["loop"].Int(), 3); // 2 repeats stored: 3 plays
  EXPECT_EQ(ReadPngWithLibpng(Scratch.File("stack.png")).Height, 80);
}

// Several inputs in parallel processes give the same files as one after another, and one bad
// input does not stop the others.
TEST_F(CliTest, ParallelJobsMatchSequentialRuns) {
  fs::create_directory(Scratch.File("seq"));
  fs::create_directory(Scratch.File("par"));
  const std::vector<std::string> Inputs = {"walk.gif", "stack.gif", "previous.gif", "still.gif"};
  std::vector<std::string> Arguments = {"sheet", "-o", "seq", "--data"};
  Arguments.insert(Arguments.end(), Inputs.begin(), Inputs.end());
  ASSERT_EQ(Run(Arguments).Code, 0);

  Arguments = {"sheet", "-o", "par", "-j", "3", "--json", "missing.gif"};
  Arguments.insert(Arguments.end(), Inputs.begin(), Inputs.end());
  const TCliRun R = Run(Arguments);
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("missing.gif"), std::string::npos) << R.Err;
  for (const std::string& Input : Inputs) {
    const std::string Stem = fs::path(Input).stem().string();
    EXPECT_EQ(ReadBytes(Scratch.File("par/" + Stem + ".png")), ReadBytes(Scratch.File("seq/" + Stem + ".png"))) << Stem;
  }
  TJson Results;
  std::string Error;
  ASSERT_TRUE(ParseJson(R.Out, Results, Error)) << Error << "\n" << R.Out;
  EXPECT_EQ(Results["converted"].Int(), 4);
  EXPECT_EQ(Results["failed"].Int(), 1);
  ASSERT_EQ(Results["results"].Items.size(), 5u);
  EXPECT_FALSE(Results["results"][0]["ok"].BoolValue);
  EXPECT_NE(Results["results"][0]["error"].StringValue, "");
  EXPECT_TRUE(Results["results"][1]["ok"].BoolValue);
  EXPECT_EQ(Results["results"][1]["output"].StringValue, "par/walk.png");
  EXPECT_EQ(Results["results"][1]["frames"].Int(), 7);
  EXPECT_EQ(Results["results"][1]["width"].Int(), 144);
}

TEST_F(CliTest, InfoReportsFormatSizeFramesDelaysAndLoops) {
  const TCliRun R = Run({"info", "stack.gif", "--json"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  TJson Info;
  std::string Error;
  ASSERT_TRUE(ParseJson(R.Out, Info, Error)) << Error;
  EXPECT_EQ(Info["format"].StringValue, "GIF");
  EXPECT_EQ(Info["width"].Int(), 50);
  EXPECT_EQ(Info["height"].Int(), 40);
  EXPECT_EQ(Info["frameCount"].Int(), 4);
  EXPECT_EQ(Info["loopCount"].Int(), 3);
  ASSERT_EQ(Info["delays"].Items.size(), 4u);
  for (const TJson& Delay : Info["delays"].Items) EXPECT_EQ(Delay.Int(), 120);

  const TCliRun Text = Run({"info", "still.gif"});
  ASSERT_EQ(Text.Code, 0);
  EXPECT_NE(Text.Out.find("17 x 13"), std::string::npos) << Text.Out;
  EXPECT_NE(Text.Out.find("Frames:     1"), std::string::npos) << Text.Out;
}

TEST_F(CliTest, FramesWritesEveryComposedFrame) {
  ASSERT_EQ(Run({"sheet", "previous.gif", "-c", "1"}).Code, 0);
  TCliRun R = Run({"frames", "previous.gif", "-o", "frames"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  const TRgbaImage Sheet = ReadPngWithLibpng(Scratch.File("previous.png"));
  for (int I = 0; I < 4; ++I) {
    const TRgbaImage Frame = ReadPngWithLibpng(Scratch.File("frames/previous_00" + std::to_string(I) + ".png"));
    EXPECT_EQ(CountDifferentPixels(Frame, Sheet.Crop(0, I * 36, 36, 36)), 0) << I;
  }
  EXPECT_FALSE(fs::exists(Scratch.File("frames/previous_004.png")));
  R = Run({"frames", "previous.gif", "-o", "frames"});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("already exists"), std::string::npos) << R.Err;
  EXPECT_EQ(Run({"frames", "previous.gif", "-o", "frames", "--force"}).Code, 0);
}

// The window's ImageMagick workflow, headless: same log, and on a file where the two pipelines
// agree, the same pixels as the built-in engine.
TEST_F(CliTest, MagickEngineRunsTheWindowWorkflow) {
  if (!ImageMagickAvailable()) GTEST_SKIP() << "ImageMagick 6 is not installed";
  fs::create_directory(Scratch.File("im"));
  fs::copy_file(Scratch.File("walk.gif"), Scratch.File("im/walk.gif"));
  const TCliRun R = Run({"sheet", "im/walk.gif", "--engine", "magick", "-v"});
  ASSERT_EQ(R.Code, 0) << R.Out << R.Err;
  EXPECT_NE(R.Out.find("PNG save to \"" + fs::canonical(Scratch.File("im")).string() + "/walk.png\""),
            std::string::npos)
      << R.Out;
  ASSERT_EQ(Run({"sheet", "walk.gif"}).Code, 0);
  EXPECT_EQ(CountDifferentPixels(ReadPngWithLibpng(Scratch.File("im/walk.png")),
                                 ReadPngWithLibpng(Scratch.File("walk.png"))),
            0);
  EXPECT_EQ(Run({"sheet", "im/walk.gif", "--engine", "magick"}).Code, 1); // kept without --force
}

// A 1 x 1 GIF of three frames: a delay of 50 ms, no graphic control extension, a delay of 0.
std::vector<uint8_t> GifWithAndWithoutDelays() {
  std::vector<uint8_t> Gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 255};
  const std::vector<uint8_t> Image = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0};
  for (const int Delay : {5, -1, 0}) {
    if (Delay >= 0) Gif.insert(Gif.end(), {0x21, 0xF9, 4, 0, uint8_t(Delay), 0, 0, 0});
    Gif.insert(Gif.end(), Image.begin(), Image.end());
  }
  Gif.push_back(0x3B);
  return Gif;
}

TJson ParseOutput(const std::string& Text) {
  TJson Value;
  std::string Error;
  EXPECT_TRUE(ParseJson(Text, Value, Error)) << Error << "\n" << Text;
  return Value;
}

std::vector<int> Ints(const TJson& Array, const char* Key = nullptr) {
  std::vector<int> Values;
  for (const TJson& Item : Array.Items) Values.push_back(Key ? Item[Key].Int() : Item.Kind == TJson::Null ? -1 : Item.Int());
  return Values;
}

// --data gives 100 ms to a frame whose file stores no delay; info reports it as missing.
TEST_F(CliTest, DataDurationIs100MsWithoutAStoredDelay) {
  WriteBytes(Scratch.File("delays.gif"), GifWithAndWithoutDelays());
  TCliRun R = Run({"sheet", "delays.gif", "--data"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(Ints(ParseFile("delays.json")["frames"], "duration"), (std::vector<int>{50, 100, 0}));
  R = Run({"info", "delays.gif", "--json"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(Ints(ParseOutput(R.Out)["delays"]), (std::vector<int>{50, -1, 0}));
}

void AppendChunk(std::vector<uint8_t>& Png, const char* Type, const std::vector<uint8_t>& Data) {
  const uint32_t Length = uint32_t(Data.size());
  for (int Shift = 24; Shift >= 0; Shift -= 8) Png.push_back(uint8_t(Length >> Shift));
  const size_t TypeAt = Png.size();
  Png.insert(Png.end(), Type, Type + 4);
  Png.insert(Png.end(), Data.begin(), Data.end());
  const uint32_t Crc = uint32_t(crc32(0, Png.data() + TypeAt, uInt(Png.size() - TypeAt)));
  for (int Shift = 24; Shift >= 0; Shift -= 8) Png.push_back(uint8_t(Crc >> Shift));
}

void Append32(std::vector<uint8_t>& Bytes, uint32_t Value) {
  for (int Shift = 24; Shift >= 0; Shift -= 8) Bytes.push_back(uint8_t(Value >> Shift));
}

// A 1 x 1 APNG of three frames with the delays 1/10 s, 50/1000 s and 3/0 (a zero denominator
// means hundredths), played three times. With HiddenDefault its default image comes first
// and is not part of the animation.
std::vector<uint8_t> ApngWithDelays(bool HiddenDefault) {
  std::vector<uint8_t> Png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  AppendChunk(Png, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0});
  std::vector<uint8_t> Control;
  Append32(Control, 3);
  Append32(Control, 3);
  AppendChunk(Png, "acTL", Control);
  const uint8_t Row[] = {0, 200, 100, 50, 255};
  std::vector<uint8_t> Compressed(64);
  uLongf Size = uLongf(Compressed.size());
  compress(Compressed.data(), &Size, Row, sizeof(Row));
  Compressed.resize(Size);
  if (HiddenDefault) AppendChunk(Png, "IDAT", Compressed);
  uint32_t Sequence = 0;
  const uint16_t Delays[3][2] = {{1, 10}, {50, 1000}, {3, 0}};
  for (int Frame = 0; Frame < 3; ++Frame) {
    std::vector<uint8_t> Fc;
    Append32(Fc, Sequence++);
    for (uint32_t V : {1u, 1u, 0u, 0u}) Append32(Fc, V);
    for (uint16_t V : Delays[Frame]) Fc.insert(Fc.end(), {uint8_t(V >> 8), uint8_t(V)});
    Fc.insert(Fc.end(), {0, 0});
    AppendChunk(Png, "fcTL", Fc);
    if (Frame == 0 && !HiddenDefault) {
      AppendChunk(Png, "IDAT", Compressed);
    } else {
      std::vector<uint8_t> Fd;
      Append32(Fd, Sequence++);
      Fd.insert(Fd.end(), Compressed.begin(), Compressed.end());
      AppendChunk(Png, "fdAT", Fd);
    }
  }
  AppendChunk(Png, "IEND", {});
  return Png;
}

// APNG delays and plays reach info and the sheet data, also when the default image is not a
// frame of the animation.
TEST_F(CliTest, ApngDelaysInInfoAndData) {
  for (const bool HiddenDefault : {false, true}) {
    SCOPED_TRACE(HiddenDefault ? "hidden default image" : "default image is frame 0");
    WriteBytes(Scratch.File("anim.png"), ApngWithDelays(HiddenDefault));
    TCliRun R = Run({"info", "anim.png", "--json"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    const TJson Info = ParseOutput(R.Out);
    EXPECT_EQ(Info["format"].StringValue, "APNG");
    EXPECT_EQ(Info["frameCount"].Int(), 3);
    EXPECT_EQ(Info["loopCount"].Int(), 3);
    EXPECT_EQ(Ints(Info["delays"]), (std::vector<int>{100, 50, 30}));

    R = Run({"sheet", "anim.png", "-o", "anim-sheet.png", "--data", "--force"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    const TJson Data = ParseFile("anim-sheet.json");
    EXPECT_EQ(Ints(Data["frames"], "duration"), (std::vector<int>{100, 50, 30}));
    EXPECT_EQ(Data["meta"]["grid"]["loop"].Int(), 3);
  }
}

} // namespace
