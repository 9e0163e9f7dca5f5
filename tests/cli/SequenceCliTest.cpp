// Frame sequences through the program: a folder, a numbered or wildcard pattern, or still images
// given one by one with --sequence make one animation, played in natural order (walk_9 before
// walk_10), on a canvas of the largest frame with each frame at its top-left; a missing number is
// a warning, a file that is no image or an empty folder an error naming it; --delay and --fps set
// the data's durations. The frames are written by libpng and the sheets read back by it.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "CliTestSupport.h"
#include "MiniJson.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A distinct opaque colour per frame number, so that a cell tells which file it came from.
uint32_t ColourOf(int Number) { return 0xFF000000u | uint32_t(Number * 37 % 256) << 16 | uint32_t(Number * 91 % 256) << 8 | uint32_t(Number * 13 % 256); }

// A still PNG of one colour (0xAARRGGBB), written by libpng.
void WriteStill(const std::string& FileName, int Width, int Height, uint32_t Colour) {
  // Pixels are packed as R, G, B, A bytes per pixel, row after row, as PNG_FORMAT_RGBA expects;
  // ColourOf(1) = 0xFF255B0D becomes the bytes 25 5B 0D FF.
  std::vector<uint8_t> Pixels;
  for (int I = 0; I < Width * Height; ++I)
    Pixels.insert(Pixels.end(), {uint8_t(Colour >> 16), uint8_t(Colour >> 8), uint8_t(Colour), uint8_t(Colour >> 24)});
  // The simplified libpng API needs the struct zeroed, with only version, size and format filled
  // in, before a write.
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  Image.width = png_uint_32(Width);
  Image.height = png_uint_32(Height);
  Image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 lets libpng take Width * 4 bytes per row; a zero return means the write
  // failed.
  ASSERT_NE(png_image_write_to_file(&Image, FileName.c_str(), 0, Pixels.data(), 0, nullptr), 0) << FileName;
}

// Reverses the packing of WriteStill: the RGBA bytes at (X, Y) become one 0xAARRGGBB word, so a
// sheet pixel compares directly with ColourOf.
uint32_t PixelAt(const TRgbaImage& Image, int X, int Y) {
  const uint8_t* P = Image.At(X, Y);
  return uint32_t(P[3]) << 24 | uint32_t(P[0]) << 16 | uint32_t(P[1]) << 8 | P[2];
}

class SequenceCli : public testing::Test {
protected:
  // Every run is given the scratch folder's path, and the tests look for what it writes by names
  // relative to that folder.
  TCliRun Run(const std::vector<std::string>& Arguments) const { return RunCli(Arguments, Scratch.Path()); }
  TJson Parse(const std::string& Text) const {
    TJson Value;
    std::string Error;
    // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that returns a
    // value; on bad text an empty TJson comes back and the later checks fail on their own.
    EXPECT_TRUE(ParseJson(Text, Value, Error)) << Error << "\n" << Text;
    return Value;
  }
  TJson ParseFile(const std::string& Name) const {
    const std::vector<uint8_t> Bytes = ReadBytes(Scratch.File(Name));
    return Parse(std::string(Bytes.begin(), Bytes.end()));
  }
  // Frames Numbers of Folder named as Format names them ("walk_%d.png"), 4 x 4 each.
  void WriteFrames(const std::string& Folder, const char* Format, const std::vector<int>& Numbers) const {
    // Format gets one int each time, so it must hold exactly one integer conversion such as %d or
    // %03d; snprintf cuts a name longer than 63 characters.
    fs::create_directories(Scratch.File(Folder));
    for (int Number : Numbers) {
      char Name[64];
      std::snprintf(Name, sizeof Name, Format, Number);
      WriteStill(Scratch.File(Folder + "/" + Name), 4, 4, ColourOf(Number));
    }
  }
  TScratchFolder Scratch;
};

// One way of naming the same twelve frames; Name becomes the test's suffix through the lambda
// given to INSTANTIATE_TEST_SUITE_P.
struct TOrderCase {
  const char* Name;
  std::vector<std::string> Arguments; // besides "sheet", the sheet's name and the data
  const char* Sheet;                  // the sheet written, named after the sequence
};

