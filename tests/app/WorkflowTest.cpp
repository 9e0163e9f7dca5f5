/*
 * Tests the workflow that turns an animation into a sprite sheet, plus its helpers: path
 * splitting, ImageMagick argument lists, tool discovery in a folder or on PATH, keep-both naming
 * and content-based file kinds. A recording host stands in for the window and captures log lines,
 * clears, cursor changes, progress pairs and message pumps. Its OnProcessMessages hook lets a test
 * act in the middle of a run, for example by cancelling or pressing Start again. ConversionFixture
 * copies a fixture GIF into a folder whose name has a space and links a fake ImageMagick script
 * into a scratch tool folder. The fake script's runs are read back from a log in which each run
 * ends with a "--" line, and environment entries set around each Convert choose that log and the
 * script's mode.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "AppTestSupport.h"
#include "AnimationFileKind.h"
#include "ConversionFiles.h"
#include "ConversionWorkflow.h"
#include "ImageMagickTool.h"

namespace {

// Implements the host interface by recording every call instead of drawing, so tests can assert on
// the exact order of log lines, clears, cursor states and progress pairs.
class TRecordingHost : public TConversionHost {
public:
  // Lines in the order they were appended; ClearLog empties it, so after a second Start only that
  // run's lines remain.
  std::vector<std::string> Log;
  // Counted apart from Log because ClearLog empties Log; a Start refused by its up-front checks
  // leaves this at zero.
  int Clears = 0;
  // Each SetBusyCursor argument in order: a run that got going shows {true, false}, and a refusal
  // before the run leaves this empty.
  std::vector<bool> CursorChanges;

  void AppendLog(const std::string& Text) override { Log.push_back(Text); }
  void ClearLog() override {
    Log.clear();
    ++Clears;
  }
  // Called where the window would handle its events, e.g. a click on Start.
  std::function<void()> OnProcessMessages;

  // Does nothing while the hook is empty; tests reset the hook between runs so a later Start is
  // not disturbed by it.
  void ProcessMessages() override {
    if (OnProcessMessages)
      OnProcessMessages();
  }
  void SetBusyCursor(bool Busy) override { CursorChanges.push_back(Busy); }
  // Each (Done, Total) pair shown; the built-in engine starts at (0, Total) and adds one pair per
  // frame placed, so six frames give seven pairs.
  std::vector<std::pair<int, int>> Progress;
  void ShowProgress(int Done, int Total) override { Progress.emplace_back(Done, Total); }

  // Whole-line match, so tool output must include the newline it carried.
  bool Logged(const std::string& Line) const {
    return std::find(Log.begin(), Log.end(), Line) != Log.end();
  }
  // Substring match over every line, for tool messages whose full wording depends on the tool.
  bool LogContains(const std::string& Text) const {
    return std::any_of(Log.begin(), Log.end(),
                       [&Text](const std::string& Entry) { return Entry.find(Text) != std::string::npos; });
  }
};

using TRecordedRuns = std::vector<std::vector<std::string>>;

// One SelectImageFile case: the input path and the three fields it should set. DesImageFile
// replaces only the last extension with .png, or appends .png when there is none, so "anim" gives
// "anim.png" and "a b.c.gif" gives "a b.c.png".
struct TFileParts {
  const char* FileName;
  const char* ImagePath;
  const char* ImageFile;
  const char* DesImageFile;
};

class SelectImageFileTest : public ::testing::TestWithParam<TFileParts> {};

// Names each case by its input path in test output instead of the struct's raw bytes.
void PrintTo(const TFileParts& Parts, std::ostream* Stream) { *Stream << Parts.FileName; }

} // namespace

// Found by the test framework through the argument's namespace.
void PrintTo(TImageMagickKind Kind, std::ostream* Stream) {
  *Stream << (Kind == TImageMagickKind::Magick7 ? "ImageMagick 7" : "ImageMagick 6");
}

// In every listed case ImagePath keeps its trailing slash and is empty for a bare name, and
// ImageFile keeps the extension's case while DesImageFile ends in lower-case .png.
TEST_P(SelectImageFileTest, SplitsThePathAndNamesTheSheet) {
  TRecordingHost Host;
  TConversionWorkflow Workflow(Host);
  Workflow.SelectImageFile(GetParam().FileName);
  EXPECT_EQ(Workflow.ImageFilePath, GetParam().FileName);
  EXPECT_EQ(Workflow.ImagePath, GetParam().ImagePath);
  EXPECT_EQ(Workflow.ImageFile, GetParam().ImageFile);
  EXPECT_EQ(Workflow.DesImageFile, GetParam().DesImageFile);
}

// Covers an upper-case extension, no extension, a dot only in the folder name, spaces with several
// dots, and a name with no folder.
INSTANTIATE_TEST_SUITE_P(
    Paths, SelectImageFileTest,
    ::testing::Values(TFileParts{"/anim/walk.gif", "/anim/", "walk.gif", "walk.png"},
                      TFileParts{"/anim/anim.GIF", "/anim/", "anim.GIF", "anim.png"},
                      TFileParts{"/anim/anim", "/anim/", "anim", "anim.png"},
                      TFileParts{"/a.b/c", "/a.b/", "c", "c.png"},
                      TFileParts{"/x/My Pictures/a b.c.gif", "/x/My Pictures/", "a b.c.gif", "a b.c.png"},
                      TFileParts{"walk.gif", "", "walk.gif", "walk.png"}));

// Fractional spin values are cut, not rounded: 4.7 gives 4, not 5.
TEST(ColumnsFromSpinValue, TruncatesTowardZero) {
  EXPECT_EQ(ColumnsFromSpinValue(4.7), 4);
  EXPECT_EQ(ColumnsFromSpinValue(3), 3);
  EXPECT_EQ(ColumnsFromSpinValue(30.99), 30);
}

// Version 7 puts the subcommand after the magick program. Each argument, the one with a space
// included, is its own element, so no shell quoting is involved; "3x" sets three columns and
// leaves the row count open.
TEST(ImageMagickArguments, Version7RunsMagickWithTheToolName) {
  TImageMagickTool Tool{TImageMagickKind::Magick7, "/opt/im/"};
  EXPECT_EQ(CoalesceArguments(Tool, "/p/a b.gif", "/p/_t.gif"),
            (std::vector<std::string>{"/opt/im/magick", "convert", "-coalesce", "/p/a b.gif", "/p/_t.gif"}));
  EXPECT_EQ(MontageArguments(Tool, "/p/_t.gif", 3, "/p/a b.png"),
            (std::vector<std::string>{"/opt/im/magick", "montage", "/p/_t.gif", "-tile", "3x", "-geometry",
                                      "+0+0", "-background", "none", "/p/a b.png"}));
}

// Version 6 calls convert and montage directly, so each list is one element shorter than its
// version 7 counterpart; 12 columns become "12x".
TEST(ImageMagickArguments, Version6RunsConvertAndMontage) {
  TImageMagickTool Tool{TImageMagickKind::Magick6, "/usr/bin/"};
  EXPECT_EQ(CoalesceArguments(Tool, "/p/walk.gif", "/p/_t.gif"),
            (std::vector<std::string>{"/usr/bin/convert", "-coalesce", "/p/walk.gif", "/p/_t.gif"}));
  EXPECT_EQ(MontageArguments(Tool, "/p/_t.gif", 12, "/p/walk.png"),
            (std::vector<std::string>{"/usr/bin/montage", "/p/_t.gif", "-tile", "12x", "-geometry", "+0+0",
                                      "-background", "none", "/p/walk.png"}));
}

// Only the presence of the named files is set up: magick alone means version 7 even with convert
// and montage beside it, version 6 needs both programs, and a lone convert gives None.
TEST(FindImageMagickTool, PrefersMagickAndNeedsBothProgramsOfVersion6) {
  TScratchFolder Seven, Six, LoneConvert;
  WriteTextFile(Seven.Path() + "magick", "");
  WriteTextFile(Seven.Path() + "convert", "");
  WriteTextFile(Seven.Path() + "montage", "");
  WriteTextFile(Six.Path() + "convert", "");
  WriteTextFile(Six.Path() + "montage", "");
  WriteTextFile(LoneConvert.Path() + "convert", "");
  EXPECT_EQ(FindImageMagickTool(Seven.Path()).Kind, TImageMagickKind::Magick7);
  EXPECT_EQ(FindImageMagickTool(Six.Path()).Kind, TImageMagickKind::Magick6);
  EXPECT_EQ(FindImageMagickTool(LoneConvert.Path()).Kind, TImageMagickKind::None);
}

// PATH holds a folder without its trailing slash, an empty entry, a relative entry, the version 6
// folder and then a version 7 folder. The result is the first usable folder, with its trailing
// slash, so Six wins over Seven by order alone; with no usable entry the result is empty.
TEST(DefaultImageMagickFolder, FirstFolderOnPathWithAUsableTool) {
  TScratchFolder LoneConvert, Six, Seven;
  WriteTextFile(LoneConvert.Path() + "convert", "");
  WriteTextFile(Six.Path() + "convert", "");
  WriteTextFile(Six.Path() + "montage", "");
  WriteTextFile(Seven.Path() + "magick", "");
  // Drops the trailing slash so this entry is written differently from the other folders.
  std::string Lone = LoneConvert.Path().substr(0, LoneConvert.Path().size() - 1);
  {
    TScopedEnv Path("PATH", Lone + "::relative:" + Six.Path() + ":" + Seven.Path());
    EXPECT_EQ(DefaultImageMagickFolder(), Six.Path());
  }
  {
    TScopedEnv Path("PATH", Lone);
    EXPECT_EQ(DefaultImageMagickFolder(), "");
  }
}

// A conversion against the fake tool of the fixtures, in a scratch tool folder, with the
// source in a folder whose name has a space.
class ConversionFixture : public ::testing::Test {
protected:
  // getcwd with a null buffer allocates the string, which is freed once copied. The source lies in
  // a subfolder whose name has a space, so a path that went through a shell unquoted would split.
  void SetUp() override {
    char* Current = ::getcwd(nullptr, 0);
    FSavedFolder = Current;
    std::free(Current);
    SourceFolder = Pictures.Path() + "My Pictures/";
    std::filesystem::create_directory(SourceFolder);
    SourceFile = SourceFolder + "a b.gif";
    SheetFile = SourceFolder + "a b.png";
    CopyFile(FixturePath("walk.gif"), SourceFile);
  }
  // Returns to the folder saved in SetUp, because a conversion changes the current folder and
  // later tests would otherwise start elsewhere.
  void TearDown() override { (void)::chdir(FSavedFolder.c_str()); }

  // Links the single fake script under each program name the version uses, so the script records
  // every run; version 6 needs both names for the tool to be found at all.
  void InstallFakeTool(TImageMagickKind Kind) {
    const std::string Script = FixturePath("fake-imagemagick.sh");
    if (Kind == TImageMagickKind::Magick7) {
      std::filesystem::create_symlink(Script, Tools.Path() + "magick");
    } else {
      std::filesystem::create_symlink(Script, Tools.Path() + "convert");
      std::filesystem::create_symlink(Script, Tools.Path() + "montage");
    }
  }

  // Starts with one empty run, appends each line to the last run and opens a new run at each "--"
  // line, then drops the last run, which is empty when the log ends with "--". For
  // "a\nb\n--\nc\n--\n" this gives {{a, b}, {c}}; empty text gives no runs, and a final line
  // without a newline is not read.
  TRecordedRuns RecordedRuns() const {
    TRecordedRuns Runs(1);
    std::string Text = ReadTextFile(RunLog);
    size_t Start = 0;
    for (size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1) {
      std::string Line = Text.substr(Start, End - Start);
      if (Line == "--")
        Runs.emplace_back();
      else
        Runs.back().push_back(Line);
    }
    Runs.pop_back();
    return Runs;
  }

  // The two environment entries tell the fake script where to log and how to behave.
  // SelectImageFile runs on every call, so a test may change SourceFile before it; Columns
  // defaults to 3.
  TConversionOutcome Convert(double Columns = 3) {
    TScopedEnv Log("FAKE_IMAGEMAGICK_LOG", RunLog);
    TScopedEnv Mode("FAKE_IMAGEMAGICK_MODE", FakeMode);
    Workflow.SelectImageFile(SourceFile);
    return Workflow.Start(Tools.Path(), Columns);
  }

  // Declared before RunLog, whose initializer reads Records.Path(); members are built in
  // declaration order, so moving this line below RunLog would read an unbuilt folder.
  TScratchFolder Tools, Pictures, Records;
  std::string RunLog = Records.Path() + "runs.log";
  // Mode for the fake script; tests set values such as fail-montage or slow-montage before calling
  // Convert.
  std::string FakeMode = "ok";
  std::string SourceFolder, SourceFile, SheetFile;
  TRecordingHost Host;
  // Built from Host, so Host must be declared above it.
  TConversionWorkflow Workflow{Host};

private:
  // Current folder at SetUp, restored in TearDown.
  std::string FSavedFolder;
};

// Runs each test once per ImageMagick version.
class ConversionTest : public ConversionFixture,
                       public ::testing::WithParamInterface<TImageMagickKind> {};
class ConversionEdgeTest : public ConversionFixture {};

TEST_P(ConversionTest, RunsBothToolsWithSeparateArgumentsAndReportsTheSheet) {
  InstallFakeTool(GetParam());
  WriteTextFile(SourceFolder + "_.gif", "the user's own file");
  const TConversionOutcome Outcome = Convert(4.7);
  EXPECT_TRUE(Outcome.Succeeded);
  EXPECT_EQ(Outcome.Sheet, SheetFile);

  TRecordedRuns Runs = RecordedRuns();
  ASSERT_EQ(Runs.size(), 2u);
  // The coalesce run has five arguments under version 7 (magick, convert, -coalesce, source,
  // temporary file) and four under version 6.
  ASSERT_EQ(Runs[0].size(), GetParam() == TImageMagickKind::Magick7 ? 5u : 4u);
  // The coalesce output, its last argument, is the temporary file.
  const std::string TempFile = Runs[0].back();
  // rfind at position 0 tests a prefix: the temporary file lies in the source folder and starts
  // with _tessary_.
  EXPECT_EQ(TempFile.rfind(SourceFolder + "_tessary_", 0), 0u) << TempFile;
  EXPECT_EQ(TempFile.substr(TempFile.size() - 4), ".gif");
  const TImageMagickTool Tool{GetParam(), Tools.Path()};
  EXPECT_EQ(Runs[0], CoalesceArguments(Tool, SourceFile, TempFile));
  // The montage writes a draft beside the sheet, which then takes the sheet's name.
  const std::string Draft = Runs[1].back();
  EXPECT_EQ(Draft.rfind(SourceFolder + "_tessary_", 0), 0u) << Draft;
  EXPECT_EQ(Draft.substr(Draft.size() - 4), ".png");
  EXPECT_EQ(Runs[1], MontageArguments(Tool, TempFile, 4, Draft));
  // Counting back from the draft: none, -background, +0+0, -geometry, and then the tile value, six
  // from the end.
  EXPECT_EQ(Runs[1][Runs[1].size() - 6], "4x");
  // The fake montage writes "sheet\n", which reached the sheet's name through the draft.
  EXPECT_EQ(ReadTextFile(SheetFile), "sheet\n");
  // Like any new file of the user's, not private like the draft was.
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  EXPECT_EQ(std::filesystem::status(SheetFile).permissions(), std::filesystem::perms(0666 & ~Mask));

  // MagickExe names the first program run, without its folder.
  EXPECT_EQ(Workflow.MagickExe, GetParam() == TImageMagickKind::Magick7 ? "magick" : "convert");
  EXPECT_FALSE(std::filesystem::exists(TempFile));
  EXPECT_EQ(ReadTextFile(SourceFolder + "_.gif"), "the user's own file");
  // Only the user's file, the source and the sheet remain, so both temporary files are gone.
  EXPECT_EQ(FilesIn(SourceFolder), (std::vector<std::string>{"_.gif", "a b.gif", "a b.png"}));
  ASSERT_GE(Host.Log.size(), 3u);
  EXPECT_EQ(Host.Log.front(), "Start conversion, please wait...");
  // Tool output is logged as it arrives, newline included.
  EXPECT_TRUE(Host.Logged("fake convert wrote " + TempFile + "\n"));
  EXPECT_EQ(Host.Log.back(), "PNG save to \"" + SheetFile + "\"");
  EXPECT_EQ(Host.CursorChanges, (std::vector<bool>{true, false}));
}

// Each Start clears the log once, so after two runs only the second's lines remain, with a single
// save line.
TEST_P(ConversionTest, SecondStartClearsTheLogAndRepeatsBothRuns) {
  InstallFakeTool(GetParam());
  Convert();
  Convert();
  EXPECT_EQ(RecordedRuns().size(), 4u);
  EXPECT_EQ(Host.Clears, 2);
  EXPECT_EQ(Host.Log.front(), "Start conversion, please wait...");
  EXPECT_EQ(std::count(Host.Log.begin(), Host.Log.end(), "PNG save to \"" + SheetFile + "\""), 1);
}

// After the montage fails, the older sheet keeps its content and no draft is left beside it.
TEST_P(ConversionTest, FailedMontageDoesNotReportAnOldSheet) {
  InstallFakeTool(GetParam());
  WriteTextFile(SheetFile, "an older sheet");
  FakeMode = "fail-montage";
  EXPECT_FALSE(Convert().Succeeded);
  EXPECT_TRUE(Host.LogContains("montage: unable to open image"));
  EXPECT_FALSE(Host.LogContains("PNG save to"));
  EXPECT_EQ(ReadTextFile(SheetFile), "an older sheet");
  EXPECT_EQ(FilesIn(SourceFolder), (std::vector<std::string>{"a b.gif", "a b.png"}));
  EXPECT_EQ(Host.CursorChanges, (std::vector<bool>{true, false}));
}

// In quiet-montage mode the fake writes no file; success depends on the output existing, not only
// on the exit status.
TEST_P(ConversionTest, MontageThatWritesNothingIsNoSuccessEvenWithStatusZero) {
  InstallFakeTool(GetParam());
  WriteTextFile(SheetFile, "an older sheet");
  FakeMode = "quiet-montage";
  EXPECT_FALSE(Convert().Succeeded);
  EXPECT_EQ(RecordedRuns().size(), 2u);
  EXPECT_FALSE(Host.LogContains("PNG save to"));
}

// The montage still runs after a failed coalesce and writes a sheet, but a conversion whose
// frames could not be coalesced is no success.
TEST_P(ConversionTest, FailedCoalesceIsNoSuccessEvenWhenTheMontageWritesASheet) {
  // The sheet the montage made stays, yet without a save line the user is not told of it.
  InstallFakeTool(GetParam());
  FakeMode = "fail-coalesce";
  EXPECT_FALSE(Convert().Succeeded);
  EXPECT_EQ(RecordedRuns().size(), 2u);
  EXPECT_TRUE(Host.LogContains("convert: improper image header"));
  EXPECT_FALSE(Host.LogContains("PNG save to"));
  EXPECT_EQ(FilesIn(SourceFolder), (std::vector<std::string>{"a b.gif", "a b.png"}));
  EXPECT_EQ(Host.CursorChanges, (std::vector<bool>{true, false}));
}

// A tool that cannot be started is named once, and the montage is not attempted after it.
TEST_P(ConversionTest, ToolThatCannotBeStartedGetsExactlyOneLogLine) {
  // The first program exists without execute permission, so starting it fails with EACCES; under
  // version 6 a working montage is linked to show it is still not run.
  const std::string FirstProgram =
      Tools.Path() + (GetParam() == TImageMagickKind::Magick7 ? "magick" : "convert");
  WriteTextFile(FirstProgram, "not a program"); // no execute permission
  if (GetParam() == TImageMagickKind::Magick6)
    std::filesystem::create_symlink(FixturePath("fake-imagemagick.sh"), Tools.Path() + "montage");
  Convert();
  EXPECT_EQ(Host.Log, (std::vector<std::string>{"Start conversion, please wait...",
                                                "Can't start ImageMagick tool \"" + FirstProgram +
                                                    "\": " + std::strerror(EACCES)}));
  EXPECT_TRUE(RecordedRuns().empty());
  // No temporary file is left from the start that failed.
  EXPECT_EQ(FilesIn(SourceFolder), std::vector<std::string>{"a b.gif"});
  EXPECT_EQ(Host.CursorChanges, (std::vector<bool>{true, false}));
  // Running is false again after the failure, so a later Start is accepted.
  EXPECT_FALSE(Workflow.Running());
}

// The window is pumped while the tools run, so a click on Start can arrive in the middle of a
// conversion; it must not start a second one on the same temporary file.
TEST_P(ConversionTest, StartWhileAConversionRunsIsIgnored) {
  // Each nested Start happens while Running is true and must return without effect: one clear, two
  // runs and one save line in all.
  InstallFakeTool(GetParam());
  int NestedStarts = 0;
  Host.OnProcessMessages = [this, &NestedStarts] {
    EXPECT_TRUE(Workflow.Running());
    ++NestedStarts;
    Workflow.Start(Tools.Path(), 3);
  };
  Convert();
  Host.OnProcessMessages = nullptr;
  // Pumped before the runs, for the output of each run and after the report.
  EXPECT_GE(NestedStarts, 4);
  EXPECT_EQ(RecordedRuns().size(), 2u);
  EXPECT_EQ(Host.Clears, 1);
  EXPECT_EQ(Host.Log.back(), "PNG save to \"" + SheetFile + "\"");
  EXPECT_EQ(Host.CursorChanges, (std::vector<bool>{true, false}));
  EXPECT_FALSE(Workflow.Running());
}

// With the source folder read-only, creating the temporary file fails with EACCES before any tool
// runs.
TEST_P(ConversionTest, SourceFolderWithoutRoomForTheTemporaryFileStopsBeforeTheRuns) {
  InstallFakeTool(GetParam());
  ASSERT_EQ(::chmod(SourceFolder.c_str(), 0555), 0);
  // Put back first, so the scratch folder can be removed whatever the test finds.
  struct TRestoreMode {
    std::string Folder;
    ~TRestoreMode() { (void)::chmod(Folder.c_str(), 0755); }
  } Restore{SourceFolder};
  // The superuser ignores mode bits, so the write would succeed and the test would prove nothing.
  if (::access(SourceFolder.c_str(), W_OK) == 0)
    GTEST_SKIP() << "the folder stays writable for this user (root)";
  Convert();
  EXPECT_EQ(Host.Log, (std::vector<std::string>{"Start conversion, please wait...",
                                                "Can't create a temporary file in \"" + SourceFolder +
                                                    "\": " + std::strerror(EACCES)}));
  EXPECT_TRUE(RecordedRuns().empty());
  EXPECT_EQ(FilesIn(SourceFolder), std::vector<std::string>{"a b.gif"});
  EXPECT_EQ(Host.CursorChanges, (std::vector<bool>{true, false}));
}

// No tool installed: the failure line is appended to the old log, which is not cleared, and the
// cursor never turns busy.
TEST_P(ConversionTest, MissingToolIsReportedWithoutClearingTheLog) {
  Host.Log = {"an earlier line"};
  Convert();
  EXPECT_EQ(Host.Log, (std::vector<std::string>{"an earlier line", "ImageMagick tool not exists !"}));
  EXPECT_EQ(Host.Clears, 0);
  EXPECT_TRUE(Host.CursorChanges.empty());
}

// Tool and image are both missing, yet only the tool is reported, so the tool check comes first.
TEST_P(ConversionTest, MissingToolIsCheckedBeforeTheImage) {
  SourceFile = SourceFolder + "gone.gif";
  Convert();
  EXPECT_EQ(Host.Log, std::vector<std::string>{"ImageMagick tool not exists !"});
}

// The image check fails after the tool is found: no run is recorded, the old log stays and the
// cursor never changes.
TEST_P(ConversionTest, MissingImageIsReportedWithoutClearingTheLog) {
  InstallFakeTool(GetParam());
  Host.Log = {"an earlier line"};
  SourceFile = SourceFolder + "gone.gif";
  Convert();
  EXPECT_EQ(Host.Log, (std::vector<std::string>{"an earlier line", "Image \"" + SourceFile + "\" not exists !"}));
  EXPECT_TRUE(RecordedRuns().empty());
  EXPECT_TRUE(Host.CursorChanges.empty());
}

// The name generator gives readable suffixes such as ConversionTest.RunsBothTools.../Version7.
INSTANTIATE_TEST_SUITE_P(ImageMagick, ConversionTest,
                         ::testing::Values(TImageMagickKind::Magick7, TImageMagickKind::Magick6),
                         [](const auto& Info) {
                           return Info.param == TImageMagickKind::Magick7 ? "Version7" : "Version6";
                         });

// The conversion changes the current folder, so a relative tool folder is fixed beforehand.
TEST_F(ConversionEdgeTest, RelativeToolFolderIsTakenFromTheCurrentFolder) {
  InstallFakeTool(TImageMagickKind::Magick7);
  // parent_path of a path ending in a slash only drops the slash, giving the tool folder itself;
  // its parent becomes current and its last name is passed as the relative tool folder.
  std::filesystem::path ToolFolder = std::filesystem::path(Tools.Path()).parent_path();
  ASSERT_EQ(::chdir(ToolFolder.parent_path().c_str()), 0);
  TScopedEnv Log("FAKE_IMAGEMAGICK_LOG", RunLog);
  Workflow.SelectImageFile(SourceFile);
  Workflow.Start(ToolFolder.filename().string(), 3);
  EXPECT_EQ(RecordedRuns().size(), 2u);
  EXPECT_EQ(Host.Log.back(), "PNG save to \"" + SheetFile + "\"");
}

// The real ImageMagick found on PATH (Debian ships version 6) makes the sheet: frames in rows
// of four, each at its place, on a transparent background.
TEST_F(ConversionEdgeTest, RealImageMagickMakesTheSheet) {
  // The fixture has six 64 by 48 frames; four columns make a 256 by 96 sheet whose last two tiles
  // are empty.
  const std::string Folder = DefaultImageMagickFolder();
  if (Folder.empty())
    GTEST_SKIP() << "no ImageMagick on PATH";
  Workflow.SelectImageFile(SourceFile);
  Workflow.Start(Folder, 4);
  ASSERT_EQ(Host.Log.back(), "PNG save to \"" + SheetFile + "\"");
  EXPECT_EQ(FilesIn(SourceFolder), (std::vector<std::string>{"a b.gif", "a b.png"}));

  QImage Sheet(QString::fromStdString(SheetFile));
  ASSERT_FALSE(Sheet.isNull());
  Sheet = Sheet.convertToFormat(QImage::Format_ARGB32);
  constexpr int FrameWidth = 64, FrameHeight = 48, Frames = 6, Columns = 4;
  ASSERT_EQ(Sheet.size(), QSize(Columns * FrameWidth, 2 * FrameHeight));
  // The fixture's frames: a disc of its own colour centred at (12 + 8 i, 24).
  const QRgb Colours[Frames] = {0xFFE53935, 0xFFFB8C00, 0xFFFDD835, 0xFF43A047, 0xFF1E88E5, 0xFF8E24AA};
  // All eight tiles are checked, tiles 6 and 7 for full transparency. Tile 5 starts at x = 5 % 4 *
  // 64 = 64, y = 5 / 4 * 48 = 48, and its disc centre is at (64 + 12 + 40, 48 + 24).
  for (int Tile = 0; Tile < 8; ++Tile) {
    const int Left = Tile % Columns * FrameWidth, Top = Tile / Columns * FrameHeight;
    SCOPED_TRACE(Tile);
    // Transparent corners on every tile show the "none" background and no gap or border between
    // tiles.
    EXPECT_EQ(qAlpha(Sheet.pixel(Left, Top)), 0);
    EXPECT_EQ(qAlpha(Sheet.pixel(Left + FrameWidth - 1, Top + FrameHeight - 1)), 0);
    if (Tile < Frames)
      EXPECT_EQ(Sheet.pixel(Left + 12 + 8 * Tile, Top + 24), Colours[Tile]);
    else
      EXPECT_EQ(qAlpha(Sheet.pixel(Left + FrameWidth / 2, Top + FrameHeight / 2)), 0);
  }
}

// The built-in engine needs no tool folder, writes the same layout beside the source and keeps
// every colour of the frames.
TEST_F(ConversionEdgeTest, BuiltInEngineMakesTheSheetWithoutATool) {
  // The tool folder does not exist, which the built-in engine ignores; the older sheet is replaced
  // and the log holds only the start and save lines.
  WriteTextFile(SheetFile, "an older sheet");
  int Pumps = 0;
  Host.OnProcessMessages = [&Pumps] { ++Pumps; };
  Workflow.SelectImageFile(SourceFile);
  const TConversionOutcome Outcome = Workflow.Start("/nonexistent/", 4, TSheetEngine::BuiltIn);
  EXPECT_TRUE(Outcome.Succeeded);
  EXPECT_EQ(Outcome.Sheet, SheetFile);
  EXPECT_GE(Pumps, 6); // the window repaints after every frame (the fixture has six)
  // The bar moves once per frame placed, however many passes over the frames the sheet needs.
  EXPECT_EQ(Host.Progress,
            (std::vector<std::pair<int, int>>{{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));
  EXPECT_EQ(Host.Log, (std::vector<std::string>{"Start conversion, please wait...",
                                                "PNG save to \"" + SheetFile + "\""}));
  EXPECT_EQ(Host.CursorChanges, (std::vector<bool>{true, false}));
  EXPECT_EQ(FilesIn(SourceFolder), (std::vector<std::string>{"a b.gif", "a b.png"}));
  QImage Sheet(QString::fromStdString(SheetFile));
  ASSERT_FALSE(Sheet.isNull());
  EXPECT_EQ(Sheet.size(), QSize(4 * 64, 2 * 48));
  // Frame 1 sits in the second tile, its disc at x = 64 + 12 + 8 * 1.
  EXPECT_EQ(Sheet.convertToFormat(QImage::Format_ARGB32).pixel(64 + 12 + 8, 24), 0xFFFB8C00u);
}

// A GIF header with nothing after it cannot be read as frames; the single failure line names the
// source and no sheet file is created.
TEST_F(ConversionEdgeTest, BuiltInEngineReportsABrokenSourceAndWritesNothing) {
  WriteTextFile(SourceFile, "GIF89a but nothing more");
  Workflow.SelectImageFile(SourceFile);
  EXPECT_FALSE(Workflow.Start("", 3, TSheetEngine::BuiltIn).Succeeded);
  ASSERT_EQ(Host.Log.size(), 2u);
  EXPECT_EQ(Host.Log.front(), "Start conversion, please wait...");
  EXPECT_NE(Host.Log.back().find("a b.gif"), std::string::npos) << Host.Log.back();
  EXPECT_EQ(FilesIn(SourceFolder), std::vector<std::string>{"a b.gif"});
  EXPECT_EQ(Host.CursorChanges, (std::vector<bool>{true, false}));
}

// An animated PNG chosen through "All files" would become its own sheet's name: neither engine
// may write over it.
TEST_F(ConversionEdgeTest, NeitherEngineWritesTheSheetOverItsSource) {
  // Selecting anim.png makes the sheet's name equal the source's: the ImageMagick engine refuses
  // before any run, and the built-in engine also leaves the file unchanged.
  InstallFakeTool(TImageMagickKind::Magick7);
  const std::string Source = SourceFolder + "anim.png";
  WriteTextFile(Source, "the user's animation");
  TScopedEnv Log("FAKE_IMAGEMAGICK_LOG", RunLog);
  Workflow.SelectImageFile(Source);
  Workflow.Start(Tools.Path(), 3, TSheetEngine::ImageMagick);
  EXPECT_EQ(Host.Log.back(), "Can't write the sheet over its source \"" + Source + "\"");
  EXPECT_TRUE(RecordedRuns().empty());
  Workflow.Start(Tools.Path(), 3, TSheetEngine::BuiltIn);
  EXPECT_FALSE(Host.LogContains("PNG save to"));
  EXPECT_EQ(ReadTextFile(Source), "the user's animation");
}

// Only a regular file is replaced: a FIFO or a symbolic link where the sheet goes stays as it was,
// with either engine, and the log says why.
TEST_F(ConversionEdgeTest, NeitherEngineReplacesASpecialFile) {
  // Both engines are tried against each kind of entry; lstat, which does not follow links,
  // confirms that the entry is still a FIFO or a link, and the link's target keeps its content.
  InstallFakeTool(TImageMagickKind::Magick7);
  const std::string Real = SourceFolder + "real.txt";
  WriteTextFile(Real, "the user's file");
  for (const char* Kind : {"a FIFO", "a symbolic link"}) {
    // Removes the previous kind's entry before the next one is made.
    std::filesystem::remove(SheetFile);
    if (std::string(Kind) == "a FIFO") ASSERT_EQ(::mkfifo(SheetFile.c_str(), 0644), 0);
    else std::filesystem::create_symlink(Real, SheetFile);
    for (TSheetEngine Engine : {TSheetEngine::ImageMagick, TSheetEngine::BuiltIn}) {
      TScopedEnv Log("FAKE_IMAGEMAGICK_LOG", RunLog);
      Workflow.SelectImageFile(SourceFile);
      EXPECT_FALSE(Workflow.Start(Tools.Path(), 3, Engine).Succeeded) << Kind;
      EXPECT_TRUE(Host.LogContains(std::string("is ") + Kind + ", not a regular file")) << Kind;
      EXPECT_FALSE(Host.LogContains("PNG save to")) << Kind;
      struct stat Info {};
      ASSERT_EQ(::lstat(SheetFile.c_str(), &Info), 0);
      EXPECT_EQ(std::string(Kind) == "a FIFO" ? S_ISFIFO(Info.st_mode) : S_ISLNK(Info.st_mode), true) << Kind;
      EXPECT_EQ(ReadTextFile(Real), "the user's file");
    }
  }
}

// Cancel between two frames: the engine stops, the sheet it had begun is removed and an older
// sheet of that name is left as it was.
TEST_F(ConversionEdgeTest, CanceledBuiltInConversionLeavesNothingBehind) {
  // The third pump cancels. The Start that follows succeeding shows that the cancel request does
  // not outlive its run.
  WriteTextFile(SheetFile, "an older sheet");
  int Pumps = 0;
  Host.OnProcessMessages = [this, &Pumps] {
    if (++Pumps == 3)
      Workflow.Cancel();
  };
  Workflow.SelectImageFile(SourceFile);
  const TConversionOutcome Outcome = Workflow.Start("", 3, TSheetEngine::BuiltIn);
  EXPECT_FALSE(Outcome.Succeeded);
  EXPECT_TRUE(Outcome.Canceled);
  EXPECT_EQ(Host.Log.back(), "The conversion was canceled.");
  EXPECT_EQ(ReadTextFile(SheetFile), "an older sheet");
  EXPECT_EQ(FilesIn(SourceFolder), (std::vector<std::string>{"a b.gif", "a b.png"}));
  EXPECT_EQ(Host.CursorChanges, (std::vector<bool>{true, false}));
  EXPECT_FALSE(Workflow.Running());
  // The next Start is not canceled by the earlier request.
  Host.OnProcessMessages = {};
  EXPECT_TRUE(Workflow.Start("", 3, TSheetEngine::BuiltIn).Succeeded);
}

// Cancel while the montage writes: the tool is terminated, and neither its temporary file nor
// the part of the sheet it wrote stays.
TEST_P(ConversionTest, CanceledMontageIsTerminatedAndItsPartialSheetRemoved) {
  // The slow montage announces itself in its output, and the hook cancels at the first pump after
  // that line appears. The bar's total is the two tool runs, and it reached {2, 2} even though the
  // montage was canceled.
  InstallFakeTool(GetParam());
  FakeMode = "slow-montage";
  Host.OnProcessMessages = [this] {
    if (Host.LogContains("fake montage started"))
      Workflow.Cancel();
  };
  const TConversionOutcome Outcome = Convert();
  EXPECT_TRUE(Outcome.Canceled);
  EXPECT_FALSE(Outcome.Succeeded);
  EXPECT_EQ(Host.Log.back(), "The conversion was canceled.");
  EXPECT_EQ(FilesIn(SourceFolder), std::vector<std::string>{"a b.gif"});
  EXPECT_EQ(Host.Progress, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
}

// Replacing: a montage canceled while it writes leaves the earlier sheet as it was; one that
// finishes replaces it, keeping its permissions.
TEST_P(ConversionTest, CanceledMontageKeepsTheEarlierSheet) {
  // 0640 differs from what a new file gets under a 022 mask (0644), so finding it again shows that
  // the replacement kept the earlier sheet's mode.
  InstallFakeTool(GetParam());
  WriteTextFile(SheetFile, "an older sheet");
  std::filesystem::permissions(SheetFile, std::filesystem::perms(0640));
  FakeMode = "slow-montage";
  Host.OnProcessMessages = [this] {
    if (Host.LogContains("fake montage started"))
      Workflow.Cancel();
  };
  EXPECT_TRUE(Convert().Canceled);
  EXPECT_EQ(ReadTextFile(SheetFile), "an older sheet");
  EXPECT_EQ(FilesIn(SourceFolder), (std::vector<std::string>{"a b.gif", "a b.png"}));

  Host.OnProcessMessages = {};
  FakeMode = "ok";
  EXPECT_TRUE(Convert().Succeeded);
  EXPECT_EQ(ReadTextFile(SheetFile), "sheet\n");
  EXPECT_EQ(std::filesystem::status(SheetFile).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(FilesIn(SourceFolder), (std::vector<std::string>{"a b.gif", "a b.png"}));
}

TEST_F(ConversionEdgeTest, BuiltInSettingsReachTheSheetAndItsData) {
  // Frames "1,3-4" are three frames, which in two columns make two rows. Margin 3 on each side and
  // spacing 1 between tiles give 3 + 128 + 1 + 3 = 135 wide and 3 + 96 + 1 + 3 = 103 high; the
  // data file takes the sheet's name with .json.
  TScratchFolder Output;
  Workflow.SelectImageFile(SourceFile);
  TConversionSettings Settings;
  Settings.ColumnValue = 2;
  Settings.Request.Spacing = 1;
  Settings.Request.Margin = 3;
  Settings.Request.Frames = "1,3-4";
  Settings.Request.WriteData = true;
  Settings.SheetFile = Output.Path() + "sheet.png";
  const TConversionOutcome Outcome = Workflow.Start(Settings);
  ASSERT_TRUE(Outcome.Succeeded) << Host.Log.back();
  EXPECT_EQ(Outcome.Sheet, Output.Path() + "sheet.png");
  EXPECT_EQ(Outcome.Data, Output.Path() + "sheet.json");
  EXPECT_EQ(QImage(QString::fromStdString(Outcome.Sheet)).size(), QSize(3 + 2 * 64 + 1 + 3, 3 + 2 * 48 + 1 + 3));
  // With SheetFile in another folder, nothing is written beside the source.
  EXPECT_EQ(FilesIn(SourceFolder), std::vector<std::string>{"a b.gif"});
  // The frames up to the last selected one are read; progress counts them.
  EXPECT_EQ(Host.Progress.front(), (std::pair<int, int>{0, 5}));
  EXPECT_EQ(Host.Progress.back(), (std::pair<int, int>{5, 5}));
}

// A file the preview has not read (a later file of a batch) is counted from its structure, for a
// GIF and an animated PNG alike, so the bar knows its length from the start.
TEST_F(ConversionEdgeTest, ProgressOfAnUnpreviewedFileCountsFramesFromItsStructure) {
  // Each file is written with three colours, and the bar shows a total of 3 from its first report,
  // before any frame is read.
  for (const char* Name : {"three.gif", "three.png"}) {
    SCOPED_TRACE(Name);
    const std::string File = SourceFolder + Name;
    if (std::string(Name).ends_with(".gif"))
      WriteColourGif(File, {0xFF0000, 0x00FF00, 0x0000FF}, {100, 100, 100});
    else
      WriteColourApng(File, {0xFF0000, 0x00FF00, 0x0000FF}, {100, 100, 100});
    Host.Progress.clear();
    Workflow.SelectImageFile(File);
    TConversionSettings Settings;
    Settings.ColumnValue = 3;
    Settings.SheetFile = SourceFolder + "sheet.png";
    ASSERT_TRUE(Workflow.Start(Settings).Succeeded) << Host.Log.back();
    EXPECT_EQ(Host.Progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  }
}

// The window words the pixel limit's refusal with its own control, never the command line's option
// nor the library's.
TEST_F(ConversionEdgeTest, PixelLimitRefusalNamesTheWindowsControl) {
  // 100 pixels is far below one 64 by 48 frame. Only the tail of the line is compared, so the part
  // naming the image may vary, and neither option name may appear.
  Workflow.SelectImageFile(SourceFile);
  TConversionSettings Settings;
  Settings.ColumnValue = 3;
  Settings.MaxPixels = 100;
  EXPECT_FALSE(Workflow.Start(Settings).Succeeded);
  const std::string Way = "exceeds the pixel-count limit of 100 pixels (raise the Pixel limit under More options).";
  const std::string& Failure = Host.Log.back();
  ASSERT_GE(Failure.size(), Way.size()) << Failure;
  EXPECT_EQ(Failure.substr(Failure.size() - Way.size()), Way) << Failure;
  EXPECT_EQ(Failure.find("MaxPixelCount"), std::string::npos) << Failure;
  EXPECT_EQ(Failure.find("--max-pixels"), std::string::npos) << Failure;
  EXPECT_EQ(FilesIn(SourceFolder), std::vector<std::string>{"a b.gif"});
}

// Beside an animated PNG the default sheet takes a -sheet suffix so it differs from the source; in
// another folder the plain name cannot collide and is kept, with a slash added after the folder.
TEST_F(ConversionEdgeTest, AnAnimatedPngsSheetTakesANameOfItsOwn) {
  WriteTextFile(SourceFolder + "anim.png", "an animation");
  Workflow.SelectImageFile(SourceFolder + "anim.png");
  EXPECT_EQ(Workflow.SheetFileIn(""), SourceFolder + "anim-sheet.png");
  EXPECT_EQ(Workflow.SheetFileIn("/elsewhere"), "/elsewhere/anim.png");
}

// Numbering starts at 2 and skips any number taken by the sheet itself or by a file with a listed
// companion extension: walk (3).json blocks 3 only when .json is listed, giving 4, and walk
// (4).html then gives 5 once .html is listed too.
TEST(KeepBothName, FirstNumberFreeForTheSheetAndItsData) {
  TScratchFolder Folder;
  const std::string Sheet = Folder.Path() + "walk.png";
  EXPECT_EQ(KeepBothName(Sheet, {}), Folder.Path() + "walk (2).png");
  WriteTextFile(Folder.Path() + "walk (2).png", "");
  WriteTextFile(Folder.Path() + "walk (3).json", "");
  EXPECT_EQ(KeepBothName(Sheet, {}), Folder.Path() + "walk (3).png");
  EXPECT_EQ(KeepBothName(Sheet, {".json"}), Folder.Path() + "walk (4).png");
  WriteTextFile(Folder.Path() + "walk (4).html", "");
  EXPECT_EQ(KeepBothName(Sheet, {".json", ".html"}), Folder.Path() + "walk (5).png");
}

// One content-detection case: a file name, its bytes, the expected kind and whether it counts as
// an animation.
struct TKindCase {
  const char* Name;
  std::string Content;
  TAnimationFileKind Kind;
  bool Animation;
};

class AnimationFileKindTest : public ::testing::TestWithParam<TKindCase> {};

// Writing under the given name shows that readable content, not the extension, decides the kind,
// as with a.txt holding a GIF header and a.bin holding WebP data.
TEST_P(AnimationFileKindTest, JudgesByContent) {
  TScratchFolder Folder;
  const std::string Path = Folder.Path() + GetParam().Name;
  WriteTextFile(Path, GetParam().Content);
  EXPECT_EQ(AnimationFileKindOf(Path), GetParam().Kind);
  EXPECT_EQ(IsAnimationFile(Path), GetParam().Animation);
}

const std::string PngStart("\x89PNG\r\n\x1a\n", 8);
// The explicit length keeps the embedded zero bytes, where a plain C string would end.
const std::string WebPStart("RIFF\x20\0\0\0WEBP", 12);
// Builds a chunk: a four-byte big-endian length whose top two bytes are zero, so lengths stay
// under 65536, then the type, then Length + 4 zero bytes covering the data and the four-byte CRC
// field.
std::string Chunk(const char* Type, size_t Length) {
  std::string Bytes{char(0), char(0), char(Length >> 8), char(Length & 0xFF)};
  return Bytes + Type + std::string(Length + 4, '\0');
}

// acTL makes an animated PNG only before the first IDAT; after it, or with no acTL, the PNG is
// still. The two VP8X cases differ in one byte only, which separates animated from still WebP. A
// GIF-like header with an unknown version and an empty file are Other.
INSTANTIATE_TEST_SUITE_P(
    Files, AnimationFileKindTest,
    ::testing::Values(
        TKindCase{"a.txt", "GIF89a......", TAnimationFileKind::Gif, true},
        TKindCase{"a.gif", "GIF87a", TAnimationFileKind::Gif, true},
        TKindCase{"a.gif", "GIF90a", TAnimationFileKind::Other, false},
        TKindCase{"a.png", PngStart + Chunk("IHDR", 13) + Chunk("acTL", 8) + Chunk("IDAT", 2),
                  TAnimationFileKind::AnimatedPng, true},
        TKindCase{"a.png", PngStart + Chunk("IHDR", 13) + Chunk("IDAT", 2) + Chunk("acTL", 8),
                  TAnimationFileKind::StillPng, false},
        TKindCase{"a.png", PngStart, TAnimationFileKind::StillPng, false},
        TKindCase{"a.bin", WebPStart + "VP8X" + std::string("\x0a\0\0\0\x12", 5) + std::string(9, '\0'),
                  TAnimationFileKind::AnimatedWebP, true},
        TKindCase{"a.webp", WebPStart + "VP8X" + std::string("\x0a\0\0\0\x10", 5) + std::string(9, '\0'),
                  TAnimationFileKind::StillWebP, false},
        TKindCase{"a.webp", WebPStart + "VP8L", TAnimationFileKind::StillWebP, false},
        TKindCase{"a.gif", "", TAnimationFileKind::Other, false}));

TEST(AnimationFileKind, UnreadablePathsGoByTheirExtension) {
  // A file that cannot be opened is Unreadable, and IsAnimationFile then judges by the extension,
  // case-insensitively, counting .gif, .apng and .webp; .txt and the folder /tmp do not count.
  EXPECT_EQ(AnimationFileKindOf("/nonexistent/a.gif"), TAnimationFileKind::Unreadable);
  EXPECT_TRUE(IsAnimationFile("/nonexistent/a.GIF"));
  EXPECT_TRUE(IsAnimationFile("/nonexistent/a.apng"));
  EXPECT_TRUE(IsAnimationFile("/nonexistent/a.webp"));
  EXPECT_FALSE(IsAnimationFile("/nonexistent/a.txt"));
  EXPECT_FALSE(IsAnimationFile("/tmp"));
}
