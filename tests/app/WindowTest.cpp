#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "AppTestSupport.h"
#include "Controls.h"
#include "KivImageAnimation.h"
#include "Main.h"

namespace {

std::unique_ptr<QMimeData> FileDrag(const QStringList& Files) {
  auto Data = std::make_unique<QMimeData>();
  QList<QUrl> Urls;
  for (const QString& File : Files)
    Urls << QUrl::fromLocalFile(File);
  Data->setUrls(Urls);
  return Data;
}

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    char* Current = ::getcwd(nullptr, 0);
    FSavedFolder = Current;
    std::free(Current);
  }
  void TearDown() override { (void)::chdir(FSavedFolder.c_str()); }

  template <class T> T* Control(const char* Name) {
    T* Found = Form.findChild<T*>(QString::fromLatin1(Name));
    EXPECT_NE(Found, nullptr) << Name;
    return Found;
  }

  // Sends a drag over the drop area as the platform would and says whether it was accepted.
  bool DragOverAccepted(const QStringList& Files) {
    auto Data = FileDrag(Files);
    QWidget* Target = Control<TImageControl>("IconImage");
    QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, Data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &Enter);
    return Enter.isAccepted() && Enter.dropAction() == Qt::CopyAction;
  }

  // A drop always follows the drag that entered the control, as on a real desktop.
  void Drop(const QStringList& Files) {
    ASSERT_TRUE(DragOverAccepted(Files));
    auto Data = FileDrag(Files);
    QDropEvent Event(QPointF(5, 5), Qt::CopyAction, Data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Control<TImageControl>("IconImage"), &Event);
  }

  QStringList LogLines() { return Control<QPlainTextEdit>("Memo1")->toPlainText().split('\n'); }

  TMainForm Form;
  const QString Walk = QString::fromStdString(FixturePath("walk.gif"));

private:
  std::string FSavedFolder;
};

} // namespace

TEST_F(WindowTest, OpensWithItsCaptionSizeAndSettings) {
  EXPECT_EQ(Form.windowTitle(), "Tessary by Orvel v1.0.0");
  EXPECT_EQ(Form.size(), QSize(420, 542));
  EXPECT_EQ(Control<QSpinBox>("ColSpinBox")->value(), 3);
  EXPECT_EQ(Control<QSpinBox>("ColSpinBox")->minimum(), 1);
  EXPECT_EQ(Control<QSpinBox>("ColSpinBox")->maximum(), 30);
  EXPECT_TRUE(Control<QPlainTextEdit>("Memo1")->toPlainText().isEmpty());
  EXPECT_FALSE(Control<QPlainTextEdit>("Memo1")->isReadOnly());
  EXPECT_EQ(Control<TImageControl>("BackImage")->Bitmap().size(), QSize(16, 16));
  EXPECT_TRUE(Form.ImageFilePath().empty());
}

TEST_F(WindowTest, StartIsDisabledUntilAFileIsChosenAndStaysEnabledAfter) {
  auto* Start = Control<QPushButton>("StartButton");
  EXPECT_FALSE(Start->isEnabled());
  Drop({Walk});
  EXPECT_TRUE(Start->isEnabled());
  EXPECT_EQ(Form.ImageFilePath(), Walk.toStdString());
  EXPECT_EQ(Form.DesImageFile(), "walk.png");
  auto* Animation = Control<TKivImageAnimation>("KivImageAnimation1");
  EXPECT_TRUE(Animation->Enabled());
  EXPECT_EQ(Animation->FileName(), Walk);
  Drop({"/nonexistent/other.gif"});
  EXPECT_TRUE(Start->isEnabled());
  EXPECT_EQ(Form.ImageFile(), "other.gif");
}

TEST_F(WindowTest, DragOverAcceptsOnlyGifFilesJudgedByTheFirstFile) {
  EXPECT_TRUE(DragOverAccepted({"/x/walk.gif"}));
  EXPECT_TRUE(DragOverAccepted({"/x/WALK.GIF"}));
  EXPECT_TRUE(DragOverAccepted({"/x/walk.gif", "/x/notes.txt"}));
  EXPECT_FALSE(DragOverAccepted({"/x/walk.png"}));
  EXPECT_FALSE(DragOverAccepted({"/x/walk.png", "/x/walk.gif"}));
  EXPECT_FALSE(DragOverAccepted({}));
}