class SequenceOrder : public SequenceCli, public testing::WithParamInterface<TOrderCase> {};

// A shell's glob gives walk_1, walk_10, walk_11, walk_12, walk_2, ...; the frames play 1 to 12.
TEST_P(SequenceOrder, FramesPlayInNaturalOrder) {
  // Numbers 1 to 12 make name order and number order differ: by name, walk_10 to walk_12 come
  // before walk_2.
  WriteFrames("walk", "walk_%d.png", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // With -c 12 the twelve 4 x 4 frames sit in one row, hence the 48 x 4 sheet checked below.
  std::vector<std::string> Arguments = {"sheet", "-c", "12", "--data"};
  Arguments.insert(Arguments.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
  const TCliRun R = Run(Arguments);
  ASSERT_EQ(R.Code, 0) << R.Err;
  const TRgbaImage Sheet = ReadPngWithLibpng(Scratch.File(GetParam().Sheet));
  ASSERT_EQ(Sheet.Width, 48);
  ASSERT_EQ(Sheet.Height, 4);
  // The centre (Frame * 4 + 2, 2) of each cell must carry the colour of file Frame + 1; for Frame
  // 9 that is x 38 and ColourOf(10), which fails if walk_10 came right after walk_1.
  for (int Frame = 0; Frame < 12; ++Frame) EXPECT_EQ(PixelAt(Sheet, Frame * 4 + 2, 2), ColourOf(Frame + 1)) << "frame " << Frame;
  // The data shares the sheet's name with .json: walk/walk.png gives walk/walk.json.
  const TJson Data = ParseFile(fs::path(GetParam().Sheet).replace_extension(".json").string());
  EXPECT_EQ(Data["frames"].Items.size(), 12u);
}

// Gives the files in the shell-glob order named above the test, so the program, not the caller,
// must sort them.
std::vector<std::string> ShellGlobOrder() {
  std::vector<std::string> Files;
  for (int Number : {1, 10, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9}) Files.push_back("walk/walk_" + std::to_string(Number) + ".png");
  return Files;
}

std::vector<std::string> WithSequence(std::vector<std::string> Files) {
  Files.insert(Files.begin(), "--sequence");
  return Files;
}

// A folder, with or without a trailing slash, names the sheet after the folder in the working
// folder; a pattern or a list of stills puts it beside the frames in walk/.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SequenceOrder,
    testing::Values(TOrderCase{"Folder", {"walk"}, "walk.png"}, TOrderCase{"FolderWithSlash", {"walk/"}, "walk.png"},
                    TOrderCase{"NumberPattern", {"walk/walk_%d.png"}, "walk/walk.png"},
                    TOrderCase{"Wildcard", {"walk/walk_*.png"}, "walk/walk.png"},
                    TOrderCase{"StillsInShellOrder", WithSequence(ShellGlobOrder()), "walk/walk.png"}),
    [](const testing::TestParamInfo<TOrderCase>& Info) { return std::string(Info.param.Name); });

// Frames of 4 x 4, 8 x 2 and 2 x 6 give a canvas of the largest width and the largest height, 8 x
// 6; three such cells in one row make the 24 x 6 sheet.
TEST_F(SequenceCli, FramesOfDifferentSizesSitTopLeftOnTheLargestCanvas) {
  fs::create_directories(Scratch.File("mixed"));
  WriteStill(Scratch.File("mixed/a_1.png"), 4, 4, ColourOf(1));
  WriteStill(Scratch.File("mixed/a_2.png"), 8, 2, ColourOf(2));
  WriteStill(Scratch.File("mixed/a_3.png"), 2, 6, ColourOf(3));
  TCliRun R = Run({"sheet", "mixed", "-c", "3", "--data"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  const TRgbaImage Sheet = ReadPngWithLibpng(Scratch.File("mixed.png"));
  ASSERT_EQ(Sheet.Width, 24);
  ASSERT_EQ(Sheet.Height, 6);
  const struct {
    int Frame, Width, Height;
  } Frames[] = {{0, 4, 4}, {1, 8, 2}, {2, 2, 6}};
  for (const auto& F : Frames)
    for (int Y = 0; Y < 6; ++Y)
      for (int X = 0; X < 8; ++X) {
        // Within each 8 x 6 cell only the frame's own top-left rectangle is opaque; for frame 1 (8
        // x 2) the pixel at (0, 3) must have alpha 0.
        const bool Inside = X < F.Width && Y < F.Height;
        // ASSERT stops at the first wrong pixel rather than reporting up to 144 of them.
        ASSERT_EQ(PixelAt(Sheet, F.Frame * 8 + X, Y) >> 24, Inside ? 0xFFu : 0u) << F.Frame << " " << X << "," << Y;
        if (Inside) {
          ASSERT_EQ(PixelAt(Sheet, F.Frame * 8 + X, Y), ColourOf(F.Frame + 1));
        }
      }
  // info and frames read the same animation.
  const TJson Info = Parse(Run({"info", "mixed", "--json"}).Out);
  EXPECT_EQ(Info["format"].StringValue, "Sequence");
  EXPECT_EQ(Info["width"].Int(), 8);
  EXPECT_EQ(Info["height"].Int(), 6);
  EXPECT_EQ(Info["frameCount"].Int(), 3);
  // frames writes each frame at the full canvas size, numbered with three digits from 000.
  R = Run({"frames", "mixed", "-o", "out"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  for (const char* Name : {"out/mixed_000.png", "out/mixed_001.png", "out/mixed_002.png"}) {
    const TRgbaImage Frame = ReadPngWithLibpng(Scratch.File(Name));
    EXPECT_EQ(Frame.Width, 8);
    EXPECT_EQ(Frame.Height, 6);
  }
}

TEST_F(SequenceCli, AMissingNumberIsAWarningAndStrictRefusesIt) {
  // Files 0, 1, 3, 4 and 7: run_002 is missing before the third file found, run_005 and run_006
  // before the fifth, which the warnings count from zero as frames 2 and 4.
  WriteFrames("run", "run_%03d.png", {0, 1, 3, 4, 7});
  TCliRun R = Run({"sheet", "run/run_%03d.png", "--data"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_NE(R.Err.find("frame 2 of run_%03d.png follows a gap: run_002.png is missing"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("frame 4 of run_%03d.png follows a gap: run_005.png to run_006.png are missing"),
            std::string::npos)
      << R.Err;
  // The gaps are closed up: five files give five frames.
  EXPECT_EQ(ParseFile("run/run.json")["frames"].Items.size(), 5u);
  // --strict turns the same warning into exit code 1, and strict.png is never created.
  R = Run({"sheet", "run/run_%03d.png", "-o", "strict.png", "--strict"});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("run_002.png is missing"), std::string::npos) << R.Err;
  EXPECT_FALSE(fs::exists(Scratch.File("strict.png")));
}

// Says is a part of the error text that must appear on standard error.
struct TRefusalCase {
  const char* Name;
  std::vector<std::string> Arguments;
  const char* Says;
};

class SequenceRefusal : public SequenceCli, public testing::WithParamInterface<TRefusalCase> {};

TEST_P(SequenceRefusal, IsAClearErrorAndWritesNothing) {
  WriteFrames("walk", "walk_%d.png", {1, 2});
  // walk holds two frames and a text file, so any read of the whole folder meets a non-image.
  WriteBytes(Scratch.File("walk/notes.txt"), {'h', 'i', '\n'});
  fs::create_directories(Scratch.File("empty"));
  // empty holds only a dot file, which must not count as an image.
  WriteBytes(Scratch.File("empty/.hidden"), {'x'});
  const TCliRun R = Run(GetParam().Arguments);
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find(GetParam().Says), std::string::npos) << R.Err;
  // No case may leave a sheet behind, the info case included.
  EXPECT_FALSE(fs::exists(Scratch.File("walk.png")));
  EXPECT_FALSE(fs::exists(Scratch.File("empty.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceRefusal,
    testing::Values(TRefusalCase{"NonImageInFolder", {"sheet", "walk"}, "walk/notes.txt"},
                    TRefusalCase{"NonImageInfo", {"info", "walk"}, "walk/notes.txt"},
                    TRefusalCase{"EmptyFolder", {"sheet", "empty"}, "The folder \"empty\" holds no images"},
                    TRefusalCase{"EmptyFolderFrames", {"frames", "empty", "-o", "out"}, "holds no images"},
                    TRefusalCase{"NothingMatches", {"sheet", "walk/run_*.png"}, "No file matches \"walk/run_*.png\""},
                    TRefusalCase{"NoNumberMatches", {"sheet", "walk/run_%02d.png"}, "No file matches"}),
    [](const testing::TestParamInfo<TRefusalCase>& Info) { return std::string(Info.param.Name); });

// Duration is the number of milliseconds every frame must get.
struct TTimingCase {
  const char* Name;
  std::vector<std::string> Options;
  int Duration;
};

class SequenceTiming : public SequenceCli, public testing::WithParamInterface<TTimingCase> {};

TEST_P(SequenceTiming, SetsEveryFramesDuration) {
  WriteFrames("walk", "walk_%d.png", {1, 2, 3});
  // The same options go to sheet and info, so both must report the same duration.
  std::vector<std::string> Sheet = {"sheet", "walk", "--data"}, Info = {"info", "walk", "--json"};
  Sheet.insert(Sheet.end(), GetParam().Options.begin(), GetParam().Options.end());
  Info.insert(Info.end(), GetParam().Options.begin(), GetParam().Options.end());
  const TCliRun R = Run(Sheet);
  ASSERT_EQ(R.Code, 0) << R.Err;
  const TJson Data = ParseFile("walk.json");
  ASSERT_EQ(Data["frames"].Items.size(), 3u);
  for (const TJson& Frame : Data["frames"].Items) EXPECT_EQ(Frame["duration"].Int(), GetParam().Duration);
  const TJson Told = Parse(Run(Info).Out);
  ASSERT_EQ(Told["delays"].Items.size(), 3u);
  EXPECT_EQ(Told["delays"][0].Int(), GetParam().Duration);
}

// --fps 12 gives 1000 / 12 = 83.3, stored as 83; --fps 25 gives 40; with neither option a frame
// lasts 100.
INSTANTIATE_TEST_SUITE_P(Options, SequenceTiming,
                         testing::Values(TTimingCase{"Default", {}, 100}, TTimingCase{"Delay", {"--delay", "80"}, 80},
                                         TTimingCase{"Fps12", {"--fps", "12"}, 83},
                                         TTimingCase{"Fps25", {"--fps", "25"}, 40}),
                         [](const testing::TestParamInfo<TTimingCase>& Info) { return std::string(Info.param.Name); });

TEST_F(SequenceCli, DelayAndFpsTogetherAreAUsageError) {
  WriteFrames("walk", "walk_%d.png", {1, 2});
  const TCliRun R = Run({"sheet", "walk", "--delay", "50", "--fps", "10"});
  // Exit code 2 marks a usage error, apart from the 1 of a refused input.
  EXPECT_EQ(R.Code, 2);
  EXPECT_NE(R.Err.find("either --delay or --fps"), std::string::npos) << R.Err;
}

// Several files without --sequence stay a batch of sheets, one each.
TEST_F(SequenceCli, SeveralStillsWithoutSequenceAreABatch) {
  WriteFrames("walk", "walk_%d.png", {1, 2});
  // -o ending in a slash names a folder; each input writes its own sheet there, named after the
  // input.
  const TCliRun R = Run({"sheet", "walk/walk_1.png", "walk/walk_2.png", "-o", "out/"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_TRUE(fs::exists(Scratch.File("out/walk_1.png")));
  EXPECT_TRUE(fs::exists(Scratch.File("out/walk_2.png")));
}

} // namespace
