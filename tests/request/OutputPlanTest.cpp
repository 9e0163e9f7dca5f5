// The names a request's outputs get, for the command line and the window alike: beside the input,
// in a folder or as given; the data beside the sheet with its format's extension, the page beside
// the data, and the files some formats add.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "OutputPlan.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own, removed afterwards; nothing is written into it.
class TScratchFolder {
public:
  // mkdtemp replaces the trailing XXXXXX of the template in place, which is why the writable
  // buffer from data() is passed and then kept as the path; when mkdtemp returns null the path is
  // left empty.
  TScratchFolder() {
    std::string Template = (fs::temp_directory_path() / "tessary-plan-XXXXXX").string();
    FPath = mkdtemp(Template.data()) ? Template : std::string();
  }
  // The error_code overload of remove_all reports failure through Error instead of throwing, so
  // the destructor stays quiet when the folder is already gone.
  ~TScratchFolder() {
    std::error_code Error;
    fs::remove_all(FPath, Error);
  }
  const std::string& Path() const { return FPath; }
  // Joins with a plain "/" rather than fs::path, so a Name ending in "/" keeps its slash, which
  // the tests use to name a folder as the output.
  std::string File(const std::string& Name) const { return FPath + "/" + Name; }

private:
  std::string FPath;
};

// Only inputs and output are set; every other field keeps TSheetRequest's defaults, and an empty
// Output stands for no -o at all.
TSheetRequest RequestOf(std::vector<std::string> Inputs, std::string Output = "") {
  TSheetRequest R;
  R.Inputs = std::move(Inputs);
  R.Output = std::move(Output);
  return R;
}

TEST(OutputPlan, SheetsGoBesideTheirInputsIntoAFolderOrWhereTheyAreSent) {
  // The cases: beside the input with the extension turned to .png, a trailing "/" sending every
  // sheet into that folder under its base name, a file name used as given, "-" kept as standard
  // output, and only the last extension of "odd.name.gif" replaced.
  const struct {
    TSheetRequest Request;
    std::vector<std::string> Sheets;
  } Cases[] = {
      {RequestOf({"walk.gif", "in/run.apng"}), {"walk.png", "in/run.png"}},
      {RequestOf({"walk.gif", "in/run.apng"}, "out/"), {"out/walk.png", "out/run.png"}},
      {RequestOf({"walk.gif"}, "sheets/w.png"), {"sheets/w.png"}},
      {RequestOf({"-"}, "-"), {"-"}},
      {RequestOf({"odd.name.gif"}, "out/"), {"out/odd.name.png"}},
  };
  for (const auto& C : Cases) {
    std::vector<std::string> Sheets;
    // Each job of a plain request reads the file it names, so Source equals Input, and plans no
    // data file since WriteData is off by default; the sheets are compared as a whole list, so a
    // missing or extra job fails too.
    for (const TPlannedOutput& P : PlanOutputs(C.Request)) {
      EXPECT_EQ(P.Source, P.Input);
      EXPECT_EQ(P.Data, "");
      Sheets.push_back(P.Sheet);
    }
    EXPECT_EQ(Sheets, C.Sheets);
  }
}

TEST(OutputPlan, DataTakesItsFormatsExtensionBesideTheSheet) {
  const struct {
    TSheetDataFormat Format;
    bool Html;
    std::string Data, Page, Companion;
    bool Paged;
  } Cases[] = {
      {TSheetDataFormat::JsonArray, false, "out/walk.json", "", "", false},
      {TSheetDataFormat::JsonHash, false, "out/walk.json", "", "", false},
      {TSheetDataFormat::Godot, false, "out/walk.tres", "", "", false},
      {TSheetDataFormat::Css, true, "out/walk.css", "out/walk.html", "", false},
      {TSheetDataFormat::Phaser, false, "out/walk.json", "", "out/walk.anims.json", false},
      {TSheetDataFormat::Pixi, false, "out/walk.json", "", "", true},
  };
  // Every case sends one GIF into "out/", so the data takes the sheet's stem "out/walk" plus its
  // format's extension; only Css with WriteHtml gets a page, only Phaser an animations companion,
  // only Pixi is paged.
  for (const auto& C : Cases) {
    TSheetRequest R = RequestOf({"walk.gif"}, "out/");
    R.WriteData = true;
    R.DataFormat = C.Format;
    R.WriteHtml = C.Html;
    const TPlannedOutput P = PlanOutputs(R).front();
    EXPECT_EQ(P.Data, C.Data);
    EXPECT_EQ(P.Page, C.Page);
    EXPECT_EQ(P.DataCompanion, C.Companion);
    EXPECT_EQ(P.DataPaged, C.Paged);
  }
  // With no -o the sheet goes beside the input, but a given DataFile wins for the data, and the
  // page follows the data's name rather than the sheet's.
  TSheetRequest R = RequestOf({"walk.gif"});
  R.WriteData = true;
  R.DataFile = "web/w.css";
  R.DataFormat = TSheetDataFormat::Css;
  R.WriteHtml = true;
  EXPECT_EQ(PlanOutputs(R).front().Data, "web/w.css");
  EXPECT_EQ(PlanOutputs(R).front().Page, "web/w.html");
}

// An animated PNG's sheet would take its own name: the command line refuses that when it runs,
// the window names the sheet "-sheet" instead.
TEST(OutputPlan, TheWindowRenamesASheetThatWouldReplaceItsInput) {
  TScratchFolder Scratch;
  TSheetRequest R = RequestOf({Scratch.File("anim.png")});
  // Without the flag the plan keeps the colliding name; refusing it is left to the command line.
  EXPECT_EQ(PlanOutputs(R).front().Sheet, Scratch.File("anim.png"));
  R.RenameSheetOverItsInput = true;
  EXPECT_EQ(PlanOutputs(R).front().Sheet, Scratch.File("anim-sheet.png"));
  // Naming the input's own folder still collides, so the rename applies; a different folder below
  // does not collide and keeps the plain name.
  R.Output = Scratch.Path() + "/";
  EXPECT_EQ(PlanOutputs(R).front().Sheet, Scratch.File("anim-sheet.png"));
  R.Output = Scratch.File("elsewhere/");
  EXPECT_EQ(PlanOutputs(R).front().Sheet, Scratch.File("elsewhere/anim.png"));
  // A GIF's sheet "anim.png" differs from its input "anim.gif", so the flag changes nothing here.
  R = RequestOf({Scratch.File("anim.gif")});
  R.RenameSheetOverItsInput = true;
  EXPECT_EQ(PlanOutputs(R).front().Sheet, Scratch.File("anim.png"));
}

TEST(OutputPlan, AnAtlasIsOneJobReadFromItsFirstFile) {
  // "run=in/fast.gif" names the animation "run"; Input lists the files without their names, Source
  // is the first file, and the data and Phaser companion follow the sheet name "hero".
  TSheetRequest R = RequestOf({"walk.gif", "run=in/fast.gif"}, "hero.png");
  R.Atlas = true;
  R.WriteData = true;
  R.DataFormat = TSheetDataFormat::Phaser;
  const std::vector<TPlannedOutput> Plan = PlanOutputs(R);
  ASSERT_EQ(Plan.size(), 1u);
  EXPECT_EQ(Plan[0].Input, "walk.gif, in/fast.gif");
  EXPECT_EQ(Plan[0].Source, "walk.gif");
  EXPECT_EQ(Plan[0].Sheet, "hero.png");
  EXPECT_EQ(Plan[0].Data, "hero.json");
  EXPECT_EQ(Plan[0].DataCompanion, "hero.anims.json");
}

} // namespace
