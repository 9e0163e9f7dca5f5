// Sheet layouts through the program: columns, rows, size limits with several sheets, powers of
// two, trimming, packing, merged duplicates, scale and extrusion. Each case is checked against a
// hand-worked layout, and every frame of the data is cut back out of its sheet and compared with
// the composed frame the frames command writes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>

#include "CliTestSupport.h"
#include "MiniJson.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

struct TSize {
  int32_t W, H;
};

struct TRect {
  int32_t X, Y, W, H;
  bool operator==(const TRect& O) const { return X == O.X && Y == O.Y && W == O.W && H == O.H; }
};

TRect RectOf(const TJson& J) {
  return {J["x"].Int(), J["y"].Int(), J.Has("w") ? J["w"].Int() : 0, J.Has("h") ? J["h"].Int() : 0};
}

bool Overlap(const TRect& A, const TRect& B) {
  return A.X < B.X + B.W && B.X < A.X + A.W && A.Y < B.Y + B.H && B.Y < A.Y + A.H;
}

// The frame's index in the animation: the last number in its file name ("walk 3.gif", "3").
int32_t FrameNumber(const std::string& Name) {
  size_t End = Name.size();
  while (End > 0 && !std::isdigit(static_cast<unsigned char>(Name[End - 1]))) --End;
  size_t Start = End;
  while (Start > 0 && std::isdigit(static_cast<unsigned char>(Name[Start - 1]))) --Start;
  return Start == End ? -1 : std::stoi(Name.substr(Start, End - Start));
}

TRgbaImage Enlarged(const TRgbaImage& Image, int32_t Scale) {
  TRgbaImage Out;
  Out.Width = Image.Width * Scale;
  Out.Height = Image.Height * Scale;
  Out.Pixels.resize(size_t(Out.Width) * size_t(Out.Height) * 4);
  for (int32_t Y = 0; Y < Out.Height; ++Y)
    for (int32_t X = 0; X < Out.Width; ++X)
      std::memcpy(&Out.Pixels[(size_t(Y) * size_t(Out.Width) + size_t(X)) * 4], Image.At(X / Scale, Y / Scale), 4);
  return Out;
}

bool SamePixel(const uint8_t* A, const uint8_t* B) { return (A[3] == 0 && B[3] == 0) || std::memcmp(A, B, 4) == 0; }

std::string OptionValue(const std::vector<std::string>& Options, const std::string& Name, const std::string& Default) {
  for (size_t I = 0; I + 1 < Options.size(); ++I)
    if (Options[I] == Name) return Options[I + 1];
  return Default;
}

