// The built-in engine against ImageMagick 6 itself, and against reference frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "SheetJob.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs one sheet job on a file with the given grid options. An empty Frames leaves the job's frame
// selection unset, and exceptions from RunSheetJob reach the caller. The result gives the tests
// the layout and the placed frames.
TSheetJobResult BuildSheet(const std::string& Input, const std::string& Output, int32_t Columns,
                           int32_t Spacing = 0, int32_t Margin = 0, const std::string& Frames = "",
                           TGifRules Rules = TGifRules::Browser) {
  TSheetJob Job;
  Job.Rules = Rules;
  Job.Input = Input;
  Job.Output = Output;
  Job.Options.Columns = Columns;
  Job.Options.Spacing = Spacing;
  Job.Options.Margin = Margin;
  if (!Frames.empty()) Job.Options.Frames = ParseFrameSelection(Frames);
  return RunSheetJob(Job);
}

// One montage comparison: a fixture file and the number of columns for both sheets.
struct TMontageCase {
  const char* Fixture;
  int32_t Columns;
};

// gtest calls this to show the parameter in test names and failures, instead of dumping its bytes.
void PrintTo(const TMontageCase& C, std::ostream* Out) { *Out << C.Fixture << " in " << C.Columns << " columns"; }

class SheetMatchesMontage : public testing::TestWithParam<TMontageCase> {};

// On files where ImageMagick's composition rules and ours agree, the sheet is ImageMagick's own
// `montage -coalesce` result pixel for pixel.
TEST_P(SheetMatchesMontage, PixelForPixel) {
  if (!ImageMagickAvailable()) GTEST_SKIP() << "ImageMagick 6 is not installed";
  const TMontageCase& C = GetParam();
  TScratchFolder Scratch;
  const std::string Input = SheetFixture(C.Fixture);
  // Both sheets use the same column count. The sizes are asserted first, so pixels are only
  // counted on images of the same shape.
  BuildSheet(Input, Scratch.File("ours.png"), C.Columns);
  MontageOneRun(Input, C.Columns, Scratch.File("montage.png"));
  const TRgbaImage Ours = ReadPngWithLibpng(Scratch.File("ours.png"));
  const TRgbaImage Theirs = ReadPngWithLibpng(Scratch.File("montage.png"));
  ASSERT_EQ(Ours.Width, Theirs.Width);
  ASSERT_EQ(Ours.Height, Theirs.Height);
  EXPECT_EQ(CountDifferentPixels(Ours, Theirs), 0);
}

// walk.gif at 1 and at 30 columns covers a single column and a row wider than the frames, which
// leaves empty cells.
INSTANTIATE_TEST_SUITE_P(Fixtures, SheetMatchesMontage,
                         testing::Values(TMontageCase{"walk.gif", 3}, TMontageCase{"walk.gif", 1},
                                         TMontageCase{"walk.gif", 30}, TMontageCase{"stack.gif", 3},
                                         TMontageCase{"stack.gif", 2}, TMontageCase{"previous.gif", 3},
                                         TMontageCase{"previous.gif", 4}, TMontageCase{"local-colours.gif", 3},
                                         TMontageCase{"still.gif", 3}));

// Every GIF fixture through the built-in engine (browser rules, the default) and through
// ImageMagick's one-run montage. Where the two disagree the file is named here with the reason;
// any other difference, or a listed one that went away, fails.
const std::map<std::string, std::string> KnownMontageDifferences = {
    {"oversized-frames.gif", "a first frame larger than the screen grows the canvas, as browsers show it; "
                             "ImageMagick keeps the screen's size and cuts the frame"},
    {"truncated.gif", "ImageMagick refuses a file cut inside a frame; browsers (and we, with a warning) show what "
                      "was decoded"},
    {"delay-of-dropped-last-frame.gif", "the last frame's data is broken: ImageMagick refuses the file, we show "
                                        "the pixels decoded with a warning"},
};

