// The combinations a sheet request refuses, each said in the words the command line prints, and
// the requests that pass. Nothing is read or written: a name only counts as a folder when it ends
// in "/" or is one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "RequestProblems.h"

namespace fs = std::filesystem;

namespace {

// One row of the parameterised suite: a label, a change applied to the one-GIF request, text the
// first problem must contain, and what to pass as RequestProblems' second argument.
struct TProblemCase {
  const char* Name;
  std::function<void(TSheetRequest&)> Change;
  const char* Problem; // nullptr: none
  // Only the "SheetToStandardOutputWithJson" row sets this, showing that -o - is refused when
  // standard output is taken even without data.
  bool StandardOutputBusy = false;
};

// gtest uses PrintTo to show a parameter in failure messages; printing just the name avoids a dump
// of the std::function.
void PrintTo(const TProblemCase& C, std::ostream* Out) { *Out << C.Name; }

// The base every row starts from: one GIF input, no output and default options, which passes
// unchanged as the "Plain" row shows.
TSheetRequest OneGif() {
  TSheetRequest R;
  R.Inputs = {"walk.gif"};
  return R;
}

class RequestProblemCases : public testing::TestWithParam<TProblemCase> {};

// Only the first problem is checked, and by substring, so a row holds as long as its rule is
// reported before any other; a nullptr row demands no problem at all.
TEST_P(RequestProblemCases, SayWhatCannotBeCombined) {
  TSheetRequest R = OneGif();
  GetParam().Change(R);
  const std::vector<std::string> Problems = RequestProblems(R, GetParam().StandardOutputBusy);
  if (GetParam().Problem == nullptr) {
    // The streamed message is evaluated only when the expectation fails, that is when the list is
    // not empty.
    EXPECT_TRUE(Problems.empty()) << Problems.front();
    return;
  }
  ASSERT_FALSE(Problems.empty());
  EXPECT_NE(Problems.front().find(GetParam().Problem), std::string::npos) << Problems.front();
}

// Switches to the ImageMagick engine; the rows chain it with further assignments through the comma
// operator.
const auto Magick = [](TSheetRequest& R) { R.Engine = TSheetEngine::ImageMagick; };

INSTANTIATE_TEST_SUITE_P(
    Rules, RequestProblemCases,
    testing::Values(
        TProblemCase{"Plain", [](TSheetRequest&) {}, nullptr},
        TProblemCase{"EveryLayoutOptionTogether",
                     [](TSheetRequest& R) {
                       // The built-in engine accepts all of these at once: automatic columns
                       // (Columns 0 marked as given), a size limit, trimming, a frame range, and a
                       // page with zoom, which is allowed because the data is Css and WriteHtml is
                       // set.
                       R.Columns = 0, R.ColumnsGiven = true, R.MaxSize = 64, R.PowerOfTwo = true, R.Trim = true;
                       R.MergeDuplicates = true, R.Scale = 2, R.Extrude = 1, R.Spacing = 2, R.Margin = 3;
                       R.Frames = "0-3", R.WriteData = true, R.DataFormat = TSheetDataFormat::Css;
                       R.WriteHtml = true, R.HtmlZoom = 2;
                     },
                     nullptr},
        TProblemCase{"MagickWithColumns", [](TSheetRequest& R) { Magick(R), R.Columns = 5, R.ColumnsGiven = true; },
                     nullptr},
        TProblemCase{"MagickWithSpacing", [](TSheetRequest& R) { Magick(R), R.Spacing = 1; },
                     "work with the built-in engine only; the ImageMagick workflow writes the sheet beside its input"},
        TProblemCase{"MagickWithData", [](TSheetRequest& R) { Magick(R), R.WriteData = true; }, "--data work with"},
        TProblemCase{"MagickWithTrim", [](TSheetRequest& R) { Magick(R), R.Trim = true; },
                     "--extrude work with the built-in engine only"},
        TProblemCase{"MagickWithAutoColumns", [](TSheetRequest& R) { Magick(R), R.Columns = 0; }, "-c auto"},
        TProblemCase{"MagickFolderWithoutMagick", [](TSheetRequest& R) { R.MagickDir = "/opt/im"; },
                     "--magick-dir is used only with --engine magick"},
        TProblemCase{"PackedWithColumns",
                     [](TSheetRequest& R) { R.SheetType = TSheetType::Packed, R.ColumnsGiven = true; },
                     "a packed sheet places its frames itself"},
        TProblemCase{"PackedWithRows", [](TSheetRequest& R) { R.SheetType = TSheetType::Packed, R.Rows = 2; },
                     "a packed sheet places its frames itself"},
        TProblemCase{"ColumnsAndRows", [](TSheetRequest& R) { R.ColumnsGiven = true, R.Rows = 2; },
                     "give either --columns or --rows, not both"},
        TProblemCase{"UnreadableFrames", [](TSheetRequest& R) { R.Frames = "3-x"; }, "3-x"},
        TProblemCase{"PageWithoutStylesheet", [](TSheetRequest& R) { R.WriteData = true, R.WriteHtml = true; },
                     "--html writes a page for the stylesheet data"},
        TProblemCase{"ZoomWithoutPage", [](TSheetRequest& R) { R.HtmlZoom = 2; },
                     "--html-zoom sizes the page that --html writes"},
        TProblemCase{"FrameNamesInJsonHash",
                     [](TSheetRequest& R) { R.DataFormat = TSheetDataFormat::JsonHash, R.FrameNameFormat = "{frame0}"; },
                     "json-hash keeps Aseprite's frame numbers"},
        TProblemCase{"FrameNamesInGodot",
                     [](TSheetRequest& R) { R.DataFormat = TSheetDataFormat::Godot, R.FrameNameFormat = "f{frame}"; },
                     "godot data names no frames"},
        TProblemCase{"FrameNamesInPixi",
                     [](TSheetRequest& R) { R.DataFormat = TSheetDataFormat::Pixi, R.FrameNameFormat = "f{frame}"; },
                     nullptr},
        TProblemCase{"SheetToStandardOutputWithData", [](TSheetRequest& R) { R.Output = "-", R.WriteData = true; },
                     "-o - writes one sheet to standard output"},
        TProblemCase{"SheetToStandardOutputWithJson", [](TSheetRequest& R) { R.Output = "-"; },
                     "-o - writes one sheet to standard output", true},
        TProblemCase{"SheetToStandardOutput", [](TSheetRequest& R) { R.Output = "-"; }, nullptr},
        TProblemCase{"SheetsOfTwoInputsToStandardOutput",
                     [](TSheetRequest& R) { R.Inputs = {"walk.gif", "walk.gif"}, R.Output = "-"; },
                     "it takes a single input"},
        TProblemCase{"StandardInputAmongOthers",
                     [](TSheetRequest& R) { R.Inputs = {"-", "walk.gif"}, R.Output = "out/"; }, "converted alone"},
        TProblemCase{"StandardInputBesideItself", [](TSheetRequest& R) { R.Inputs = {"-"}; },
                     "the input \"-\" (standard input) is converted alone, and needs -o FILE"},
        TProblemCase{"StandardInputIntoAFolder", [](TSheetRequest& R) { R.Inputs = {"-"}, R.Output = "out/"; },
                     "converted alone"},
        TProblemCase{"StandardInputToAFile", [](TSheetRequest& R) { R.Inputs = {"-"}, R.Output = "w.png"; }, nullptr},
        TProblemCase{"SeveralInputsOneFile", [](TSheetRequest& R) { R.Inputs = {"a.gif", "b.gif"}, R.Output = "w.png"; },
                     "with several inputs, -o/--output must name a folder"},
        TProblemCase{"SeveralInputsOneDataFile",
                     [](TSheetRequest& R) { R.Inputs = {"a.gif", "b.gif"}, R.WriteData = true, R.DataFile = "d.json"; },
                     "with several inputs, --data takes no file name"},
        TProblemCase{"TwoInputsOneSheet", [](TSheetRequest& R) { R.Inputs = {"walk.gif", "walk.apng"}; },
                     "\"walk.gif\" and \"walk.apng\" would both be written to \"walk.png\""},
        TProblemCase{"PhaserAnimationsOnAnotherData",
                     [](TSheetRequest& R) {
                       // The Phaser companion of "w.gif" is "w.anims.json", which is also the data
                       // file of "w.anims.gif", so the clash check covers companion files and not
                       // only sheets and data.
                       R.Inputs = {"w.gif", "w.anims.gif"}, R.WriteData = true, R.DataFormat = TSheetDataFormat::Phaser;
                     },
                     "\"w.anims.json\" would be both the data of \"w.gif\" and the data of \"w.anims.gif\""},
        TProblemCase{"PagedSheetOnAnotherSheet",
                     [](TSheetRequest& R) { R.Inputs = {"w.gif", "w-1.gif"}, R.MaxSize = 64; },
                     "\"w-1.png\" would be both the sheet of \"w-1.gif\" and one of the sheets of \"w.gif\" split by "
                     "--max-size (w-0.png, w-1.png, ...)"},
        TProblemCase{"PagedSheetOnItsData",
                     [](TSheetRequest& R) {
                       // With MaxSize set, "p.png" may be split into "p-0.png", "p-1.png" and so
                       // on; a data file named "p-1.png" meets one of those pages of the same
                       // input.
                       R.Inputs = {"w.gif"}, R.Output = "p.png", R.WriteData = true, R.DataFile = "p-1.png";
                       R.MaxSize = 64;
                     },
                     "\"p-1.png\" would be both the data of \"w.gif\" and one of the sheets of \"w.gif\""}));

// A packed atlas with its sheet named "a.png" unless told otherwise, which is the kind of output
// an atlas needs in order to pass.
TSheetRequest Atlas(std::vector<std::string> Inputs, std::string Output = "a.png") {
  TSheetRequest R;
  R.Atlas = true;
  R.SheetType = TSheetType::Packed;
  R.Inputs = std::move(Inputs);
  R.Output = std::move(Output);
  return R;
}

TEST(AtlasRequest, NeedsOneSheetNameAndDistinctAnimations) {
  // The same file may be read twice when the second copy takes another name, since only the
  // animation names must differ.
  EXPECT_TRUE(RequestProblems(Atlas({"walk.gif", "run=walk.gif"})).empty());
  const struct {
    TSheetRequest Request;
    const char* Problem;
  } Cases[] = {
      {Atlas({"walk.gif", "repeat.gif"}, ""), "an atlas needs -o FILE, the name of its sheet"},
      {Atlas({"walk.gif", "repeat.gif"}, "out/"), "an atlas needs -o FILE"},
      {Atlas({"walk.gif", "repeat.gif"}, "-"), "an atlas needs -o FILE"},
      {Atlas({"walk.gif", "walk=repeat.gif"}), "two animations are called \"walk\"; name them with NAME=FILE"},
      {Atlas({"walk.gif", "-"}), "an atlas reads its animations from files, not from standard input"},
  };
  // Refused here: no output, a folder or standard output as the atlas sheet, a NAME= that repeats
  // the name "walk" which the first input takes from its file name, and "-" among the inputs.
  for (const auto& C : Cases) {
    const std::vector<std::string> Problems = RequestProblems(C.Request);
    ASSERT_FALSE(Problems.empty()) << C.Problem;
    EXPECT_NE(Problems.front().find(C.Problem), std::string::npos) << Problems.front();
  }
}

TEST(AtlasRequest, TakesEveryFrameWithTheBuiltInEngineAndNamesFramesByTitle) {
  // A frame selection and trimming are each refused with a message that mentions --frames.
  for (const auto& Change : std::vector<std::function<void(TSheetRequest&)>>{
           [](TSheetRequest& R) { R.Frames = "0"; }, [](TSheetRequest& R) { R.Trim = true; }}) {
    TSheetRequest R = Atlas({"walk.gif", "repeat.gif"});
    Change(R);
    const std::vector<std::string> Problems = RequestProblems(R);
    ASSERT_FALSE(Problems.empty());
    EXPECT_NE(Problems.front().find("--frames"), std::string::npos) << Problems.front();
  }
  // A Pixi atlas of several animations refuses a frame name format without {title} and accepts
  // "{title}/{frame}".
  TSheetRequest R = Atlas({"walk.gif", "repeat.gif"});
  R.WriteData = true;
  R.DataFormat = TSheetDataFormat::Pixi;
  R.FrameNameFormat = "{frame}";
  ASSERT_FALSE(RequestProblems(R).empty());
  EXPECT_NE(RequestProblems(R).front().find("--filename-format needs {title}"), std::string::npos);
  R.FrameNameFormat = "{title}/{frame}";
  EXPECT_TRUE(RequestProblems(R).empty());
}

} // namespace