TEST_F(WindowTest, DropOfSeveralFilesTakesTheFirst) {
  Drop({Walk, "/x/second.gif", "/x/third.gif"});
  EXPECT_EQ(Form.ImageFilePath(), Walk.toStdString());
}

TEST_F(WindowTest, PreviewPlaysTheChosenFile) {
  Form.OpenImageFile(Walk);
  auto* Animation = Control<TKivImageAnimation>("KivImageAnimation1");
  EXPECT_DOUBLE_EQ(Animation->Duration(), 1.0);
  Animation->pause();
  Animation->setCurrentTime(0);
  EXPECT_EQ(Control<TImageControl>("IconImage")->Bitmap().size(), QSize(64, 48));
}

TEST_F(WindowTest, StartNormalisesTheToolFolderAndKeepsTheLogWhenTheToolIsMissing) {
  Drop({Walk});
  Control<QPlainTextEdit>("Memo1")->setPlainText("earlier line");
  auto* ToolFolder = Control<QLineEdit>("ImageMagickPathEdit");
  ToolFolder->setText("/nonexistent/ImageMagick7");
  Form.StartButtonClick(nullptr);
  EXPECT_EQ(ToolFolder->text(), "/nonexistent/ImageMagick7/");
  EXPECT_EQ(LogLines(), (QStringList{"earlier line", "ImageMagick tool not exists !"}));
}

TEST_F(WindowTest, StartReportsTheSheetInTheLog) {
  TScratchFolder Tools, Pictures;
  std::filesystem::create_symlink(FixturePath("fake-imagemagick.sh"), Tools.Path() + "magick");
  const std::string Source = Pictures.Path() + "walk.gif";
  CopyFile(FixturePath("walk.gif"), Source);
  Form.OpenImageFile(QString::fromStdString(Source));
  Control<QLineEdit>("ImageMagickPathEdit")->setText(QString::fromStdString(Tools.Path()));
  Control<QSpinBox>("ColSpinBox")->setValue(5);
  Control<QPushButton>("StartButton")->click();
  const QStringList Lines = LogLines();
  ASSERT_FALSE(Lines.isEmpty());
  EXPECT_EQ(Lines.first(), "Start conversion, please wait...");
  EXPECT_EQ(Lines.last(), QString::fromStdString("PNG save to \"" + Pictures.Path() + "walk.png\""));
  EXPECT_EQ(Form.MagickExe(), "magick");
}

TEST_F(WindowTest, BuiltInEngineNeedsNoToolFolder) {
  TScratchFolder Pictures;
  const std::string Source = Pictures.Path() + "walk.gif";
  CopyFile(FixturePath("walk.gif"), Source);
  Form.OpenImageFile(QString::fromStdString(Source));
  auto* Engine = Control<QComboBox>("EngineComboBox");
  EXPECT_EQ(Engine->currentText(), "ImageMagick");
  Engine->setCurrentText("Built-in");
  EXPECT_FALSE(Control<QLineEdit>("ImageMagickPathEdit")->isEnabled());
  EXPECT_FALSE(Control<QPushButton>("ImageMagickPathButton")->isEnabled());
  Control<QLineEdit>("ImageMagickPathEdit")->setText("/nonexistent/");
  Control<QPushButton>("StartButton")->click();
  EXPECT_EQ(LogLines(), (QStringList{"Start conversion, please wait...",
                                     QString::fromStdString("PNG save to \"" + Pictures.Path() + "walk.png\"")}));
  EXPECT_EQ(QImage(QString::fromStdString(Pictures.Path() + "walk.png")).size(), QSize(3 * 64, 2 * 48));
  Engine->setCurrentText("ImageMagick");
  EXPECT_TRUE(Control<QLineEdit>("ImageMagickPathEdit")->isEnabled());
}