// Every .gif under both fixture folders is collected and sorted so the run order is fixed. The
// lower bound of 25 fails the test if the source path finds few or no fixtures.
TEST(SheetMatchesMontage, EveryGifFixtureOrANamedDifference) {
  if (!ImageMagickAvailable()) GTEST_SKIP() << "ImageMagick 6 is not installed";
  std::vector<std::string> Files;
  for (const char* Folder : {"tests/fixtures/gif", "tests/fixtures/sheet"})
    for (const auto& Entry : fs::recursive_directory_iterator(fs::path(TESSARY_SOURCE_DIR) / Folder))
      if (Entry.path().extension() == ".gif") Files.push_back(Entry.path().string());
  std::sort(Files.begin(), Files.end());
  ASSERT_GE(Files.size(), 25u);
  TScratchFolder Scratch;
  std::map<std::string, std::string> Differences;
  for (const std::string& File : Files) {
    const std::string Name = fs::path(File).filename().string();
    std::string OursFailed;
    // The old outputs are deleted so that a failed run cannot leave the previous file's PNG behind
    // to be read.
    fs::remove(Scratch.File("ours.png"));
    fs::remove(Scratch.File("montage.png"));
    try {
      BuildSheet(File, Scratch.File("ours.png"), 3);
    } catch (const std::exception& E) {
      OursFailed = E.what();
    }
    std::string Log;
    // The montage arguments mirror the built-in sheet: 3 columns, no gaps (+0+0) and a transparent
    // background. A nonzero exit code counts as failure, and the program's output goes to Log.
    const bool TheirsFailed = RunProgram({"montage", File, "-coalesce", "-tile", "3x", "-geometry", "+0+0",
                                          "-background", "none", Scratch.File("montage.png")},
                                         &Log) != 0;
    // A file is only recorded when exactly one side failed; when both fail they agree, and the
    // file is skipped.
    if (!OursFailed.empty() || TheirsFailed) {
      if (OursFailed.empty() != !TheirsFailed)
        Differences[Name] = OursFailed.empty() ? "only ImageMagick fails: " + Log : "only we fail: " + OursFailed;
      continue;
    }
    const TRgbaImage Ours = ReadPngWithLibpng(Scratch.File("ours.png"));
    const TRgbaImage Theirs = ReadPngWithLibpng(Scratch.File("montage.png"));
    if (Ours.Width != Theirs.Width || Ours.Height != Theirs.Height)
      Differences[Name] = "size " + std::to_string(Ours.Width) + "x" + std::to_string(Ours.Height) + " against " +
                          std::to_string(Theirs.Width) + "x" + std::to_string(Theirs.Height);
    else if (const int64_t Count = CountDifferentPixels(Ours, Theirs))
      Differences[Name] = std::to_string(Count) + " pixels differ";
  }
  // The check runs both ways: a difference that is not listed fails, and a listed file that now
  // matches fails too.
  for (const auto& [Name, Found] : Differences)
    EXPECT_TRUE(KnownMontageDifferences.count(Name)) << Name << ": " << Found;
  for (const auto& [Name, Reason] : KnownMontageDifferences)
    EXPECT_TRUE(Differences.count(Name)) << Name << " now matches ImageMagick (listed: " << Reason << ")";
}

