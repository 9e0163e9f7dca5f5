// Several chosen files made into one atlas from the window: the box is offered for several files
// only, and Start writes the same atlas and data, byte for byte, as "tessary atlas" given the same
// files and options.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

#include "AppTestSupport.h"
#include "Main.h"

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

class WindowAtlasTest : public ::testing::Test {
protected:
  void TearDown() override { QSettings(QStringLiteral("Tessary"), QStringLiteral("tessary")).clear(); }

  template <class T> T* Control(TMainForm& Form, const char* Name) {
    T* Found = Form.findChild<T*>(QString::fromLatin1(Name));
    EXPECT_NE(Found, nullptr) << Name;
    return Found;
  }

  // The walking figure and two coloured animations of other sizes, loop counts and lengths.
  QStringList MakeInputs(const std::string& Folder) {
    CopyFile(FixturePath("walk.gif"), Folder + "walk.gif");
    WriteColourGif(Folder + "blink.gif", {0xFF0000, 0x00FF00, 0xFF0000, 0x0000FF}, {100, 50, 100, 30}, 3, 20, 12);
    WriteColourGif(Folder + "jump.gif", {0xFFFF00, 0x00FFFF, 0xFF00FF}, {40, 40, 80}, 0, 10, 30);
    return {Q(Folder + "walk.gif"), Q(Folder + "blink.gif"), Q(Folder + "jump.gif")};
  }

  TScratchFolder WindowFolder, CliFolder;
};

struct TAtlasCase {
  const char* Name;
  const char* SheetType; // as the window shows it
  const char* DataFormat;
  bool Merge;
  QStringList Arguments; // of the command line, besides the files, -o and --data
};

void PrintTo(const TAtlasCase& Case, std::ostream* Stream) { *Stream << Case.Name; }

class WindowAtlasParityTest : public WindowAtlasTest, public ::testing::WithParamInterface<TAtlasCase> {};

TEST_P(WindowAtlasParityTest, WindowWritesTheAtlasTheCommandLineWrites) {
  const TAtlasCase& Case = GetParam();
  {
    TMainForm Form;
    Form.AskOverwrite = [](const QStringList&) { return TOverwriteAnswer::Replace; };
    auto* Atlas = Control<QCheckBox>(Form, "AtlasCheckBox");
    Form.OpenImageFile(Q(FixturePath("walk.gif")));
    EXPECT_FALSE(Atlas->isEnabled()) << "an atlas of one file";
    Form.OpenImageFiles(MakeInputs(WindowFolder.Path()));
    ASSERT_TRUE(Atlas->isEnabled());
    Atlas->setChecked(true);
    EXPECT_FALSE(Control<QLineEdit>(Form, "FramesEdit")->isEnabled());
    Control<QComboBox>(Form, "SheetTypeComboBox")->setCurrentText(Case.SheetType);
    Control<QComboBox>(Form, "DataFormatComboBox")->setCurrentText(Case.DataFormat);
    Control<QCheckBox>(Form, "MergeDuplicatesCheckBox")->setChecked(Case.Merge);
    Control<QPushButton>(Form, "StartButton")->click();
    EXPECT_EQ(Form.LastSheet(), Q(WindowFolder.Path() + "atlas.png"))
        << Control<QPlainTextEdit>(Form, "Memo1")->toPlainText().toStdString();
  }
  MakeInputs(CliFolder.Path());
  QStringList Arguments{QStringLiteral("atlas")};
  for (const char* File : {"walk.gif", "blink.gif", "jump.gif"})
    Arguments << Q(CliFolder.Path() + File);
  Arguments << QStringLiteral("-o") << Q(CliFolder.Path() + "atlas.png") << QStringLiteral("--data") << Case.Arguments;
  RunCliToSuccess(Arguments);

  const std::vector<std::string> Written = FilesIn(WindowFolder.Path());
  ASSERT_EQ(Written, FilesIn(CliFolder.Path()));
  ASSERT_GT(Written.size(), 4u) << "the three files, the atlas and its data";
  for (const std::string& Name : Written) {
    const std::string FromWindow = ReadTextFile(WindowFolder.Path() + Name);
    const std::string FromCli = ReadTextFile(CliFolder.Path() + Name);
    if (Name.ends_with(".png"))
      EXPECT_TRUE(FromWindow == FromCli) << Name; // no bytes printed
    else
      EXPECT_EQ(FromWindow, FromCli) << Name;
  }
  // Every animation is in the data.
  const std::string Data = ReadTextFile(WindowFolder.Path() + "atlas." + (Case.Arguments.contains("godot") ? "tres" : "json"));
  for (const char* Animation : {"walk", "blink", "jump"})
    EXPECT_NE(Data.find(Animation), std::string::npos) << Animation;
}

INSTANTIATE_TEST_SUITE_P(
    Atlases, WindowAtlasParityTest,
    ::testing::Values(
        // The window's grid keeps its column box: three columns, a block of rows per animation.
        TAtlasCase{"Grid", "Grid", "JSON array", false, {"--sheet-type", "grid", "-c", "3"}},
        TAtlasCase{"PackedMerged", "Packed", "Phaser", true,
                   {"--sheet-type", "packed", "--merge-duplicates", "--data-format", "phaser"}},
        TAtlasCase{"Godot", "Packed", "Godot", false, {"--sheet-type", "packed", "--data-format", "godot"}}),
    [](const ::testing::TestParamInfo<TAtlasCase>& Info) { return std::string(Info.param.Name); });

// Two files of the same name in different folders cannot both name an animation: nothing is
// written and the log says why in the window's words.
TEST_F(WindowAtlasTest, FilesOfTheSameNameAreRefused) {
  const std::string Other = CliFolder.Path();
  CopyFile(FixturePath("walk.gif"), WindowFolder.Path() + "walk.gif");
  CopyFile(FixturePath("walk.gif"), Other + "walk.gif");
  TMainForm Form;
  Form.AskOverwrite = [](const QStringList&) { return TOverwriteAnswer::Replace; };
  Form.OpenImageFiles({Q(WindowFolder.Path() + "walk.gif"), Q(Other + "walk.gif")});
  Control<QCheckBox>(Form, "AtlasCheckBox")->setChecked(true);
  Control<QPushButton>(Form, "StartButton")->click();
  EXPECT_TRUE(Form.LastSheet().isEmpty());
  EXPECT_TRUE(Control<QPlainTextEdit>(Form, "Memo1")->toPlainText().contains("Two of the files are called \"walk\""));
  EXPECT_EQ(FilesIn(WindowFolder.Path()), std::vector<std::string>{"walk.gif"});
}

} // namespace
