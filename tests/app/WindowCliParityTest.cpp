// The window and the command line make the same files: for each option, the sheet and its data
// the window writes match, byte for byte, those of "tessary sheet --engine builtin" given the same
// option for the same input.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <functional>

#include "AppTestSupport.h"
#include "Main.h"

namespace {

// Shortens the many conversions of std::string paths into the QString the form's methods take.
QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// One option expressed twice, as a change to the window and as command-line words; the parity
// check means something only while the two halves describe the same setting.
struct TParityCase {
  const char* Option;
  // Null in the defaults case, where the window is left as it opens.
  std::function<void(TMainForm&)> SetWindow;
  QStringList Arguments; // besides the input and --engine builtin
  bool Repeats = false;  // the input shows some frames more than once, instead of the walking figure
};

// Lets GoogleTest print a case by its option text instead of dumping the struct's bytes.
void PrintTo(const TParityCase& Case, std::ostream* Stream) { *Stream << Case.Option; }

// Looks a widget up by object name; a missing name records a failure and returns null.
template <class T> T* Control(TMainForm& Form, const char* Name) {
  T* Found = Form.findChild<T*>(QString::fromLatin1(Name));
  EXPECT_NE(Found, nullptr) << Name;
  return Found;
}

// Spin, Check and Choose build the window half of a case as a function, because the form exists
// only inside the test body; each lambda captures its arguments by value, so the pointers to
// literals and the numbers outlive the building of the case table.
std::function<void(TMainForm&)> Spin(const char* Name, int Value) {
  return [=](TMainForm& Form) { Control<QSpinBox>(Form, Name)->setValue(Value); };
}
std::function<void(TMainForm&)> Check(const char* Name) {
  return [=](TMainForm& Form) { Control<QCheckBox>(Form, Name)->setChecked(true); };
}
// Reading the text back catches an item the combo box lacks: a non-editable QComboBox leaves its
// choice unchanged when no item matches.
std::function<void(TMainForm&)> Choose(const char* Name, const char* Text) {
  return [=](TMainForm& Form) {
    auto* Box = Control<QComboBox>(Form, Name);
    Box->setCurrentText(Text);
    EXPECT_EQ(Box->currentText(), Text) << Name;
  };
}
// Runs two settings in order, for options where one control must be set before another, such as
// the grid kind before its count.
std::function<void(TMainForm&)> Both(std::function<void(TMainForm&)> First, std::function<void(TMainForm&)> Second) {
  return [=](TMainForm& Form) {
    First(Form);
    Second(Form);
  };
}

class WindowCliParityTest : public ::testing::TestWithParam<TParityCase> {
protected:
  // Clears the stored settings after each case, so a choice one case saved is not read back by the
  // next case's window.
  void TearDown() override { QSettings(QStringLiteral("Tessary"), QStringLiteral("tessary")).clear(); }