// The window's pipeline writes the coalesced frames to a temporary GIF, which must re-quantise
// frames that mix the colours of two local tables. The built-in engine has no such step.
TEST(SheetColourExactness, KeepsColoursTheTwoRunPipelineLoses) {
  if (!ImageMagickAvailable()) GTEST_SKIP() << "ImageMagick 6 is not installed";
  TScratchFolder Scratch;
  const std::string Input = SheetFixture("local-colours.gif");
  BuildSheet(Input, Scratch.File("ours.png"), 3);
  MontageOneRun(Input, 3, Scratch.File("one-run.png"));
  MontageTwoRuns(Input, 3, Scratch.File("coalesced.gif"), Scratch.File("two-runs.png"));
  const TRgbaImage Ours = ReadPngWithLibpng(Scratch.File("ours.png"));
  const TRgbaImage OneRun = ReadPngWithLibpng(Scratch.File("one-run.png"));
  const TRgbaImage TwoRuns = ReadPngWithLibpng(Scratch.File("two-runs.png"));

  // The built-in engine must still match the one-run montage exactly on this file.
  EXPECT_EQ(CountDifferentPixels(Ours, OneRun), 0);
  // A composed frame here holds more colours than a GIF frame can.
  std::set<uint32_t> Colours;
  // The second cell is cropped at x 96. Only RGB is packed into 24 bits, so alpha is ignored. More
  // than 256 distinct colours cannot fit one GIF palette.
  const TRgbaImage SecondCell = Ours.Crop(96, 0, 96, 64);
  for (size_t I = 0; I < SecondCell.Pixels.size(); I += 4)
    Colours.insert(uint32_t(SecondCell.Pixels[I]) << 16 | uint32_t(SecondCell.Pixels[I + 1]) << 8 |
                   SecondCell.Pixels[I + 2]);
  EXPECT_GT(Colours.size(), 256u);
  // The two-run pipeline changes a large share of the pixels.
  ASSERT_EQ(TwoRuns.Width, Ours.Width);
  ASSERT_EQ(TwoRuns.Height, Ours.Height);
  // The two-run sheet must differ in more than a tenth of all pixels.
  EXPECT_GT(CountDifferentPixels(Ours, TwoRuns), int64_t(Ours.Width) * Ours.Height / 10);
}

TEST(SheetSpacing, CellsMoveApartAndGapsStayTransparent) {
  TScratchFolder Scratch;
  const std::string Input = SheetFixture("walk.gif");
  BuildSheet(Input, Scratch.File("plain.png"), 3);
  // Spacing 4 and margin 6: the width is 6 + 3 * 48 + 2 * 4 + 6 = 164, and the height for 3 rows
  // is 6 + 96 + 8 + 6 = 116.
  const TSheetJobResult Spaced = BuildSheet(Input, Scratch.File("spaced.png"), 3, 4, 6);
  const TRgbaImage Plain = ReadPngWithLibpng(Scratch.File("plain.png"));
  const TRgbaImage Sheet = ReadPngWithLibpng(Scratch.File("spaced.png"));
  ASSERT_EQ(Sheet.Width, 6 + 48 * 3 + 4 * 2 + 6);
  ASSERT_EQ(Sheet.Height, 6 + 32 * 3 + 4 * 2 + 6);
  const TSheetLayout& L = Spaced.Sheet.Layout;
  int64_t OpaqueInCells = 0;
  for (int32_t Cell = 0; Cell < 9; ++Cell) {
    // The plain sheet has no gaps, so cell c lies at ((c % 3) * 48, (c / 3) * 32). The spaced
    // sheet's cell is found through the layout's CellLeft and CellTop.
    const TRgbaImage Expected = Plain.Crop((Cell % 3) * 48, (Cell / 3) * 32, 48, 32);
    EXPECT_EQ(CountDifferentPixels(Sheet.Crop(L.CellLeft(Cell), L.CellTop(Cell), 48, 32), Expected), 0) << Cell;
  }
  for (int32_t Y = 0; Y < Sheet.Height; ++Y)
    for (int32_t X = 0; X < Sheet.Width; ++X) {
      // Cells repeat every 48 + 4 = 52 pixels across and every 32 + 4 = 36 down after the 6-pixel
      // margin. A pixel is in a cell when its offset within that step falls inside the cell size.
      const bool InCell = X >= 6 && X < Sheet.Width - 6 && Y >= 6 && Y < Sheet.Height - 6 && (X - 6) % 52 < 48 &&
                          (Y - 6) % 36 < 32;
      // ASSERT stops at the first visible pixel in a gap, so a broken sheet cannot flood the log.
      if (!InCell) ASSERT_EQ(Sheet.At(X, Y)[3], 0) << X << "," << Y;
      else OpaqueInCells += Sheet.At(X, Y)[3] != 0;
    }
  // At least one visible pixel must be in the cells, so fully transparent cells, which would pass
  // the gap check, fail here.
  EXPECT_GT(OpaqueInCells, 0);
}

