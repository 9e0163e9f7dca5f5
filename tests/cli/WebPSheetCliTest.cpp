// WebP sheets through the program: every layout written as WebP holds exactly the pixels of the
// same layout written as PNG (each decoded by its own library: libwebp, libpng), the data names
// the .webp files, and what cannot be asked of a WebP sheet is refused before anything is read.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"
#include "LibwebpReference.h"
#include "MiniJson.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

class WebPSheetCli : public TCliFolderTest {
protected:
  // The fixture starts from the two GIFs the cases below name.
  WebPSheetCli() : TCliFolderTest({"walk.gif", "repeat.gif"}) {}

  // The sheets a run wrote, from its JSON results.
  std::vector<std::string> SheetsOf(const TCliRun& R) {
    TJson Results;
    std::string Error;
    EXPECT_TRUE(ParseJson(R.Out, Results, Error)) << Error << "\n" << R.Out;
    // "outputs" lists several sheets; a single one is "output".
    const TJson& Result = Results["results"][0];
    // A one-sheet result is returned as a list of one, so callers treat both alike.
    if (!Result.Has("outputs")) return {Result["output"].StringValue};
    std::vector<std::string> Sheets;
    for (const TJson& Name : Result["outputs"].Items) Sheets.push_back(Name.StringValue);
    return Sheets;
  }
};

struct TLayoutCase {
  const char* Name;
  std::vector<std::string> Arguments; // the command and its inputs and options, without -o
};

class WebPSheetLayouts : public WebPSheetCli, public testing::WithParamInterface<TLayoutCase> {};

TEST_P(WebPSheetLayouts, HoldThePngSheetsPixels) {
  const TLayoutCase& Case = GetParam();
  // The two runs share every argument but -o and the data path; webp.json keeps the WebP run's
  // data apart from the PNG run's.
  std::vector<std::string> Png = Case.Arguments, WebP = Case.Arguments;
  for (const std::string& A : {std::string("-o"), std::string("out.png"), std::string("--data"), std::string("--json")})
    Png.push_back(A);
  for (const std::string& A : {std::string("-o"), std::string("out.webp"), std::string("--data=webp.json"),
                               std::string("--json")})
    WebP.push_back(A);
  const TCliRun RPng = Run(Png), RWebP = Run(WebP);
  ASSERT_EQ(RPng.Code, 0) << RPng.Err;
  ASSERT_EQ(RWebP.Code, 0) << RWebP.Err;
  const std::vector<std::string> PngSheets = SheetsOf(RPng), WebPSheets = SheetsOf(RWebP);
  // Both runs must split into the same number of sheets, compared pair by pair in order.
  ASSERT_EQ(WebPSheets.size(), PngSheets.size());
  // An empty list would let the loop below check nothing.
  ASSERT_FALSE(WebPSheets.empty());
  for (size_t I = 0; I < PngSheets.size(); ++I) {
    SCOPED_TRACE(WebPSheets[I]);
    EXPECT_EQ(fs::path(WebPSheets[I]).extension(), ".webp");
    // Only the file name of each result is kept, so the file is looked up in the scratch folder
    // whatever path the result gives.
    const TRgbaImage Expected = ReadPngWithLibpng(Scratch.File(fs::path(PngSheets[I]).filename().string()));
    TLibwebpAnimation Got;
    ASSERT_TRUE(DecodeWithLibwebp(ReadBytes(Scratch.File(fs::path(WebPSheets[I]).filename().string())), Got));
    // A sheet is one still picture, so the WebP must decode to one frame.
    ASSERT_EQ(Got.Frames, 1);
    EXPECT_EQ(Got.Width, Expected.Width);
    EXPECT_EQ(Got.Height, Expected.Height);
    // Exact, colours under transparent pixels included.
    EXPECT_TRUE(Got.Canvases[0] == Expected.Pixels);
  }
  // The data names the WebP sheets.
  const std::vector<uint8_t> Bytes = ReadBytes(Scratch.File("webp.json"));
  const std::string Data(Bytes.begin(), Bytes.end());
  // A split run numbers its sheets, so the first is out-0.webp; a single sheet is out.webp, and no
  // .png may appear.
  EXPECT_NE(Data.find("out" + std::string(PngSheets.size() > 1 ? "-0" : "") + ".webp"), std::string::npos) << Data;
  EXPECT_EQ(Data.find(".png"), std::string::npos) << Data;
}

// The layouts cover trimming with spacing and margin, packing with extrusion, merged duplicates
// scaled by 2, sheets split by --max-size in grid and packed form, and an atlas of two inputs.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WebPSheetLayouts,
    testing::Values(TLayoutCase{"grid", {"sheet", "walk.gif"}},
                    TLayoutCase{"trimmed", {"sheet", "walk.gif", "--trim", "-c", "auto", "--spacing", "2", "--margin", "1"}},
                    TLayoutCase{"packed", {"sheet", "walk.gif", "--sheet-type", "packed", "--extrude", "1"}},
                    TLayoutCase{"merged", {"sheet", "repeat.gif", "--merge-duplicates", "--scale", "2"}},
                    TLayoutCase{"multipack", {"sheet", "walk.gif", "--max-size", "100"}},
                    TLayoutCase{"packedMultipack", {"sheet", "walk.gif", "--sheet-type", "packed", "--max-size", "40"}},
                    TLayoutCase{"atlas", {"atlas", "walk.gif", "run=repeat.gif"}}),
    [](const testing::TestParamInfo<TLayoutCase>& Info) { return std::string(Info.param.Name); });

TEST_F(WebPSheetCli, FormatNamesTheSheetBesideItsInput) {
  // Without -o, --format webp alone turns the sheet's name beside walk.gif into walk.webp, and the
  // data names it.
  const TCliRun R = Run({"sheet", "walk.gif", "--format", "webp", "--data"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_TRUE(fs::exists(Scratch.File("walk.webp")));
  EXPECT_FALSE(fs::exists(Scratch.File("walk.png")));
  EXPECT_EQ(ParseFile("walk.json")["meta"]["image"].StringValue, "walk.webp");
}

TEST_F(WebPSheetCli, RefusesWhatAWebPSheetCannotBe) {
  // All four conflicts are usage errors, exit code 2, and the listing taken before them must be
  // unchanged after all four.
  const std::vector<std::string> Before = Scratch.List();
  for (const auto& [Arguments, Says] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"sheet", "walk.gif", "-o", "a.webp", "--format", "png"}, "-o names a .webp file"},
           {{"sheet", "walk.gif", "-o", "a.png", "--format", "webp"}, "-o names a .png file"},
           {{"sheet", "walk.gif", "-o", "a.webp", "--color-mode", "indexed"}, "finds a palette itself"},
           {{"sheet", "walk.gif", "--format", "webp", "--engine", "magick"}, "built-in engine only"}}) {
    const TCliRun R = Run(Arguments);
    EXPECT_EQ(R.Code, 2) << Arguments.back();
    EXPECT_NE(R.Err.find(Says), std::string::npos) << R.Err;
  }
  EXPECT_EQ(Scratch.List(), Before);
}

} // namespace