class LayoutOptions : public TCliFolderTest {
protected:
  LayoutOptions() : TCliFolderTest({"walk.gif", "repeat.gif"}) {}
  // The composed frames of Input as the frames command writes them, and the file's delays.
  void LoadAnimation(const std::string& Input, std::vector<TRgbaImage>& Frames, std::vector<int32_t>& Delays) {
    const std::string Folder = "composed-" + fs::path(Input).stem().string();
    const TCliRun R = Run({"frames", Input, "-o", Folder, "-q"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    const std::string Stem = fs::path(Input).stem().string();
    char Name[64];
    for (int32_t I = 0;; ++I) {
      std::snprintf(Name, sizeof(Name), "%s_%03d.png", Stem.c_str(), I);
      if (!fs::exists(Scratch.File(Folder + "/" + Name))) break;
      Frames.push_back(ReadPngWithLibpng(Scratch.File(Folder + "/" + Name)));
    }
    const TCliRun Info = Run({"info", Input, "--json"});
    TJson J;
    std::string Error;
    ASSERT_TRUE(ParseJson(Info.Out, J, Error)) << Error;
    for (const TJson& D : J["delays"].Items) Delays.push_back(D.Int());
  }

  // Cuts every frame of the data out of its sheet: the stored pixels equal the composed frame
  // (scaled) at spriteSourceSize, nothing visible was trimmed away, the extrusion repeats the
  // edge pixels, stored cells do not overlap, everything outside them is transparent, and each
  // frame keeps its own duration.
  void ExpectFramesRecoverable(const std::string& Input, const std::string& DataFile, int32_t Scale, int32_t Extrude) {
    std::vector<TRgbaImage> Composed;
    std::vector<int32_t> Delays;
    LoadAnimation(Input, Composed, Delays);
    const TJson Data = ParseFile(DataFile);
    const std::string Folder = fs::path(DataFile).parent_path().string();
    std::map<std::string, TRgbaImage> Sheets;
    std::map<std::string, std::vector<TRect>> Slots; // per image, each stored cell once
    for (const TJson& Entry : Data["frames"].Items) {
      const std::string Image = Entry.Has("image") ? Entry["image"].StringValue : Data["meta"]["image"].StringValue;
      const int32_t Frame = FrameNumber(Entry["filename"].StringValue);
      SCOPED_TRACE(Entry["filename"].StringValue + " on " + Image);
      ASSERT_TRUE(Frame >= 0 && Frame < int32_t(Composed.size()));
      if (!Sheets.count(Image)) Sheets[Image] = ReadPngWithLibpng(Scratch.File(Folder.empty() ? Image : Folder + "/" + Image));
      const TRgbaImage& Sheet = Sheets[Image];
      const TRect R = RectOf(Entry["frame"]);
      const TRect S = RectOf(Entry["spriteSourceSize"]);
      const TRgbaImage Whole = Enlarged(Composed[size_t(Frame)], Scale);
      EXPECT_EQ(Entry["sourceSize"]["w"].Int(), Whole.Width);
      EXPECT_EQ(Entry["sourceSize"]["h"].Int(), Whole.Height);
      EXPECT_EQ(Entry["trimmed"].BoolValue, !(S == TRect{0, 0, Whole.Width, Whole.Height}));
      EXPECT_EQ(Entry["duration"].Int(), Delays[size_t(Frame)]);
      ASSERT_EQ(S.W, R.W);
      ASSERT_EQ(S.H, R.H);
      const TRect Slot{R.X - Extrude, R.Y - Extrude, R.W + 2 * Extrude, R.H + 2 * Extrude};
      ASSERT_TRUE(Slot.X >= 0 && Slot.Y >= 0 && Slot.X + Slot.W <= Sheet.Width && Slot.Y + Slot.H <= Sheet.Height);
      EXPECT_EQ(CountDifferentPixels(Sheet.Crop(R.X, R.Y, R.W, R.H), Whole.Crop(S.X, S.Y, S.W, S.H)), 0);
      int64_t VisibleCut = 0;
      for (int32_t Y = 0; Y < Whole.Height; ++Y)
        for (int32_t X = 0; X < Whole.Width; ++X)
          if (!Overlap({X, Y, 1, 1}, S)) VisibleCut += Whole.At(X, Y)[3] != 0;
      EXPECT_EQ(VisibleCut, 0);
      int64_t BadExtrusion = 0;
      for (int32_t Y = Slot.Y; Y < Slot.Y + Slot.H; ++Y)
        for (int32_t X = Slot.X; X < Slot.X + Slot.W; ++X)
          BadExtrusion += !SamePixel(Sheet.At(X, Y), Sheet.At(std::clamp(X, R.X, R.X + R.W - 1),
                                                            std::clamp(Y, R.Y, R.Y + R.H - 1)));
      EXPECT_EQ(BadExtrusion, 0);
      std::vector<TRect>& Stored = Slots[Image];
      if (std::find(Stored.begin(), Stored.end(), Slot) == Stored.end()) {
        for (const TRect& Other : Stored) EXPECT_FALSE(Overlap(Other, Slot)) << "overlaps another cell";
        Stored.push_back(Slot);
      }
    }
    for (const auto& [Image, Sheet] : Sheets) {
      int64_t VisibleOutside = 0;
      for (int32_t Y = 0; Y < Sheet.Height; ++Y)
        for (int32_t X = 0; X < Sheet.Width; ++X) {
          bool Inside = false;
          for (const TRect& Slot : Slots[Image]) Inside = Inside || Overlap({X, Y, 1, 1}, Slot);
          if (!Inside) VisibleOutside += Sheet.At(X, Y)[3] != 0;
        }
      EXPECT_EQ(VisibleOutside, 0) << Image;
    }
  }
};

struct TLayoutCase {
  const char* Input;
  std::vector<std::string> Options;
  std::vector<TSize> Sheets; // sheet files in order: walk.png alone, or walk-0.png, walk-1.png, ...
  int32_t Frame;             // a frame whose place is worked out by hand
  const char* Image;
  TRect Rect;                // X < 0: size only
  int32_t SourceX, SourceY;
};

void PrintTo(const TLayoutCase& C, std::ostream* Out) {
  *Out << C.Input;
  for (const std::string& O : C.Options) *Out << ' ' << O;
}

class LayoutCases : public LayoutOptions, public testing::WithParamInterface<TLayoutCase> {};

TEST_P(LayoutCases, SheetsAndDataMatchTheHandWorkedLayout) {
  const TLayoutCase& C = GetParam();
  const std::string Stem = fs::path(C.Input).stem().string();
  fs::create_directory(Scratch.File("out"));
  std::vector<std::string> Arguments = {"sheet", C.Input, "-o", "out/" + Stem + ".png", "--data", "-q"};
  Arguments.insert(Arguments.end(), C.Options.begin(), C.Options.end());
  const TCliRun R = Run(Arguments);
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(R.Err, "");

  std::vector<std::string> Expected = {Stem + ".json"};
  for (size_t I = 0; I < C.Sheets.size(); ++I)
    Expected.push_back(C.Sheets.size() == 1 ? Stem + ".png" : Stem + "-" + std::to_string(I) + ".png");
  std::sort(Expected.begin(), Expected.end());
  std::vector<std::string> Written;
  for (const auto& Entry : fs::directory_iterator(Scratch.File("out"))) Written.push_back(Entry.path().filename());
  std::sort(Written.begin(), Written.end());
  ASSERT_EQ(Written, Expected);
  for (size_t I = 0; I < C.Sheets.size(); ++I) {
    const TRgbaImage Sheet = ReadPngWithLibpng(
        Scratch.File("out/" + (C.Sheets.size() == 1 ? Stem + ".png" : Stem + "-" + std::to_string(I) + ".png")));
    EXPECT_EQ(Sheet.Width, C.Sheets[I].W) << "sheet " << I;
    EXPECT_EQ(Sheet.Height, C.Sheets[I].H) << "sheet " << I;
  }

  const TJson Data = ParseFile("out/" + Stem + ".json");
  const TJson* Placed = nullptr;
  for (const TJson& Entry : Data["frames"].Items)
    if (FrameNumber(Entry["filename"].StringValue) == C.Frame) Placed = &Entry;
  ASSERT_NE(Placed, nullptr);
  EXPECT_EQ(Placed->Has("image") ? (*Placed)["image"].StringValue : Data["meta"]["image"].StringValue, C.Image);
  const TRect Rect = RectOf((*Placed)["frame"]);
  if (C.Rect.X >= 0) {
    EXPECT_EQ(Rect.X, C.Rect.X);
    EXPECT_EQ(Rect.Y, C.Rect.Y);
  }
  EXPECT_EQ(Rect.W, C.Rect.W);
  EXPECT_EQ(Rect.H, C.Rect.H);
  EXPECT_EQ((*Placed)["spriteSourceSize"]["x"].Int(), C.SourceX);
  EXPECT_EQ((*Placed)["spriteSourceSize"]["y"].Int(), C.SourceY);

  ExpectFramesRecoverable(C.Input, "out/" + Stem + ".json", std::stoi(OptionValue(C.Options, "--scale", "1")),
                          std::stoi(OptionValue(C.Options, "--extrude", "0")));
}

// walk.gif: 7 frames of 48 x 32, a ball of radius 8 around (6 + 6i, 16) on a transparent
// screen, so frame i shows columns max(0, 6i - 2) to min(47, 6i + 14) and rows 8 to 24.
// repeat.gif: 16 x 12 frames A B A B A and an empty one; A covers (2,3)-(5,6), B (8,5)-(11,8).
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutCases,
    testing::Values(
        // Never more columns than frames.
        TLayoutCase{"walk.gif", {"-c", "100"}, {{336, 32}}, 6, "walk.png", {288, 0, 48, 32}, 0, 0},
        // 2 columns give 96 x 128, the smallest longest side (3 give 144 x 96).
        TLayoutCase{"walk.gif", {"-c", "auto"}, {{96, 128}}, 6, "walk.png", {0, 96, 48, 32}, 0, 0},
        TLayoutCase{"walk.gif", {"--rows", "2"}, {{192, 64}}, 6, "walk.png", {96, 32, 48, 32}, 0, 0},
        // 2 columns and 3 rows fit in 100 pixels: 6 frames on the first sheet, 1 on the second.
        TLayoutCase{"walk.gif", {"--max-size", "100"}, {{96, 96}, {96, 32}}, 6, "walk-1.png", {0, 0, 48, 32}, 0, 0},
        // Powers of two within 100: 64, so one column of two rows per sheet.
        TLayoutCase{"walk.gif",
                    {"--max-size", "100", "--pot"},
                    {{64, 64}, {64, 64}, {64, 64}, {64, 32}},
                    6,
                    "walk-3.png",
                    {0, 0, 48, 32},
                    0,
                    0},
        TLayoutCase{"walk.gif", {"--pot", "--margin", "1"}, {{256, 128}}, 4, "walk.png", {49, 33, 48, 32}, 0, 0},
        // Rows 8 to 24 of every frame: 48 x 17 cells.
        TLayoutCase{"walk.gif", {"--trim"}, {{144, 51}}, 6, "walk.png", {0, 34, 48, 17}, 0, 8},
        // Frames 0 to 2 reach column 26 at most.
        TLayoutCase{"walk.gif", {"--trim", "--frames", "0-2"}, {{81, 17}}, 2, "walk.png", {54, 0, 27, 17}, 0, 8},
        // Cells of 96 x 64 with 1 pixel of extrusion: slots of 98 x 66, 2 apart, 3 from the edge.
        TLayoutCase{"walk.gif",
                    {"--scale", "2", "--extrude", "1", "--spacing", "2", "--margin", "3", "-c", "4"},
                    {{404, 140}},
                    6,
                    "walk.png",
                    {204, 72, 96, 64},
                    0,
                    0},
        // Widths 15, 17 x 5 and 14, all 17 high: one row of 114 is the least area (two rows need
        // at least 63 x 34). Scaled and extruded: slots 34, 38 x 5 and 32 wide, 38 high.
        TLayoutCase{"walk.gif", {"--sheet-type", "packed"}, {{114, 17}}, 6, "walk.png", {-1, 0, 14, 17}, 34, 8},
        TLayoutCase{"walk.gif",
                    {"--sheet-type", "packed", "--scale", "2", "--extrude", "2", "--spacing", "1", "--margin", "1"},
                    {{264, 40}},
                    0,
                    "walk.png",
                    {-1, 0, 30, 34},
                    0,
                    16},
        // Three cells (A, B, empty) for six frames.
        TLayoutCase{"repeat.gif", {"--merge-duplicates"}, {{48, 12}}, 4, "repeat.png", {0, 0, 16, 12}, 0, 0},
        // The shared box (2,3)-(11,8) of 10 x 6; one column is the most nearly square.
        TLayoutCase{"repeat.gif",
                    {"--merge-duplicates", "--trim", "-c", "auto"},
                    {{10, 18}},
                    3,
                    "repeat.png",
                    {0, 6, 10, 6},
                    2,
                    3},
        // The empty frame keeps one transparent pixel.
        TLayoutCase{"repeat.gif",
                    {"--merge-duplicates", "--sheet-type", "packed", "--extrude", "1"},
                    {{6, 15}},
                    5,
                    "repeat.png",
                    {-1, 0, 1, 1},
                    0,
                    0}));

// Packed sheets within a limit that holds only some frames each: every sheet stays within it
// and the frames can all be recovered.
TEST_F(LayoutOptions, PackedSheetsSplitWithinTheLimit) {
  fs::create_directory(Scratch.File("out"));
  const TCliRun R = Run({"sheet", "walk.gif", "-o", "out/walk.png", "--data", "-q", "--sheet-type", "packed",
                         "--max-size", "40", "--spacing", "1", "--extrude", "1"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  int32_t Sheets = 0;
  for (; fs::exists(Scratch.File("out/walk-" + std::to_string(Sheets) + ".png")); ++Sheets) {
    const TRgbaImage Sheet = ReadPngWithLibpng(Scratch.File("out/walk-" + std::to_string(Sheets) + ".png"));
    EXPECT_LE(Sheet.Width, 40);
    EXPECT_LE(Sheet.Height, 40);
  }
  // Slots of at most 19 x 19 with 1 pixel between them: four to a sheet of 40.
  EXPECT_EQ(Sheets, 2);
  ExpectFramesRecoverable("walk.gif", "out/walk.json", 1, 1);
}

// A batch with a limit: each input gets its own numbered sheets and one data file.
TEST_F(LayoutOptions, BatchesNumberEachInputsSheets) {
  fs::create_directory(Scratch.File("out"));
  // Cells of 48 x 17 (walk) and 10 x 6 (repeat): three of walk's frames to a sheet of 60.
  const TCliRun R = Run({"sheet", "walk.gif", "repeat.gif", "-o", "out/", "--data", "-q", "-j", "2", "--max-size",
                         "60", "--trim"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  for (const char* Name : {"walk-0.png", "walk-1.png", "walk-2.png", "walk.json", "repeat.png", "repeat.json"})
    EXPECT_TRUE(fs::exists(Scratch.File(std::string("out/") + Name))) << Name;
  ExpectFramesRecoverable("walk.gif", "out/walk.json", 1, 0);
  ExpectFramesRecoverable("repeat.gif", "out/repeat.json", 1, 0);
}

// One numbered sheet that exists already keeps the whole set from being written.
TEST_F(LayoutOptions, KeptSheetStopsTheWholeSet) {
  WriteBytes(Scratch.File("walk-1.png"), {'o', 'l', 'd'});
  TCliRun R = Run({"sheet", "walk.gif", "--max-size", "100", "--data"});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("walk-1.png\" already exists"), std::string::npos) << R.Err;
  EXPECT_EQ(Scratch.List(), (std::vector<std::string>{"repeat.gif", "walk-1.png", "walk.gif"}));
  R = Run({"sheet", "walk.gif", "--max-size", "100", "--data", "--force"});
  EXPECT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(ReadPngWithLibpng(Scratch.File("walk-1.png")).Width, 96);
}

// A sheet wider than common GPUs load is written with a warning naming the limit and the option;
// with --max-size at that limit there is no warning, and a frame wider than the limit is an error.
TEST_F(LayoutOptions, OversizedSheetWarnsAndMaxSizeLimits) {
  // One 1 x 1 frame on a 16385 x 1 screen, with a colour table of two entries.
  WriteBytes(Scratch.File("wide.gif"), {'G', 'I', 'F', '8', '9', 'a', 0x01, 0x40, 1, 0, 0x80, 0, 0, 0, 0, 0, 9, 9, 9,
                                        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B});
  TCliRun R = Run({"sheet", "wide.gif"});
  EXPECT_EQ(R.Code, 0) << R.Err;
  EXPECT_NE(R.Err.find("warning"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("16385 x 1"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("16384"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("--max-size"), std::string::npos) << R.Err;
  R = Run({"sheet", "wide.gif", "--force", "--json"});
  TJson J;
  std::string Error;
  ASSERT_TRUE(ParseJson(R.Out, J, Error)) << Error;
  EXPECT_NE(J["results"][0]["warning"].StringValue.find("16384"), std::string::npos);
  R = Run({"sheet", "wide.gif", "--force", "--max-size", "16384"});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("does not fit"), std::string::npos) << R.Err;
  EXPECT_EQ(R.Err.find("warning"), std::string::npos) << R.Err;
}

struct TUsageCase {
  std::vector<std::string> Arguments;
  const char* ErrorText;
};

void PrintTo(const TUsageCase& C, std::ostream* Out) {
  for (const std::string& A : C.Arguments) *Out << A << ' ';
}

class LayoutUsage : public LayoutOptions, public testing::WithParamInterface<TUsageCase> {};

TEST_P(LayoutUsage, IsRefusedWithAMessage) {
  const TCliRun R = Run(GetParam().Arguments);
  EXPECT_EQ(R.Code, 2);
  EXPECT_NE(R.Err.find(GetParam().ErrorText), std::string::npos) << R.Err;
  EXPECT_EQ(Scratch.List(), (std::vector<std::string>{"repeat.gif", "walk.gif"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutUsage,
    testing::Values(TUsageCase{{"sheet", "walk.gif", "--sheet-type", "packed", "-c", "4"}, "packed"},
                    TUsageCase{{"sheet", "walk.gif", "--sheet-type", "tight"}, "sheet-type"},
                    TUsageCase{{"sheet", "walk.gif", "--scale", "0"}, "scale"},
                    TUsageCase{{"sheet", "walk.gif", "--max-size", "0"}, "max-size"}));

} // namespace