TEST(SheetFrameSelection, PlacesTheChosenFramesInAnimationOrder) {
  TScratchFolder Scratch;
  const std::string Input = SheetFixture("walk.gif");
  BuildSheet(Input, Scratch.File("all.png"), 1);
  // The selection "5,1" is placed in animation order as {1, 5} on a 2-column, 96 x 32 sheet. The
  // one-column reference sheet has frame n at y = 32 * n.
  const TSheetJobResult Picked = BuildSheet(Input, Scratch.File("picked.png"), 2, 0, 0, "5,1");
  EXPECT_EQ(Picked.Sheet.PlacedFrames, (std::vector<int32_t>{1, 5}));
  const TRgbaImage All = ReadPngWithLibpng(Scratch.File("all.png"));
  const TRgbaImage Sheet = ReadPngWithLibpng(Scratch.File("picked.png"));
  ASSERT_EQ(Sheet.Width, 96);
  ASSERT_EQ(Sheet.Height, 32);
  EXPECT_EQ(CountDifferentPixels(Sheet.Crop(0, 0, 48, 32), All.Crop(0, 32 * 1, 48, 32)), 0);
  EXPECT_EQ(CountDifferentPixels(Sheet.Crop(48, 0, 48, 32), All.Crop(0, 32 * 5, 48, 32)), 0);
}

// Animated PNGs go through the core's own APNG composition (under the library's rules, which show
// every frame the file holds: Chromium stops at apng-clipped's frame that leaves the canvas);
// each cell must equal the fixture's reference picture of that composed frame.
TEST(SheetFromApng, CellsEqualReferenceFrames) {
  const fs::path Folder = fs::path(TESSARY_SOURCE_DIR) / "tests/fixtures/png";
  int32_t Checked = 0;
  for (const auto& Entry : fs::directory_iterator(Folder)) {
    const std::string Name = Entry.path().filename().string();
    // Only the animated files are taken. Their reference pictures, named ".frame" + index, are
    // skipped here and collected below, counting from frame0 until the first missing index.
    if (Name.rfind("apng-", 0) != 0 || Name.find(".frame") != std::string::npos || Entry.path().extension() != ".png")
      continue;
    const std::string Stem = Entry.path().stem().string();
    std::vector<std::string> References;
    for (int32_t I = 0; fs::exists(Folder / (Stem + ".frame" + std::to_string(I) + ".png")); ++I)
      References.push_back((Folder / (Stem + ".frame" + std::to_string(I) + ".png")).string());
    // libpng's simplified reader treats 16-bit samples as linear light and converts them to sRGB
    // when asked for 8 bits, so its reading of a 16-bit reference is not comparable.
    if (References.size() < 2 || Name.find("16") != std::string::npos) continue;
    SCOPED_TRACE(Name);
    TScratchFolder Scratch;
    TSheetJobResult Result;
    try {
      Result = BuildSheet(Entry.path().string(), Scratch.File("sheet.png"), 1, 0, 0, "", TGifRules::Library);
    } catch (const std::exception& E) {
      ADD_FAILURE() << E.what();
      continue;
    }
    const TRgbaImage Sheet = ReadPngWithLibpng(Scratch.File("sheet.png"));
    // An ASSERT here ends the whole test, not just this file.
    ASSERT_EQ(Result.Sheet.PlacedFrames.size(), References.size());
    for (size_t I = 0; I < References.size(); ++I) {
      const TRgbaImage Reference = ReadPngWithLibpng(References[I]);
      EXPECT_EQ(CountDifferentPixels(Sheet.Crop(0, int32_t(I) * Reference.Height, Reference.Width, Reference.Height),
                                     Reference),
                0)
          << "frame " << I;
    }
    ++Checked;
  }
  // More than three files must have been checked, so a fixture folder that was silently skipped
  // fails the test.
  EXPECT_GT(Checked, 3);
}

} // namespace