  // Each side writes into its own scratch folder; the comparison below needs both folders to end
  // with the same names.
  TScratchFolder WindowFolder, CliFolder;
};

TEST_P(WindowCliParityTest, WindowWritesWhatTheCommandLineWrites) {
  const TParityCase& Case = GetParam();
  const std::string Input = "walk.gif";
  // Both folders receive an input of the same name, so the output names derived from it match; the
  // repeated-frame GIF has its first, third and fourth frames alike, which gives merging something
  // to merge.
  for (const std::string& Folder : {WindowFolder.Path(), CliFolder.Path()})
    if (Case.Repeats)
      WriteColourGif(Folder + Input, {0xFF0000, 0x00FF00, 0xFF0000, 0xFF0000, 0x0000FF}, {100, 100, 100, 100, 100});
    else
      CopyFile(FixturePath(Input), Folder + Input);
  {
    TMainForm Form;
    // Any question about existing files is answered Replace, so no dialog blocks the run.
    Form.AskOverwrite = [](const QStringList&) { return TOverwriteAnswer::Replace; };
    Form.OpenImageFile(Q(WindowFolder.Path() + Input));
    if (Case.SetWindow)
      Case.SetWindow(Form);
    Control<QPushButton>(Form, "StartButton")->click();
    // The block ends here, so the form is destroyed before the command line runs.
    ASSERT_FALSE(Form.LastSheet().isEmpty()) << "the window made no sheet";
  }
  // The window writes its data unless told otherwise, as --data does.
  QStringList Arguments{QStringLiteral("sheet"), Q(CliFolder.Path() + Input), QStringLiteral("--engine"),
                        QStringLiteral("builtin")};
  // A case that names its own data format already asks for data, so --data is added only to the
  // others; the defaults case, for example, runs sheet, the input, --engine builtin, --data.
  if (!Case.Arguments.join(' ').contains(QStringLiteral("--data-format")))
    Arguments << QStringLiteral("--data");
  Arguments << Case.Arguments;
  RunCliToSuccess(Arguments);

  const std::vector<std::string> Written = FilesIn(WindowFolder.Path());
  // The names must match first; only then are contents compared file by file.
  ASSERT_EQ(Written, FilesIn(CliFolder.Path()));
  // More than two entries means the input plus at least a sheet and one data file.
  ASSERT_GT(Written.size(), 2u) << "a sheet and its data beside the input";
  for (const std::string& Name : Written) {
    const std::string FromWindow = ReadTextFile(WindowFolder.Path() + Name);
    const std::string FromCli = ReadTextFile(CliFolder.Path() + Name);
    // Text files go through EXPECT_EQ so that a mismatch shows both contents.
    if (Name.ends_with(".png") || Name.ends_with(".webp"))
      EXPECT_TRUE(FromWindow == FromCli) << Name; // no bytes printed
    else
      EXPECT_EQ(FromWindow, FromCli) << Name;
  }
}

// Each case's window setting and its arguments must stay in step; Repeats is set only for merging
// duplicates, which needs identical frames.
INSTANTIATE_TEST_SUITE_P(
    Options, WindowCliParityTest,
    ::testing::Values(
        TParityCase{"defaults", nullptr, {}},
        TParityCase{"spacing and margin", Both(Spin("SpacingSpinBox", 2), Spin("MarginSpinBox", 5)),
                    {"--spacing", "2", "--margin", "5"}},
        TParityCase{"frames",
                    [](TMainForm& Form) { Control<QLineEdit>(Form, "FramesEdit")->setText("4,0-2,2"); },
                    {"--frames", "4,0-2,2"}},
        TParityCase{"trim", Check("TrimCheckBox"), {"--trim"}},
        TParityCase{"packed", Choose("SheetTypeComboBox", "Packed"), {"--sheet-type", "packed"}},
        TParityCase{"merge duplicates", Check("MergeDuplicatesCheckBox"), {"--merge-duplicates"}, true},
        TParityCase{"scale", Spin("ScaleSpinBox", 3), {"--scale", "3"}},
        TParityCase{"extrude", Spin("ExtrudeSpinBox", 2), {"--extrude", "2"}},
        TParityCase{"max size", Spin("MaxSizeSpinBox", 130), {"--max-size", "130"}},
        TParityCase{"power of two", Check("PowerOfTwoCheckBox"), {"--pot"}},
        TParityCase{"rows", Both(Choose("GridComboBox", "Rows"), Spin("GridCountSpinBox", 4)), {"--rows", "4"}},
        TParityCase{"auto columns", Choose("GridComboBox", "Auto columns"), {"-c", "auto"}},
        TParityCase{"columns beyond the column box",
                    Both(Choose("GridComboBox", "Columns"), Spin("GridCountSpinBox", 5)),
                    {"-c", "5"}},
        TParityCase{"compression", Choose("CompressionComboBox", "Best"), {"--compression", "best"}},
        TParityCase{"colour mode", Choose("ColorModeComboBox", "RGBA"), {"--color-mode", "rgba"}},
        TParityCase{"webp", Choose("FormatComboBox", "WebP"), {"--format", "webp"}},
        TParityCase{"json hash", Choose("DataFormatComboBox", "JSON hash"), {"--data-format", "json-hash"}},
        TParityCase{"godot", Choose("DataFormatComboBox", "Godot"), {"--data-format", "godot"}},
        TParityCase{"css and page", Choose("DataFormatComboBox", "CSS + page"), {"--data-format", "css", "--html"}},
        TParityCase{"phaser", Choose("DataFormatComboBox", "Phaser"), {"--data-format", "phaser"}},
        TParityCase{"pixi", Choose("DataFormatComboBox", "PixiJS"), {"--data-format", "pixi"}},
        TParityCase{"frame names",
                    Both(Choose("DataFormatComboBox", "Phaser"),
                         [](TMainForm& Form) {
                           // The same pattern text reaches both halves, so the frame names in the
                           // two data files must agree.
                           Control<QLineEdit>(Form, "FrameNamesEdit")->setText("{title}_{frame000}.{extension}");
                         }),
                    {"--data-format", "phaser", "--filename-format", "{title}_{frame000}.{extension}"}},
        TParityCase{"page zoom", Both(Choose("DataFormatComboBox", "CSS + page"), Spin("HtmlZoomSpinBox", 4)),
                    {"--data-format", "css", "--html", "--html-zoom", "4"}},
        TParityCase{"compose", Choose("ComposeComboBox", "Library rules"), {"--compose", "library"}},
        TParityCase{"strict", Check("StrictCheckBox"), {"--strict"}},
        TParityCase{"pixel limit", Spin("MaxPixelsSpinBox", 900000), {"--max-pixels", "900000"}}),
    [](const ::testing::TestParamInfo<TParityCase>& Info) {
      // Builds a test name GoogleTest accepts by replacing every character that is not a letter or
      // digit with an underscore: "spacing and margin" becomes spacing_and_margin. The cast to
      // unsigned char keeps isalnum defined for bytes above 127.
      std::string Name;
      for (const char* C = Info.param.Option; *C; ++C)
        Name += std::isalnum(static_cast<unsigned char>(*C)) ? *C : '_';
      return Name;
    });

} // namespace
