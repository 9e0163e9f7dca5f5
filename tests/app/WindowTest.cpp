/*
 * Drives the main window through its public methods and through child widgets found by object
 * name, checking what a user meets: enabled buttons, log lines, drag and drop, the preview,
 * batches, overwrite questions, cancelling, keyboard access and kept settings. The WindowTest
 * fixture builds one form per test and replaces its three outward hooks (the overwrite question,
 * the built-in engine offer and URL opening) with lambdas that record each call and return an
 * answer the test sets beforehand. Results are read right after Start returns, from the log, the
 * files in a scratch folder and the form's accessors. SetUp and TearDown restore the working
 * folder and clear stored settings, so tests do not feed each other.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "AppTestSupport.h"
#include "Controls.h"
#include "FrameSource.h"
#include "ImagingClasses.h"
#include "ImageMagickTool.h"
#include "ConversionFiles.h"
#include "KivImageAnimation.h"
#include "PreviewAnimation.h"
#include "Main.h"

// Readable QStrings in failure messages.
void PrintTo(const QString& Text, std::ostream* Stream) { *Stream << '"' << Text.toStdString() << '"'; }

namespace {

// Builds the MIME data a file manager sends with a drag: one local-file URL per path, in the order
// given. The caller owns it and must keep it alive until the event has been sent.
std::unique_ptr<QMimeData> FileDrag(const QStringList& Files) {
  auto Data = std::make_unique<QMimeData>();
  QList<QUrl> Urls;
  for (const QString& File : Files)
    Urls << QUrl::fromLocalFile(File);
  Data->setUrls(Urls);
  return Data;
}

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

class WindowTest : public ::testing::Test {
protected:
  // The hooks are set before any test body runs and read the fixture's fields at call time, so a
  // test may change OverwriteAnswer, UseBuiltIn or UrlsOpen between two runs.
  WindowTest() {
    Form.AskOverwrite = [this](const QStringList& Files) {
      // Every file asked about is appended, so a test can check both which files were named and in
      // what order.
      OverwriteQuestions << Files;
      return OverwriteAnswer;
    };
    Form.AskUseBuiltIn = [this](const QString&) {
      ++BuiltInOffers;
      return UseBuiltIn;
    };
    Form.OpenUrl = [this](const QUrl& Url) {
      OpenedUrls << Url;
      return UrlsOpen;
    };
  }
  // getcwd with a null buffer allocates the text, hence the free; TearDown changes back to this
  // folder whatever a test left as current.
  void SetUp() override {
    char* Current = ::getcwd(nullptr, 0);
    FSavedFolder = Current;
    std::free(Current);
  }
  void TearDown() override {
    (void)::chdir(FSavedFolder.c_str());
    // Clears what the form stored, so values saved by one test's form do not appear in the next
    // test's form.
    QSettings(QStringLiteral("Tessary"), QStringLiteral("tessary")).clear();
  }

  template <class T> T* Control(const char* Name) {
    T* Found = Form.findChild<T*>(QString::fromLatin1(Name));
    EXPECT_NE(Found, nullptr) << Name;
    return Found;
  }

  // Sends a drag over the drop area as the platform would and says whether it was accepted.
  bool DragOverAccepted(const QStringList& Files) {
    // The event only points at the MIME data, which must outlive sendEvent; holding it in a local
    // does that.
    auto Data = FileDrag(Files);
    QWidget* Target = Control<TImageControl>("IconImage");
    QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, Data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &Enter);
    // True needs both acceptance and a chosen copy action; an accepted move would still count as
    // refused.
    return Enter.isAccepted() && Enter.dropAction() == Qt::CopyAction;
  }

  // A drop always follows the drag that entered the control, as on a real desktop.
  void Drop(const QStringList& Files) {
    // Dropping fails the test when the enter was refused, so no test drops files the control would
    // not have taken.
    ASSERT_TRUE(DragOverAccepted(Files));
    // Fresh MIME data for the drop, because the enter's data was freed when DragOverAccepted
    // returned.
    auto Data = FileDrag(Files);
    QDropEvent Event(QPointF(5, 5), Qt::CopyAction, Data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Control<TImageControl>("IconImage"), &Event);
  }

  // An empty log splits into one empty string, not into an empty list.
  QStringList LogLines() { return Control<QPlainTextEdit>("Memo1")->toPlainText().split('\n'); }
  // Matches whole lines only; a line that merely contains the text does not count.
  bool Logged(const QString& Line) { return LogLines().contains(Line); }

  // A copy of the walking figure in a fresh folder.
  QString WalkCopy(const std::string& Name = "walk.gif") {
    // The copy lives in the scratch folder, so sheets written beside the source land there and can
    // be listed.
    const std::string Path = Pictures.Path() + Name;
    CopyFile(FixturePath("walk.gif"), Path);
    return Q(Path);
  }
  void ChooseEngine(const char* Name) { Control<QComboBox>("EngineComboBox")->setCurrentText(Name); }
  void Start() { Control<QPushButton>("StartButton")->click(); }
  // Searches all of the form's shortcuts by key sequence; when none matches it records a failure
  // and returns null.
  QShortcut* ShortcutFor(const QKeySequence& Keys) {
    for (QShortcut* Shortcut : Form.findChildren<QShortcut*>())
      if (Shortcut->key() == Keys)
        return Shortcut;
    ADD_FAILURE() << "no shortcut " << Keys.toString().toStdString();
    return nullptr;
  }

  TScratchFolder Pictures;
  TMainForm Form;
  // The fixture file itself, for tests that write nothing beside their input or only check
  // acceptance.
  const QString Walk = Q(FixturePath("walk.gif"));
  QStringList OverwriteQuestions;
  // Replace unless a test says otherwise, so repeated runs that meet their own earlier sheets go
  // through.
  TOverwriteAnswer OverwriteAnswer = TOverwriteAnswer::Replace;
  int BuiltInOffers = 0;
  // False declines the built-in engine when it is offered.
  bool UseBuiltIn = false;
  QList<QUrl> OpenedUrls;
  bool UrlsOpen = true; // whether the desktop has a program for what is opened

private:
  std::string FSavedFolder;
};

// Open sheet and Show in folder act on the sheet of the run just ended: disabled while a run is
// under way (never the previous sheet), and when another file is chosen.
TEST_F(WindowTest, SheetActionsBelongToTheLastRunOnly) {
  Form.OpenImageFile(WalkCopy());
  // A first run gives a last sheet, so the second run can show it being cleared rather than never
  // set.
  Start();
  auto* OpenSheet = Control<QPushButton>("OpenSheetButton");
  auto* ShowInFolder = Control<QPushButton>("ShowInFolderButton");
  ASSERT_TRUE(OpenSheet->isEnabled());
  bool Checked = false;
  // Checks the buttons at the first reported progress step of the second run, while its conversion
  // is under way.
  QObject::connect(Control<QProgressBar>("ProgressBar1"), &QProgressBar::valueChanged, [&](int Value) {
    // Values below 1 are skipped, and Checked makes the checks run only once.
    if (Value < 1 || Checked)
      return;
    Checked = true;
    EXPECT_FALSE(OpenSheet->isEnabled());
    EXPECT_FALSE(ShowInFolder->isEnabled());
    EXPECT_FALSE(Control<QToolButton>("SheetViewButton")->isEnabled());
    EXPECT_TRUE(Form.LastSheet().isEmpty());
  });
  Start();
  // Proves the bar did move during the run, so the checks inside the handler really ran.
  EXPECT_TRUE(Checked);
  EXPECT_TRUE(OpenSheet->isEnabled());
  EXPECT_TRUE(ShowInFolder->isEnabled());
  EXPECT_EQ(Form.LastSheet(), Q(Pictures.Path() + "walk.png"));

  // Choosing another file drops the previous run's sheet at once.
  Form.OpenImageFile(WalkCopy("other.gif"));
  EXPECT_FALSE(OpenSheet->isEnabled());
  EXPECT_FALSE(ShowInFolder->isEnabled());
  EXPECT_TRUE(Form.LastSheet().isEmpty());
}

// The log tells about the file chosen: another file starts it afresh, with what was left out of
// the new choice; a choice of nothing usable keeps the log as it was.
TEST_F(WindowTest, AnotherFileStartsTheLogAfresh) {
  Form.OpenImageFile(WalkCopy());
  Start();
  ASSERT_TRUE(Logged(Q("PNG save to \"" + Pictures.Path() + "walk.png\"")));
  // A choice with no usable file keeps the earlier log and only adds the line about what was left
  // out.
  Form.OpenImageFiles({"/x/notes.txt"});
  EXPECT_TRUE(Logged(Q("PNG save to \"" + Pictures.Path() + "walk.png\"")));
  EXPECT_TRUE(Logged("\"/x/notes.txt\" is not a GIF or animated PNG file, so it was left out."));
  // With one usable file the log restarts and holds nothing but this choice's left-out line.
  Form.OpenImageFiles({"/x/notes.txt", WalkCopy("other.gif")});
  EXPECT_EQ(LogLines(), QStringList{"\"/x/notes.txt\" is not a GIF or animated PNG file, so it was left out."});
}

// Without a program for the folder (or the sheet) the log says so, naming the sheet's place.
TEST_F(WindowTest, ShowInFolderSaysWhenNoFileManagerOpens) {
  Form.OpenImageFile(WalkCopy());
  Start();
  // From here the OpenUrl hook reports failure for every URL.
  UrlsOpen = false;
  Control<QPushButton>("ShowInFolderButton")->click();
  std::string Folder = Pictures.Path();
  // The folder is named without its trailing slash, matching the message.
  Folder.pop_back();
  EXPECT_EQ(LogLines().last(), Q("No file manager could be started to show the folder \"" + Folder +
                                 "\"; the sheet is \"" + Pictures.Path() + "walk.png\"."));
  Control<QPushButton>("OpenSheetButton")->click();
  EXPECT_EQ(LogLines().last(), Q("No program could be started to open \"" + Pictures.Path() +
                                 "walk.png\"; open it from your file manager."));
  // Both clicks still tried to open a URL; only the outcome differs.
  EXPECT_EQ(OpenedUrls.size(), 2);
}

// The download link is for who has no ImageMagick: hidden once the folder holds it.
TEST_F(WindowTest, DownloadLinkOnlyWhileImageMagickIsMissing) {
  TScratchFolder Tools;
  // A link named magick in a scratch folder; pointing the path at this folder must hide the
  // download link.
  std::filesystem::create_symlink(FixturePath("fake-imagemagick.sh"), Tools.Path() + "magick");
  auto* Link = Control<QLabel>("DownloadImageMagickLabel");
  ChooseEngine("ImageMagick");
  Control<QLineEdit>("ImageMagickPathEdit")->setText("/nonexistent/ImageMagick7/");
  EXPECT_FALSE(Link->isHidden());
  Control<QLineEdit>("ImageMagickPathEdit")->setText(Q(Tools.Path()));
  EXPECT_TRUE(Link->isHidden());
  // With the built-in engine the link stays hidden whatever the path says.
  ChooseEngine("Built-in");
  EXPECT_TRUE(Link->isHidden());
}

// A batch's count and a long name stay on the one line: nothing below moves.
TEST_F(WindowTest, InfoLineKeepsToOneLine) {
  // Shown so that layout runs and heights and positions are real.
  Form.show();
  Form.OpenImageFile(WalkCopy());
  // Waits for the preview load to finish, then lets the layout catch up before the sizes are read.
  Control<TKivImageAnimation>("KivImageAnimation1")->WaitUntilLoaded();
  QCoreApplication::processEvents();
  auto* Info = Control<QLabel>("InfoLabel");
  const int Height = Info->height();
  const int EngineTop = Control<QWidget>("EngineComboBox")->mapTo(&Form, QPoint(0, 0)).y();
  const int Width = Form.width();
  // A 120-character name is far wider than the window; the line must stay one line without
  // widening the form or pushing the controls below it down.
  const QString Long = WalkCopy(std::string(120, 'w') + ".gif");
  Form.OpenImageFiles({Long, WalkCopy("b.gif"), WalkCopy("c.gif")});
  Control<TKivImageAnimation>("KivImageAnimation1")->WaitUntilLoaded();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Info->text().endsWith("(1 of 3 files)")) << Info->text().toStdString();
  // The tooltip repeats the same text, so the whole line can be read on hover.
  EXPECT_EQ(Info->toolTip(), Info->text());
  EXPECT_EQ(Info->height(), Height);
  EXPECT_EQ(Control<QWidget>("EngineComboBox")->mapTo(&Form, QPoint(0, 0)).y(), EngineTop);
  EXPECT_EQ(Form.width(), Width);
}

// Files the window takes light up the drop area while dragged over it; leaving or dropping
// puts it out, and files it would refuse never light it.
TEST_F(WindowTest, DragOverHighlightsTheDropArea) {
  auto* Area = Control<TImageControl>("IconImage");
  EXPECT_FALSE(Area->DragHighlighted());
  ASSERT_TRUE(DragOverAccepted({Walk}));
  EXPECT_TRUE(Area->DragHighlighted());
  // Leaving without a drop must put the highlight out.
  QDragLeaveEvent Leave;
  QCoreApplication::sendEvent(Area, &Leave);
  EXPECT_FALSE(Area->DragHighlighted());
  // A drag the window would refuse leaves the highlight off.
  EXPECT_FALSE(DragOverAccepted({"/x/notes.txt"}));
  EXPECT_FALSE(Area->DragHighlighted());
  // Drop sends its own enter first, which lights the area, so the drop itself must put it out.
  Drop({WalkCopy()});
  EXPECT_FALSE(Area->DragHighlighted());
}

// Alt and a letter reach the main controls: every caption has its own letter, and every label's
// letter leads to the control it names.
TEST_F(WindowTest, AltLettersReachTheControls) {
  QMap<QChar, QString> Letters;
  for (QWidget* Widget : Form.findChildren<QWidget*>()) {
    if (Widget->window() != &Form)
      continue; // the open dialog's own buttons
    QString Text;
    // Buttons count with any caption; labels count only when they have a buddy, since a label's
    // letter moves focus to its buddy.
    if (auto* Button = qobject_cast<QAbstractButton*>(Widget))
      Text = Button->text();
    else if (auto* Label = qobject_cast<QLabel*>(Widget); Label && Label->buddy())
      Text = Label->text();
    const qsizetype At = Text.indexOf('&');
    // A trailing ampersand has no letter after it and is skipped.
    if (At < 0 || At + 1 >= Text.size())
      continue;
    // Letters are compared in lower case, as Alt+S and Alt+s are the same key.
    const QChar Letter = Text[At + 1].toLower();
    // A second caption with an already used letter fails and names both captions.
    EXPECT_FALSE(Letters.contains(Letter)) << Text.toStdString() << " and " << Letters[Letter].toStdString();
    Letters[Letter] = Text;
  }
  // Each listed caption must have been collected, so its letter is present and, by the check
  // above, unique.
  for (const char* Caption : {"&Start", "&Open sheet", "Show in &folder", "&Engine :", "Co&lumn :", "S&pacing :",
                              "&Margin :", "F&rames :", "&Data file", "O&utput :", "&ImageMagick Path :", "Re&cent"})
    EXPECT_TRUE(Letters.values().contains(Caption)) << Caption;
}

// The preview opens larger than the original layout's strip, and fits a small picture by a whole
// number; the zoom shows it at 1x, 2x..., the background can be black or white.
TEST_F(WindowTest, PreviewZoomAndBackground) {
  Form.show();
  QCoreApplication::processEvents();
  auto* Preview = Control<TImageControl>("IconImage");
  // The preview's size is checked before any file is loaded.
  EXPECT_GE(Preview->height(), 200);
  EXPECT_GE(Preview->width(), 400);
  Form.OpenImageFile(WalkCopy());
  Control<TKivImageAnimation>("KivImageAnimation1")->WaitUntilLoaded();
  QCoreApplication::processEvents();
  ASSERT_FALSE(Preview->Bitmap().isNull());
  // For the 64 x 48 figure the fitted scale must be a whole number of at least 2.
  const double Fit = Preview->ShownScale();
  EXPECT_GE(Fit, 2);
  EXPECT_EQ(Fit, std::floor(Fit)) << "pixel art is enlarged by whole pixels";
  auto* Zoom = Control<QComboBox>("ZoomComboBox");
  // Each zoom text maps to its scale, and Fit returns to the scale measured on load.
  for (const auto& [Text, Scale] : {std::pair{"1x", 1.0}, {"2x", 2.0}, {"8x", 8.0}, {"Fit", Fit}}) {
    Zoom->setCurrentText(Text);
    EXPECT_EQ(Preview->ShownScale(), Scale) << Text;
  }
  auto* Background = Control<QComboBox>("BackgroundComboBox");
  auto* Behind = Control<TImageControl>("BackImage");
  for (const auto& [Text, Colour] : {std::pair{"Black", QColor(Qt::black)}, {"White", QColor(Qt::white)}}) {
    Background->setCurrentText(Text);
    // A plain background gives the chosen colour at any pixel, so (3,3) is enough.
    EXPECT_EQ(Behind->Bitmap().pixelColor(3, 3), Colour) << Text;
  }
  Background->setCurrentText("Checkerboard");
  // Pixels 8 apart across fall in neighbouring squares of an 8-pixel checkerboard, so their
  // colours differ.
  EXPECT_NE(Behind->Bitmap().pixelColor(0, 0), Behind->Bitmap().pixelColor(8, 0)) << "two colours of squares";
}

// Paused, the preview steps a frame on or back, wrapping round; playing, it cannot step.
TEST_F(WindowTest, PausedPreviewStepsFrameByFrame) {
  Form.OpenImageFile(WalkCopy());
  auto* Animation = Control<TKivImageAnimation>("KivImageAnimation1");
  Animation->WaitUntilLoaded();
  QCoreApplication::processEvents();
  auto* Play = Control<QToolButton>("PlayButton");
  auto* Next = Control<QToolButton>("NextFrameButton");
  auto* Previous = Control<QToolButton>("PreviousFrameButton");
  auto* Frame = Control<QLabel>("FrameLabel");
  // After loading the preview plays, so stepping is off.
  EXPECT_FALSE(Next->isEnabled());
  // The play button toggles: while playing, a click pauses and relabels it Play.
  Play->click();
  ASSERT_EQ(Animation->state(), QAbstractAnimation::Paused);
  EXPECT_EQ(Play->text(), "Play");
  ASSERT_TRUE(Next->isEnabled());
  // Rewinds to the first frame and clears the shown bitmap, so the step must draw a fresh one.
  Animation->setCurrentTime(0);
  Control<TImageControl>("IconImage")->SetBitmap(QImage());
  Next->click();
  // Frames are counted from 1, so one step on from time 0 reads 2 of the 6 frames.
  EXPECT_EQ(Frame->text(), "2 / 6");
  const QImage Second = Control<TImageControl>("IconImage")->Bitmap().copy();
  EXPECT_FALSE(Second.isNull());
  Previous->click();
  EXPECT_EQ(Frame->text(), "1 / 6");
  EXPECT_NE(Control<TImageControl>("IconImage")->Bitmap(), Second);
  // Back from frame 1 wraps to the last frame, 6.
  Previous->click();
  EXPECT_EQ(Frame->text(), "6 / 6");
  Play->click();
  EXPECT_EQ(Animation->state(), QAbstractAnimation::Running);
  EXPECT_FALSE(Next->isEnabled());
}

// After a run the sheet made can be shown in place of the source, and the source again.
TEST_F(WindowTest, SheetViewShowsTheSheetJustMade) {
  Form.OpenImageFile(WalkCopy());
  auto* SheetView = Control<QToolButton>("SheetViewButton");
  EXPECT_FALSE(SheetView->isEnabled());
  Start();
  ASSERT_TRUE(SheetView->isEnabled());
  SheetView->click();
  auto* Animation = Control<TKivImageAnimation>("KivImageAnimation1");
  EXPECT_FALSE(Animation->Enabled());
  EXPECT_EQ(Control<TImageControl>("IconImage")->Bitmap().size(), QSize(192, 96)) << "3 columns of 64 x 48";
  EXPECT_TRUE(SheetView->isChecked());
  Control<QToolButton>("SourceViewButton")->click();
  EXPECT_TRUE(Animation->Enabled());
  EXPECT_FALSE(SheetView->isChecked());
  // Sheet view is left on before another file is chosen, to show that a new file switches back to
  // the source.
  SheetView->click();
  Form.OpenImageFile(WalkCopy("other.gif"));
  EXPECT_TRUE(Animation->Enabled()) << "another file shows that file";
  EXPECT_FALSE(SheetView->isEnabled());
}

} // namespace

TEST_F(WindowTest, OpensWithItsCaptionSizeAndSettings) {
  EXPECT_EQ(Form.windowTitle(), "Tessary by Orvel v1.0.0");
  EXPECT_GE(Form.width(), 420);
  EXPECT_GE(Form.height(), 542);
  // Three columns is the default the sheet sizes in later tests rely on, e.g. 3 x 64 by 2 x 48 for
  // the walking figure.
  EXPECT_EQ(Control<QSpinBox>("ColSpinBox")->value(), 3);
  EXPECT_EQ(Control<QSpinBox>("ColSpinBox")->minimum(), 1);
  EXPECT_EQ(Control<QSpinBox>("ColSpinBox")->maximum(), 30);
  EXPECT_TRUE(Control<QPlainTextEdit>("Memo1")->toPlainText().isEmpty());
  // The background bitmap is a single 16 x 16 tile, not an image the size of the preview.
  EXPECT_TRUE(Control<TImageControl>("BackImage")->Bitmap().size() == QSize(16, 16));
  EXPECT_TRUE(Form.ImageFilePath().empty());
  EXPECT_FALSE(Form.windowIcon().isNull());
  // Built-in is the engine until the user picks ImageMagick.
  EXPECT_EQ(Control<QComboBox>("EngineComboBox")->currentText(), "Built-in");
  EXPECT_TRUE(Control<QLabel>("DownloadImageMagickLabel")->isHidden());
  EXPECT_TRUE(Control<QGroupBox>("BuiltInOptionsGroup")->isEnabled());
  EXPECT_TRUE(Control<QCheckBox>("DataCheckBox")->isChecked()) << "a first-time user gets the data too";
  EXPECT_TRUE(Control<QWidget>("MoreOptionsPanel")->isHidden()) << "the first screen stays calm";
  // The drop area keeps its caption and names every kind of file it takes below it.
  EXPECT_EQ(Control<QLabel>("DocLabel")->text(), "Drag GIF image or click to choose GIF image");
  EXPECT_TRUE(Control<QLabel>("DocKindsLabel")->text().contains("animated PNG (APNG)"));
  EXPECT_TRUE(Control<QLabel>("DocKindsLabel")->text().contains("WebP"));
  EXPECT_FALSE(Control<QPushButton>("OpenSheetButton")->isEnabled());
  EXPECT_FALSE(Control<QPushButton>("ShowInFolderButton")->isEnabled());
}

TEST_F(WindowTest, LogIsReadOnlySelectableAndLetsTabMoveOn) {
  auto* Memo = Control<QPlainTextEdit>("Memo1");
  EXPECT_TRUE(Memo->isReadOnly());
  EXPECT_TRUE(Memo->tabChangesFocus());
  // Read-only, yet keyboard and mouse can both select text, so lines can be copied out of the log.
  EXPECT_TRUE(Memo->textInteractionFlags() & Qt::TextSelectableByKeyboard);
  EXPECT_TRUE(Memo->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST_F(WindowTest, StartIsDisabledUntilAFileIsChosenAndStaysEnabledAfter) {
  auto* Start = Control<QPushButton>("StartButton");
  EXPECT_FALSE(Start->isEnabled());
  // A drop enables Start and names the sheet after the file with a png extension.
  Drop({Walk});
  EXPECT_TRUE(Start->isEnabled());
  EXPECT_EQ(Form.ImageFilePath(), Walk.toStdString());
  EXPECT_EQ(Form.DesImageFile(), "walk.png");
  auto* Animation = Control<TKivImageAnimation>("KivImageAnimation1");
  EXPECT_TRUE(Animation->Enabled());
  EXPECT_EQ(Animation->FileName(), Walk);
  // A path that does not exist is still taken by its .gif extension, and Start stays enabled for
  // it.
  Drop({"/nonexistent/other.gif"});
  EXPECT_TRUE(Start->isEnabled());
  // ImageFile is the bare name, without the folder.
  EXPECT_EQ(Form.ImageFile(), "other.gif");
}

// Files are judged by their content; only a path that cannot be read yet goes by its extension.
TEST_F(WindowTest, DragOverAcceptsGifAndAnimatedPngByContent) {
  const QString Gif = WalkCopy();
  // GIF content under a .png name is accepted by its content.
  const QString GifNamedPng = WalkCopy("really-a-gif.png");
  const std::string TextNamedGif = Pictures.Path() + "notes.gif";
  // Text under a .gif name is refused, since a readable file is judged by content and not by name.
  WriteTextFile(TextNamedGif, "just some text");
  const std::string StillPng = Pictures.Path() + "still.png";
  // A still PNG is refused; only an animated one counts.
  ASSERT_TRUE(QImage(4, 4, QImage::Format_ARGB32).save(Q(StillPng)));
  const std::string AnimatedPng = Pictures.Path() + "anim.png";
  WriteColourApng(AnimatedPng, {0xFF0000, 0x00FF00}, {100, 100});
  EXPECT_TRUE(DragOverAccepted({Gif}));
  EXPECT_TRUE(DragOverAccepted({GifNamedPng}));
  EXPECT_TRUE(DragOverAccepted({Q(AnimatedPng)}));
  EXPECT_FALSE(DragOverAccepted({Q(TextNamedGif)}));
  EXPECT_FALSE(DragOverAccepted({Q(StillPng)}));
  EXPECT_TRUE(DragOverAccepted({Q(TextNamedGif), Gif})) << "one animation among the files is enough";
  // An unreadable path falls back to its extension, compared without regard to letter case.
  EXPECT_TRUE(DragOverAccepted({"/x/WALK.GIF"}));
  EXPECT_FALSE(DragOverAccepted({"/x/notes.txt"}));
  // An empty drag is refused.
  EXPECT_FALSE(DragOverAccepted({}));
}

// Space on the drop area opens the dialog, which shows animated PNGs beside GIFs and takes
// several files as a batch; the files chosen come back through the Recent menu.
TEST_F(WindowTest, OpenDialogTakesGifsAndAnimatedPngsAsABatchAndRemembersThem) {
  const QString Gif = WalkCopy();
  const std::string AnimatedPng = Pictures.Path() + "anim.png";
  WriteColourApng(AnimatedPng, {0xFF0000, 0x00FF00}, {100, 100});
  auto* Dialog = Control<QFileDialog>("OpenDialog1");
  // The non-native dialog is a Qt widget the test can drive from inside its own event loop.
  Dialog->setOption(QFileDialog::DontUseNativeDialog);
  EXPECT_EQ(Dialog->nameFilters().first(), "GIF, animated PNG and WebP (*.gif *.png *.apng *.webp)");
  // The single shot runs once the dialog's loop is running, picks both files and accepts, letting
  // the Space key's handler return.
  QTimer::singleShot(0, [&] {
    Dialog->setDirectory(Q(Pictures.Path()));
    // Two quoted names select both files at once.
    Dialog->selectFile("\"walk.gif\" \"anim.png\"");
    static_cast<QDialog*>(Dialog)->accept(); // as the Open button does
  });
  QKeyEvent Space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(Control<TImageControl>("IconImage"), &Space);
  EXPECT_EQ(Form.BatchFiles(), (QStringList{Gif, Q(AnimatedPng)}));

  Form.OpenImageFile(Walk);
  const QList<QAction*> Recent = Control<QMenu>("RecentMenu")->actions();
  // Recent has one entry per file chosen, newest first; triggering the third reopens the copied
  // GIF alone as a batch of one.
  ASSERT_EQ(Recent.size(), 3);
  EXPECT_EQ(Recent[0]->text(), Walk);
  Recent[2]->trigger();
  EXPECT_EQ(Form.BatchFiles(), QStringList{Gif});
}

TEST_F(WindowTest, DroppedAnimatedPngIsPreviewedAndConverted) {
  const std::string AnimatedPng = Pictures.Path() + "anim.png";
  WriteColourApng(AnimatedPng, {0xFF0000, 0x00FF00, 0x0000FF}, {100, 100, 100});
  Drop({Q(AnimatedPng)});
  auto* Animation = Control<TKivImageAnimation>("KivImageAnimation1");
  Animation->WaitUntilLoaded();
  ASSERT_NE(Animation->AttachedAnimation(), nullptr);
  EXPECT_EQ(Animation->AttachedAnimation()->FrameCount(), 3);
  Start();
  // The sheet cannot take the animation's own name.
  EXPECT_EQ(LogLines().last(), Q("PNG save to \"" + Pictures.Path() + "anim-sheet.png\""));
  // Three 8 x 8 frames in the default three columns make one row, 24 x 8.
  EXPECT_EQ(QImage(Q(Pictures.Path() + "anim-sheet.png")).size(), QSize(24, 8));
}

// A dropped folder of still images is one animation, its files the frames in natural order (9
// before 10), previewed and made into one sheet beside the folder, timed by the Frame delay.
TEST_F(WindowTest, DroppedFolderIsOneAnimationOfItsStills) {
  const std::string Folder = Pictures.Path() + "run";
  ASSERT_TRUE(QDir().mkpath(Q(Folder)));
  const QColor Colours[] = {Qt::red, Qt::green, Qt::blue};
  // Text order would put 10 and 11 before 9; the three colours show which order the frames took.
  for (int Number : {9, 10, 11}) {
    QImage Still(6, 4, QImage::Format_ARGB32);
    Still.fill(Colours[Number - 9]);
    ASSERT_TRUE(Still.save(Q(Folder + "/run_" + std::to_string(Number) + ".png")));
  }
  // The delay set here times every frame, because still images bring no delays of their own.
  Control<QSpinBox>("DelaySpinBox")->setValue(40);
  Control<QCheckBox>("DataCheckBox")->setChecked(true);
  // The folder path itself is dropped, not its files.
  Drop({Q(Folder)});
  auto* Animation = Control<TKivImageAnimation>("KivImageAnimation1");
  Animation->WaitUntilLoaded();
  ASSERT_NE(Animation->AttachedAnimation(), nullptr);
  EXPECT_EQ(Animation->AttachedAnimation()->FrameCount(), 3);
  Start();
  EXPECT_EQ(LogLines().last(), Q("PNG save to \"" + Pictures.Path() + "run.png\""));
  const QImage Sheet(Q(Pictures.Path() + "run.png"));
  ASSERT_EQ(Sheet.size(), QSize(18, 4));
  // x = Frame * 6 + 1 falls inside each 6-pixel frame, so red, green, blue from left to right
  // proves natural order.
  for (int Frame = 0; Frame < 3; ++Frame) EXPECT_EQ(Sheet.pixelColor(Frame * 6 + 1, 1), Colours[Frame]) << Frame;
  EXPECT_NE(ReadTextFile(Pictures.Path() + "run.json").find("\"duration\": 40"), std::string::npos);
}

// Several files become a batch converted one after another with the same settings; files that
// are no animation are named and left out.
TEST_F(WindowTest, SeveralFilesAreABatch) {
  const QString First = WalkCopy("first.gif");
  const QString Second = WalkCopy("second.gif");
  const std::string Notes = Pictures.Path() + "notes.txt";
  WriteTextFile(Notes, "text");
  // The text file between the two GIFs is left out of the batch and named in the log.
  Drop({First, Q(Notes), Second});
  EXPECT_EQ(Form.BatchFiles(), (QStringList{First, Second}));
  EXPECT_EQ(Form.ImageFilePath(), First.toStdString());
  EXPECT_TRUE(Logged(Q("\"" + Notes + "\" is not a GIF or animated PNG file, so it was left out.")));
  // Two columns apply to both files: six frames make three rows, 2 x 64 by 3 x 48 = 128 x 144.
  Control<QSpinBox>("ColSpinBox")->setValue(2);
  Start();
  const QStringList Lines = LogLines();
  // One start line per file shows that they were converted one after another.
  EXPECT_EQ(Lines.count("Start conversion, please wait..."), 2);
  EXPECT_TRUE(Lines.contains(Q("PNG save to \"" + Pictures.Path() + "first.png\"")));
  EXPECT_EQ(Lines.mid(Lines.size() - 2),
            (QStringList{Q("PNG save to \"" + Pictures.Path() + "second.png\""), "2 of 2 converted."}));
  for (const char* Sheet : {"first.png", "second.png"})
    EXPECT_EQ(QImage(Q(Pictures.Path() + Sheet)).size(), QSize(2 * 64, 3 * 48)) << Sheet;
  // The last sheet is the batch's last file's, while the chosen file stays the first.
  EXPECT_EQ(Form.LastSheet(), Q(Pictures.Path() + "second.png"));
  EXPECT_EQ(Form.ImageFilePath(), First.toStdString());
}

// A file of the batch that fails is reported and the next one still converted; "Cancel" at the
// question stops the batch and says how much was left.
TEST_F(WindowTest, BatchGoesOnAfterAFailureAndSaysWhatACancelLeftOut) {
  const QString First = WalkCopy("first.gif");
  const std::string Broken = Pictures.Path() + "broken.gif";
  // Starts like a GIF but holds nothing more, so it is taken into the batch and fails during
  // conversion.
  WriteTextFile(Broken, "GIF89a but nothing more");
  const QString Third = WalkCopy("third.gif");
  const QString Fourth = WalkCopy("fourth.gif");
  Form.OpenImageFiles({First, Q(Broken), Third, Fourth});
  ASSERT_EQ(Form.BatchFiles().size(), 4);
  Start();
  QStringList Lines = LogLines();
  EXPECT_EQ(Lines.count("Start conversion, please wait..."), 4);
  // The failure is logged under the file's name somewhere in the log.
  EXPECT_TRUE(Lines.filter("broken.gif").size() >= 1) << Lines.join('\n').toStdString();
  // The summary names the file that failed and why, in the words the log gave first.
  ASSERT_GE(Lines.size(), 3);
  // The two lines before the last are the final save and the summary head, so the failure did not
  // stop the files after it.
  EXPECT_EQ(Lines.mid(Lines.size() - 3, 2),
            (QStringList{Q("PNG save to \"" + Pictures.Path() + "fourth.png\""), "3 of 4 converted; not converted:"}));
  EXPECT_TRUE(Lines.last().startsWith("  broken.gif: ")) << Lines.last().toStdString();
  // The reason after the name must equal a whole earlier log line, so the summary repeats the
  // first report word for word.
  EXPECT_TRUE(Lines.mid(0, Lines.size() - 1).contains(Lines.last().mid(QStringLiteral("  broken.gif: ").size())));
  // The failed file leaves neither sheet nor data, while each other file has both, data being on
  // by default.
  EXPECT_EQ(FilesIn(Pictures.Path()),
            (std::vector<std::string>{"broken.gif", "first.gif", "first.json", "first.png", "fourth.gif",
                                      "fourth.json", "fourth.png", "third.gif", "third.json", "third.png"}));

  // Every sheet exists now: the first question, about the sheet and its data, is answered with Cancel.
  OverwriteAnswer = TOverwriteAnswer::Cancel;
  Start();
  // Only the first file's sheet and data are asked about: Cancel ends the batch before any further
  // question.
  EXPECT_EQ(OverwriteQuestions, (QStringList{Q(Pictures.Path() + "first.png"), Q(Pictures.Path() + "first.json")}));
  // Every file appears in the summary: the one canceled, then each file the batch never reached.
  EXPECT_EQ(LogLines().mid(LogLines().size() - 6),
            (QStringList{"Nothing was written for first.gif, as asked.", "0 of 4 converted; not converted:",
                         "  first.gif: nothing was written, as asked", "  broken.gif: the batch stopped before it",
                         "  third.gif: the batch stopped before it", "  fourth.gif: the batch stopped before it"}));
}

// The info line and the preview follow the file's own delays and loop count.
struct TPreviewCase {
  // The red frame's delay first, then the blue frame's.
  std::vector<int> DelaysMs;
  // The cases show 0 described as looping forever, 3 as playing 3 times and -1 as playing once.
  int32_t Loops;
  const char* Info;
  int RedSamples; // of 40, spread evenly over one pass; the rest show blue
};

void PrintTo(const TPreviewCase& Case, std::ostream* Stream) { *Stream << Case.Info; }

class PreviewTimingTest : public WindowTest, public ::testing::WithParamInterface<TPreviewCase> {};

TEST_P(PreviewTimingTest, PlaysAndDescribesTheFilesDelays) {
  const std::string File = Pictures.Path() + "red-blue.gif";
  // Red first, blue second, with the case's delays and loop count.
  WriteColourGif(File, {0xFF0000, 0x0000FF}, GetParam().DelaysMs, GetParam().Loops);
  Drop({Q(File)});
  auto* Animation = Control<TKivImageAnimation>("KivImageAnimation1");
  Animation->WaitUntilLoaded();
  QCoreApplication::processEvents();
  EXPECT_EQ(Control<QLabel>("InfoLabel")->text(), GetParam().Info);
  // Paused, so setCurrentTime alone decides the frame shown.
  Animation->pause();
  int Red = 0, Blue = 0;
  for (int Sample = 0; Sample < 40; ++Sample) {
    // Samples the centres of 40 equal slices of one pass; with 1900 and 100 ms the pass is 2000
    // ms, centres fall at 25, 75 ... 1975 ms, and the 38 before 1900 ms show red. With 100 and 300
    // ms, or 0 played as 100, the first 10 centres lie under 100 of 400 ms.
    Animation->setCurrentTime(int((Sample + 0.5) / 40 * Animation->duration()));
    const QRgb Pixel = Control<TImageControl>("IconImage")->Bitmap().pixel(4, 4);
    // Each comparison adds 1 when true; a pixel of any other colour counts toward neither total.
    Red += Pixel == qRgb(255, 0, 0);
    Blue += Pixel == qRgb(0, 0, 255);
  }
  EXPECT_EQ(Red, GetParam().RedSamples);
  EXPECT_EQ(Blue, 40 - GetParam().RedSamples);
}

// Delays of 10 ms or less play at 100 ms, as in browsers.
INSTANTIATE_TEST_SUITE_P(
    Files, PreviewTimingTest,
    ::testing::Values(TPreviewCase{{1900, 100}, 0, "red-blue.gif: 8 x 8 pixels, 2 frames, 2.00 s, loops forever", 38},
                      TPreviewCase{{100, 300}, 3, "red-blue.gif: 8 x 8 pixels, 2 frames, 0.40 s, plays 3 times", 10},
                      TPreviewCase{{0, 300}, -1, "red-blue.gif: 8 x 8 pixels, 2 frames, 0.40 s, plays once", 10}));

TEST_F(WindowTest, PreviewPlaysTheFilesDelaysAndDescribesIt) {
  Form.OpenImageFile(Walk);
  auto* Animation = Control<TKivImageAnimation>("KivImageAnimation1");
  Animation->WaitUntilLoaded();
  const TAnimationInfo* Info = Animation->AttachedInfo();
  ASSERT_NE(Info, nullptr);
  int64_t Total = 0;
  // PlayedDelayMs maps each stored delay to the one played, so the sum is the expected time of one
  // pass.
  for (int32_t Delay : Info->Delays)
    Total += PlayedDelayMs(Delay);
  // Duration is in seconds, the sum in milliseconds.
  EXPECT_DOUBLE_EQ(Animation->Duration(), double(Total) / 1000);
  Animation->pause();
  Animation->setCurrentTime(0);
  EXPECT_EQ(Control<TImageControl>("IconImage")->Bitmap().size(), QSize(64, 48));
  const QString InfoText = Control<QLabel>("InfoLabel")->text();
  EXPECT_TRUE(InfoText.startsWith("walk.gif: 64 x 48 pixels, 6 frames, ")) << InfoText.toStdString();
  // The busy indicator is hidden once loading has finished.
  EXPECT_TRUE(Control<QProgressBar>("LoadingIndicator")->isHidden());
}

TEST_F(WindowTest, LoadingShowsABusyIndicatorAndAFailureIsLoggedWithItsReason) {
  const std::string Broken = Pictures.Path() + "broken.gif";
  WriteTextFile(Broken, "GIF89a but nothing more");
  Form.OpenImageFile(Q(Broken));
  auto* Animation = Control<TKivImageAnimation>("KivImageAnimation1");
  // Loading is still under way right after OpenImageFile returns, which is why the indicator can
  // be seen here.
  EXPECT_TRUE(Animation->Loading());
  EXPECT_FALSE(Control<QProgressBar>("LoadingIndicator")->isHidden());
  Animation->WaitUntilLoaded();
  EXPECT_TRUE(Control<QProgressBar>("LoadingIndicator")->isHidden());
  ASSERT_FALSE(LogLines().isEmpty());
  EXPECT_TRUE(LogLines().last().startsWith(Q("Can't load image file \"" + Broken + "\": ")))
      << LogLines().last().toStdString();
  EXPECT_EQ(Control<QLabel>("InfoLabel")->text(), "broken.gif cannot be shown.");
}

// The Parts' message stays; the built-in engine is offered in its place.
TEST_F(WindowTest, MissingImageMagickIsReportedAndTheBuiltInEngineOffered) {
  const QString Source = WalkCopy();
  Form.OpenImageFile(Source);
  ChooseEngine("ImageMagick");
  // A line already in the log must stay: the missing-tool message is added below it, not in a
  // fresh log.
  Control<QPlainTextEdit>("Memo1")->setPlainText("earlier line");
  auto* ToolFolder = Control<QLineEdit>("ImageMagickPathEdit");
  ToolFolder->setText("/nonexistent/ImageMagick7");
  // Called directly with a null sender, as the Start button's handler.
  Form.StartButtonClick(nullptr);
  // Reading the folder for the run appends a trailing slash.
  EXPECT_EQ(ToolFolder->text(), "/nonexistent/ImageMagick7/");
  EXPECT_EQ(LogLines(), (QStringList{"earlier line", "ImageMagick tool not exists !"}));
  EXPECT_EQ(BuiltInOffers, 1);
  // Declining the offer keeps ImageMagick chosen.
  EXPECT_EQ(Control<QComboBox>("EngineComboBox")->currentText(), "ImageMagick");

  // Accepting switches the engine, and the same Start converts with the built-in engine.
  UseBuiltIn = true;
  Start();
  EXPECT_EQ(BuiltInOffers, 2);
  EXPECT_EQ(Control<QComboBox>("EngineComboBox")->currentText(), "Built-in");
  EXPECT_EQ(LogLines().last(), Q("PNG save to \"" + Pictures.Path() + "walk.png\""));
}

TEST_F(WindowTest, ImageMagickEngineReportsTheSheetInTheLog) {
  TScratchFolder Tools;
  std::filesystem::create_symlink(FixturePath("fake-imagemagick.sh"), Tools.Path() + "magick");
  Form.OpenImageFile(WalkCopy());
  ChooseEngine("ImageMagick");
  // The download link is offered only where ImageMagick is not found.
  const std::string DefaultTools =
      IncludeTrailingPathDelimiter(Control<QLineEdit>("ImageMagickPathEdit")->text().toStdString());
  // Depends on the machine: the link is hidden exactly when the default folder holds the tool.
  EXPECT_EQ(Control<QLabel>("DownloadImageMagickLabel")->isHidden(), FindImageMagickTool(DefaultTools).Found());
  // The built-in options are disabled while ImageMagick is chosen.
  EXPECT_FALSE(Control<QGroupBox>("BuiltInOptionsGroup")->isEnabled());
  Control<QLineEdit>("ImageMagickPathEdit")->setText(Q(Tools.Path()));
  Control<QSpinBox>("ColSpinBox")->setValue(5);
  const std::string Runs = Tools.Path() + "runs.log";
  // The search below expects the run log to hold one argument per line, so five columns appear as
  // -tile followed by 5x, with no row count.
  TScopedEnv RunLog("FAKE_IMAGEMAGICK_LOG", Runs);
  Start();
  // The column count reaches the montage.
  EXPECT_NE(ReadTextFile(Runs).find("\n-tile\n5x\n"), std::string::npos) << ReadTextFile(Runs);
  const QStringList Lines = LogLines();
  ASSERT_FALSE(Lines.isEmpty());
  EXPECT_EQ(Lines.first(), "Start conversion, please wait...");
  EXPECT_EQ(Lines.last(), Q("PNG save to \"" + Pictures.Path() + "walk.png\""));
  // The program name found in the folder.
  EXPECT_EQ(Form.MagickExe(), "magick");
  EXPECT_EQ(BuiltInOffers, 0);
}

TEST_F(WindowTest, BuiltInEngineNeedsNoToolFolder) {
  Form.OpenImageFile(WalkCopy());
  EXPECT_FALSE(Control<QLineEdit>("ImageMagickPathEdit")->isEnabled());
  EXPECT_FALSE(Control<QPushButton>("ImageMagickPathButton")->isEnabled());
  // A bad tool folder makes no difference to the built-in engine.
  Control<QLineEdit>("ImageMagickPathEdit")->setText("/nonexistent/");
  Start();
  // The data file is logged before the sheet.
  EXPECT_EQ(LogLines(), (QStringList{"Start conversion, please wait...",
                                     Q("Data save to \"" + Pictures.Path() + "walk.json\""),
                                     Q("PNG save to \"" + Pictures.Path() + "walk.png\"")}));
  // Six frames in the default three columns: 192 x 96.
  EXPECT_EQ(QImage(Q(Pictures.Path() + "walk.png")).size(), QSize(3 * 64, 2 * 48));
  ChooseEngine("ImageMagick");
  EXPECT_TRUE(Control<QLineEdit>("ImageMagickPathEdit")->isEnabled());
}

TEST_F(WindowTest, OptionsReachTheBuiltInEngine) {
  TScratchFolder Output;
  Form.OpenImageFile(WalkCopy());
  Control<QSpinBox>("SpacingSpinBox")->setValue(2);
  Control<QSpinBox>("MarginSpinBox")->setValue(4);
  Control<QLineEdit>("FramesEdit")->setText("0-3");
  Control<QCheckBox>("DataCheckBox")->setChecked(true);
  Control<QLineEdit>("OutputFolderEdit")->setText(Q(Output.Path()));
  Start();
  // Frames 0-3 are four frames, so the sheet checked next is 4 + 192 + 4 + 4 = 204 wide and 4 + 96
  // + 2 + 4 = 106 high.
  EXPECT_EQ(LogLines().last(), Q("PNG save to \"" + Output.Path() + "walk.png\""));
  // Four frames in three columns: two rows, spacing between cells, margin around them.
  EXPECT_EQ(QImage(Q(Output.Path() + "walk.png")).size(), QSize(4 + 3 * 64 + 2 * 2 + 4, 4 + 2 * 48 + 2 + 4));
  EXPECT_EQ(FilesIn(Output.Path()), (std::vector<std::string>{"walk.json", "walk.png"}));
  EXPECT_NE(ReadTextFile(Output.Path() + "walk.json").find("\"walk.png\""), std::string::npos);
  // With an output folder set, nothing is written beside the source.
  EXPECT_EQ(FilesIn(Pictures.Path()), std::vector<std::string>{"walk.gif"});
}

struct TDataFormatCase {
  const char* Choice;
  // Every file expected afterwards, in sorted order, the input included.
  std::vector<std::string> Files;
  const char* DataFile;
  const char* DataMark; // a text only that format's data has
};

void PrintTo(const TDataFormatCase& Case, std::ostream* Stream) { *Stream << Case.Choice; }

class DataFormatTest : public WindowTest, public ::testing::WithParamInterface<TDataFormatCase> {};

TEST_P(DataFormatTest, ReachesTheEngineOnlyWhenADataFileIsAsked) {
  Form.OpenImageFile(WalkCopy());
  // Data off first, so the format choice alone must not bring a data file.
  Control<QCheckBox>("DataCheckBox")->setChecked(false);
  auto* Format = Control<QComboBox>("DataFormatComboBox");
  // The format box is disabled while data is off, yet still takes a choice.
  EXPECT_FALSE(Format->isEnabled());
  Format->setCurrentText(GetParam().Choice);
  ASSERT_EQ(Format->currentText(), GetParam().Choice);
  Start();
  EXPECT_EQ(FilesIn(Pictures.Path()), (std::vector<std::string>{"walk.gif", "walk.png"})) << "no data unasked";

  Control<QCheckBox>("DataCheckBox")->setChecked(true);
  EXPECT_TRUE(Format->isEnabled());
  Start();
  EXPECT_EQ(FilesIn(Pictures.Path()), GetParam().Files);
  EXPECT_NE(ReadTextFile(Pictures.Path() + GetParam().DataFile).find(GetParam().DataMark), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DataFormatTest,
    ::testing::Values(
        TDataFormatCase{"JSON array", {"walk.gif", "walk.json", "walk.png"}, "walk.json", "\"frames\": ["},
        TDataFormatCase{"JSON hash", {"walk.gif", "walk.json", "walk.png"}, "walk.json", "\"frames\": {"},
        TDataFormatCase{"Godot", {"walk.gif", "walk.png", "walk.tres"}, "walk.tres", "type=\"SpriteFrames\""},
        TDataFormatCase{"CSS + page", {"walk.css", "walk.gif", "walk.html", "walk.png"}, "walk.css", "@keyframes"}));

// A sheet too wide for many GPUs is made, with a word on the limit and on what to change.
TEST_F(WindowTest, SheetWithASideOverTheCommonTextureLimitIsMadeWithAWarning) {
  const std::string Wide = Pictures.Path() + "wide.gif";
  // Three 5500 x 1 frames in three columns make a 16500 x 1 sheet, over 16384.
  WriteColourGif(Wide, {0xFF0000, 0x00FF00, 0x0000FF}, {100, 100, 100}, 0, 5500, 1);
  Form.OpenImageFile(Q(Wide));
  Start();
  EXPECT_EQ(LogLines().mid(LogLines().size() - 2),
            (QStringList{Q("PNG save to \"" + Pictures.Path() + "wide.png\""),
                         "The sheet is 16500 x 1 pixels: many GPUs cannot load a texture with a side over 16384 "
                         "pixels. A column count nearer the square root of the frame count makes it squarer; a "
                         "Max size (under More options) splits it into several sheets."}));
  // Frames wider than 4096 pixels are split at the common limit instead.
  auto* Split = Control<QPushButton>("SplitSheetButton");
  ASSERT_FALSE(Split->isHidden());
  // The button's text names the limit a click will set.
  EXPECT_EQ(Split->text(), "Split at 16384");
  Split->click();
  Start();
  EXPECT_EQ(LogLines().last(), Q("PNG save to \"" + Pictures.Path() + "wide.png\""));
  // Under a 16384 limit two frames fit across, so the three frames make 11000 x 2.
  EXPECT_EQ(QImage(Q(Pictures.Path() + "wide.png")).size(), QSize(11000, 2));
  // No size limit and one column give a 5500 x 3 sheet, so the save is the last line and no
  // warning follows it.
  Control<QSpinBox>("MaxSizeSpinBox")->setValue(0);
  Control<QSpinBox>("ColSpinBox")->setValue(1);
  Start();
  EXPECT_EQ(LogLines().last(), Q("PNG save to \"" + Pictures.Path() + "wide.png\""));
}

// The way out is offered in the window: one click sets a size limit, shown where it is set, and
// the next Start keeps every side within it.
TEST_F(WindowTest, SheetTooLargeForManyGpusCanBeSplitInOneClick) {
  const std::string Wide = Pictures.Path() + "wide.gif";
  // Six 3000 x 2 frames in six columns make 18000 x 2.
  WriteColourGif(Wide, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF}, {100, 100, 100, 100, 100, 100},
                 0, 3000, 2);
  Form.OpenImageFile(Q(Wide));
  Control<QSpinBox>("ColSpinBox")->setValue(6);
  auto* Split = Control<QPushButton>("SplitSheetButton");
  // Hidden before any run has measured a sheet.
  EXPECT_TRUE(Split->isHidden());
  Start();
  ASSERT_FALSE(Split->isHidden()) << LogLines().join('\n').toStdString();
  // Frames of 3000 fit within 4096, so the lower limit is offered.
  EXPECT_EQ(Split->text(), "Split at 4096");
  Split->click();
  EXPECT_EQ(Control<QSpinBox>("MaxSizeSpinBox")->value(), 4096);
  // The click opens More options, where the limit it set can be seen.
  EXPECT_FALSE(Control<QWidget>("MoreOptionsPanel")->isHidden());
  EXPECT_TRUE(Split->isHidden());
  Start();
  EXPECT_EQ(LogLines().last(), Q("PNG save to \"" + Pictures.Path() + "wide.png\""));
  const QImage Sheet(Q(Pictures.Path() + "wide.png"));
  EXPECT_LE(std::max(Sheet.width(), Sheet.height()), 4096);
  // Only one 3000-wide frame fits across 4096 pixels.
  EXPECT_EQ(Sheet.width(), 3000);
  EXPECT_TRUE(Split->isHidden());
}

// The log names every file a conversion wrote, the sheets last: the data and its extra files,
// the page, and each sheet of a split.
TEST_F(WindowTest, LogNamesEveryFileWritten) {
  Form.OpenImageFile(WalkCopy());
  Control<QToolButton>("MoreOptionsButton")->click();
  // 130 pixels is less than the 192-wide three-column sheet, so the run splits into numbered
  // sheets.
  Control<QSpinBox>("MaxSizeSpinBox")->setValue(130);
  Control<QComboBox>("DataFormatComboBox")->setCurrentText("CSS + page");
  Start();
  const std::string P = Pictures.Path();
  EXPECT_EQ(LogLines(), (QStringList{"Start conversion, please wait...", Q("Data save to \"" + P + "walk.css\""),
                                     Q("Page save to \"" + P + "walk.html\""),
                                     Q("PNG save to \"" + P + "walk-0.png\""),
                                     Q("PNG save to \"" + P + "walk-1.png\"")}));
  EXPECT_EQ(FilesIn(P), (std::vector<std::string>{"walk-0.png", "walk-1.png", "walk.css", "walk.gif", "walk.html"}));
  // The last sheet of a split run is its first sheet.
  EXPECT_EQ(Form.LastSheet(), Q(P + "walk-0.png"));
}

// A source in a folder the user may not write to is no dead end: the log names the folder and
// the option that puts the sheet elsewhere, which then works.
TEST_F(WindowTest, ReadOnlySourceFolderPointsToTheOutputFolder) {
  const QString Source = WalkCopy();
  std::string Folder = Pictures.Path();
  Folder.pop_back();
  // Removes write permission from the scratch folder, so writing beside the source fails.
  ASSERT_EQ(::chmod(Folder.c_str(), 0555), 0);
  // Put back first, so the scratch folder can be removed whatever the test finds.
  struct TRestoreMode {
    std::string Folder;
    // Restores write permission however the test ends, the skip below included.
    ~TRestoreMode() { (void)::chmod(Folder.c_str(), 0755); }
  } Restore{Folder};
  if (::access(Folder.c_str(), W_OK) == 0)
    GTEST_SKIP() << "the folder stays writable for this user (root)";
  Form.OpenImageFile(Source);
  Start();
  EXPECT_EQ(LogLines().last(), Q("The folder \"" + Folder + "\" cannot be written to; choose an output folder "
                                 "under Built-in options to put the sheets elsewhere."));
  TScratchFolder Output;
  Control<QLineEdit>("OutputFolderEdit")->setText(Q(Output.Path()));
  Start();
  EXPECT_EQ(LogLines().last(), Q("PNG save to \"" + Output.Path() + "walk.png\""));
}

TEST_F(WindowTest, BadFrameSelectionIsExplainedAndWritesNothing) {
  Form.OpenImageFile(WalkCopy());
  // A descending range is refused: the log ends neither with the start line nor with a save.
  Control<QLineEdit>("FramesEdit")->setText("3-1");
  Start();
  EXPECT_NE(LogLines().last(), "Start conversion, please wait...");
  EXPECT_FALSE(LogLines().last().startsWith("PNG save to"));
  EXPECT_EQ(FilesIn(Pictures.Path()), std::vector<std::string>{"walk.gif"});
}

struct TOverwriteCase {
  TOverwriteAnswer Answer;
  std::vector<std::string> FilesAfter;
  // Whether walk.png still holds the older text afterwards.
  bool OldSheetKept;
};

class OverwriteTest : public WindowTest, public ::testing::WithParamInterface<TOverwriteCase> {};

TEST_P(OverwriteTest, AnExistingSheetIsOnlyReplacedWhenTheUserSaysSo) {
  const std::string Sheet = Pictures.Path() + "walk.png";
  // Text in the sheet's place, so it can be told apart from a newly written sheet.
  WriteTextFile(Sheet, "an older sheet");
  Form.OpenImageFile(WalkCopy());
  OverwriteAnswer = GetParam().Answer;
  Start();
  // Only the sheet is asked about, since no data file exists yet.
  EXPECT_EQ(OverwriteQuestions, QStringList{Q(Sheet)});
  EXPECT_EQ(FilesIn(Pictures.Path()), GetParam().FilesAfter);
  EXPECT_EQ(ReadTextFile(Sheet) == "an older sheet", GetParam().OldSheetKept);
  // Open sheet is enabled after Replace or KeepBoth and disabled after Cancel.
  EXPECT_EQ(Control<QPushButton>("OpenSheetButton")->isEnabled(), GetParam().Answer != TOverwriteAnswer::Cancel);
}

// KeepBoth writes (2) names for both sheet and data and keeps the older sheet; Cancel writes
// nothing new.
INSTANTIATE_TEST_SUITE_P(
    Answers, OverwriteTest,
    ::testing::Values(TOverwriteCase{TOverwriteAnswer::Replace, {"walk.gif", "walk.json", "walk.png"}, false},
                      TOverwriteCase{TOverwriteAnswer::KeepBoth,
                                     {"walk (2).json", "walk (2).png", "walk.gif", "walk.png"},
                                     true},
                      TOverwriteCase{TOverwriteAnswer::Cancel, {"walk.gif", "walk.png"}, true}));

// The data file and the page count as much as the sheet: each is asked about, and "keep both"
// picks a number free for all of them.
TEST_F(WindowTest, AnExistingDataFileOrPageIsAskedAboutToo) {
  Form.OpenImageFile(WalkCopy());
  Control<QCheckBox>("DataCheckBox")->setChecked(true);
  Control<QComboBox>("DataFormatComboBox")->setCurrentText("CSS + page");
  WriteTextFile(Pictures.Path() + "walk.html", "an older page");
  // walk (2).css is taken, so keep both must pass over 2 for every file: 3 is the first number
  // free for the sheet, the stylesheet and the page.
  WriteTextFile(Pictures.Path() + "walk (2).css", "an older stylesheet");
  OverwriteAnswer = TOverwriteAnswer::KeepBoth;
  Start();
  // Of the planned names only walk.html exists, so it alone is asked about.
  EXPECT_EQ(OverwriteQuestions, QStringList{Q(Pictures.Path() + "walk.html")});
  EXPECT_EQ(LogLines().last(), Q("PNG save to \"" + Pictures.Path() + "walk (3).png\""));
  EXPECT_EQ(FilesIn(Pictures.Path()), (std::vector<std::string>{"walk (2).css", "walk (3).css", "walk (3).html",
                                                                 "walk (3).png", "walk.gif", "walk.html"}));
  EXPECT_EQ(ReadTextFile(Pictures.Path() + "walk.html"), "an older page");

  Control<QComboBox>("DataFormatComboBox")->setCurrentText("JSON array");
  WriteTextFile(Pictures.Path() + "walk.json", "older data");
  OverwriteAnswer = TOverwriteAnswer::Replace;
  OverwriteQuestions.clear();
  Start();
  EXPECT_EQ(OverwriteQuestions, QStringList{Q(Pictures.Path() + "walk.json")});
  EXPECT_NE(ReadTextFile(Pictures.Path() + "walk.json"), "older data");

  // Phaser's animations come in a file of their own, which counts as much.
  Control<QComboBox>("DataFormatComboBox")->setCurrentText("Phaser");
  // The sheet and data are removed, so the animations file is the only existing one and the one
  // asked about.
  std::filesystem::remove(Pictures.Path() + "walk.png");
  std::filesystem::remove(Pictures.Path() + "walk.json");
  WriteTextFile(Pictures.Path() + "walk.anims.json", "older animations");
  OverwriteAnswer = TOverwriteAnswer::Cancel;
  OverwriteQuestions.clear();
  Start();
  EXPECT_EQ(OverwriteQuestions, QStringList{Q(Pictures.Path() + "walk.anims.json")});
  EXPECT_EQ(ReadTextFile(Pictures.Path() + "walk.anims.json"), "older animations");
}

// Sheets split by a size limit replace the numbered sheets of an earlier run and remove those
// beyond: the question names every one of them, and nothing is touched unless the user says so.
TEST_F(WindowTest, SplitSheetsAskAboutEveryEarlierSheet) {
  Form.OpenImageFile(WalkCopy());
  Control<QToolButton>("MoreOptionsButton")->click();
  Control<QSpinBox>("MaxSizeSpinBox")->setValue(130);
  const std::string P = Pictures.Path();
  // Three older numbered sheets, while this run makes two.
  for (const char* Name : {"walk-0.png", "walk-1.png", "walk-2.png"})
    WriteTextFile(P + Name, "an older sheet");
  OverwriteAnswer = TOverwriteAnswer::Cancel;
  Start();
  const QStringList Earlier{Q(P + "walk-0.png"), Q(P + "walk-1.png"), Q(P + "walk-2.png")};
  // All three are named, walk-2.png included, which the run would remove.
  EXPECT_EQ(OverwriteQuestions, Earlier);
  for (const char* Name : {"walk-0.png", "walk-1.png", "walk-2.png"})
    EXPECT_EQ(ReadTextFile(P + Name), "an older sheet") << Name;

  OverwriteAnswer = TOverwriteAnswer::Replace;
  OverwriteQuestions.clear();
  Start();
  EXPECT_EQ(OverwriteQuestions, Earlier);
  // Replace writes walk-0 and walk-1 and removes walk-2.
  EXPECT_EQ(FilesIn(P), (std::vector<std::string>{"walk-0.png", "walk-1.png", "walk.gif", "walk.json"}));
  EXPECT_NE(ReadTextFile(P + "walk-1.png"), "an older sheet");
}

TEST_F(WindowTest, FinishedSheetCanBeOpenedAndShownInItsFolder) {
  Form.OpenImageFile(WalkCopy());
  Start();
  // The bar returns to 0 at the end of the run.
  EXPECT_EQ(Control<QProgressBar>("ProgressBar1")->value(), 0) << "no full bar is left behind";
  ASSERT_TRUE(Control<QPushButton>("OpenSheetButton")->isEnabled());
  Control<QPushButton>("OpenSheetButton")->click();
  Control<QPushButton>("ShowInFolderButton")->click();
  std::string Folder = Pictures.Path();
  Folder.pop_back();
  // The sheet first, then its folder without the trailing slash.
  EXPECT_EQ(OpenedUrls, (QList<QUrl>{QUrl::fromLocalFile(Q(Pictures.Path() + "walk.png")),
                                      QUrl::fromLocalFile(Q(Folder))}));
}

// Every way of stopping a conversion, with either engine, stops it in the middle: Start reads
// Cancel and the progress bar has moved while it runs, and once it stopped nothing is left
// behind (the built-in engine's unfinished sheet, ImageMagick's temporary file and the part of
// the sheet its terminated montage wrote).
enum class TStopBy { StartButton, Escape, ClosingTheWindow };

struct TCancelCase {
  const char* Engine;
  TStopBy StopBy;
};

// Ways is indexed in the order of the enum's members.
void PrintTo(const TCancelCase& Case, std::ostream* Stream) {
  const char* Ways[] = {"the Start button", "Esc", "closing the window"};
  *Stream << Case.Engine << ", stopped by " << Ways[int(Case.StopBy)];
}

class CancelTest : public WindowTest, public ::testing::WithParamInterface<TCancelCase> {};

TEST_P(CancelTest, StopsTheConversionMidwayAndLeavesNothingBehind) {
  const bool BuiltIn = GetParam().Engine == std::string("Built-in");
  TScratchFolder Tools;
  std::filesystem::create_symlink(FixturePath("fake-imagemagick.sh"), Tools.Path() + "magick");
  TScopedEnv Mode("FAKE_IMAGEMAGICK_MODE", "slow-montage");
  const QString Second = WalkCopy("second.gif");
  // A two-file batch, so the summary can report the second file as never reached.
  Form.OpenImageFiles({WalkCopy(), Second});
  ChooseEngine(GetParam().Engine);
  // The tool folder is set for both engines; the built-in runs do not need it.
  Control<QLineEdit>("ImageMagickPathEdit")->setText(Q(Tools.Path()));
  // Shown, so closing has a visible window to act on.
  Form.show();
  auto* StartButton = Control<QPushButton>("StartButton");
  auto* Progress = Control<QProgressBar>("ProgressBar1");
  QString TextWhileRunning;
  int ProgressSeen = -1, StepsSeen = -1;
  bool Stopped = false;
  // Records what the window shows at the moment of stopping, then stops the conversion the way the
  // case asks.
  auto Stop = [&] {
    Stopped = true;
    TextWhileRunning = StartButton->text();
    ProgressSeen = Progress->value();
    StepsSeen = Progress->maximum();
    switch (GetParam().StopBy) {
    case TStopBy::StartButton: StartButton->click(); break;
    // Emitting activated stands in for pressing Esc, whatever has focus.
    case TStopBy::Escape: emit ShortcutFor(QKeySequence(Qt::Key_Escape))->activated(); break;
    case TStopBy::ClosingTheWindow:
      Form.close();
      // The close request is held back while converting, so the window is still visible right
      // after it.
      EXPECT_TRUE(Form.isVisible()) << "the window waits for the conversion to stop";
      break;
    }
  };
  // The built-in engine is stopped after its second frame, ImageMagick while its montage writes.
  if (BuiltIn)
    QObject::connect(Progress, &QProgressBar::valueChanged, [&](int Value) {
      // Stopped keeps later value changes from stopping a second time.
      if (Value == 2 && !Stopped)
        Stop();
    });
  else
    QObject::connect(Control<QPlainTextEdit>("Memo1"), &QPlainTextEdit::textChanged, [&] {
      // Waits for the line the tool's run writes into the log when its montage begins.
      if (!Stopped && Control<QPlainTextEdit>("Memo1")->toPlainText().contains("fake montage started"))
        Stop();
    });
  Start();
  // Handles any events still queued once Start has returned, before the checks.
  QCoreApplication::processEvents();
  ASSERT_TRUE(Stopped);
  // While running, Start reads Cancel with its Alt letter.
  EXPECT_EQ(TextWhileRunning, "&Cancel");
  // The frames; ImageMagick tells nothing of its progress, so its bar is a busy one, which moves.
  if (BuiltIn) {
    EXPECT_EQ(ProgressSeen, 2);
    EXPECT_EQ(StepsSeen, 6);
  } else {
    EXPECT_EQ(StepsSeen, 0) << "a bar of steps stands still while a tool runs";
  }
  // The last four log lines: the cancel notice and a summary of both files.
  EXPECT_EQ(LogLines().mid(LogLines().size() - 4),
            (QStringList{"The conversion was canceled.", "0 of 2 converted; not converted:", "  walk.gif: canceled",
                         "  second.gif: the batch stopped before it"}));
  EXPECT_EQ(StartButton->text(), "&Start");
  EXPECT_EQ(Progress->value(), 0);
  EXPECT_FALSE(Form.Converting());
  // Closing stops the conversion, after which the window does close.
  EXPECT_EQ(Form.isVisible(), GetParam().StopBy != TStopBy::ClosingTheWindow);
  // Only the two inputs remain in the folder.
  EXPECT_EQ(FilesIn(Pictures.Path()), (std::vector<std::string>{"second.gif", "walk.gif"}));
}

INSTANTIATE_TEST_SUITE_P(
    EnginesAndWays, CancelTest,
    ::testing::Values(TCancelCase{"Built-in", TStopBy::StartButton}, TCancelCase{"Built-in", TStopBy::Escape},
                      TCancelCase{"Built-in", TStopBy::ClosingTheWindow},
                      TCancelCase{"ImageMagick", TStopBy::StartButton},
                      TCancelCase{"ImageMagick", TStopBy::Escape},
                      TCancelCase{"ImageMagick", TStopBy::ClosingTheWindow}));

TEST_F(WindowTest, KeyboardOpensStartsAndReachesEveryControlInOrder) {
  // Ctrl+O shows the open dialog.
  auto* Dialog = Control<QFileDialog>("OpenDialog1");
  bool DialogShown = false;
  // Runs inside the dialog's loop: notes whether it is visible, then closes it.
  QTimer::singleShot(0, [&] {
    DialogShown = Dialog->isVisible();
    Dialog->reject();
  });
  QShortcut* Open = ShortcutFor(QKeySequence::Open);
  ASSERT_NE(Open, nullptr);
  emit Open->activated();
  EXPECT_TRUE(DialogShown);

  // Enter and Ctrl+R start once a file is chosen.
  Form.OpenImageFile(WalkCopy());
  // Each key runs on a cleared log, so the save line must come from that key's own run; the second
  // run meets the first sheet and the default Replace answer lets it through.
  for (const QKeySequence& Keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
    Control<QPlainTextEdit>("Memo1")->clear();
    QShortcut* Start = ShortcutFor(Keys);
    ASSERT_NE(Start, nullptr);
    emit Start->activated();
    EXPECT_EQ(LogLines().last(), Q("PNG save to \"" + Pictures.Path() + "walk.png\"")) << Keys.toString().toStdString();
  }

  const QStringList Expected = {"IconImage",          "EngineComboBox",        "ColSpinBox",
                                "SpacingSpinBox",     "MarginSpinBox",         "FramesEdit",
                                "DataCheckBox",       "DataFormatComboBox",    "OutputFolderEdit",
                                "OutputFolderButton", "ImageMagickPathEdit",   "ImageMagickPathButton",
                                "StartButton",        "OpenSheetButton",       "ShowInFolderButton",
                                "Memo1",              "RecentButton"};
  QStringList Chain;
  QWidget* Widget = Control<QWidget>("IconImage");
  // Walks the focus chain from the drop area, keeping each expected name the first time it is met;
  // 200 steps bound the walk should the chain loop without reaching them all.
  for (int Step = 0; Step < 200 && Chain.size() < Expected.size(); ++Step, Widget = Widget->nextInFocusChain())
    if (Expected.contains(Widget->objectName()) && !Chain.contains(Widget->objectName()))
      Chain << Widget->objectName();
  // The order of first meeting must equal the listed order.
  EXPECT_EQ(Chain, Expected);
  // Each control must also take Tab focus, not merely sit in the chain.
  for (const QString& Name : Expected)
    EXPECT_NE(Form.findChild<QWidget*>(Name)->focusPolicy() & Qt::TabFocus, 0) << Name.toStdString();
}

TEST_F(WindowTest, SettingsAreKeptBetweenRuns) {
  const QString Source = WalkCopy();
  Form.OpenImageFile(Source);
  Control<QToolButton>("MoreOptionsButton")->click(); // while the built-in engine's options can be used
  ChooseEngine("ImageMagick");
  Control<QSpinBox>("ColSpinBox")->setValue(7);
  Control<QSpinBox>("SpacingSpinBox")->setValue(3);
  Control<QSpinBox>("MarginSpinBox")->setValue(5);
  Control<QLineEdit>("FramesEdit")->setText("1-2");
  Control<QCheckBox>("DataCheckBox")->setChecked(true);
  Control<QComboBox>("DataFormatComboBox")->setCurrentText("Godot");
  Control<QLineEdit>("OutputFolderEdit")->setText("/tmp/sheets/");
  Control<QLineEdit>("ImageMagickPathEdit")->setText("/opt/im/");
  Control<QComboBox>("SheetTypeComboBox")->setCurrentText("Packed");
  Control<QComboBox>("GridComboBox")->setCurrentText("Rows");
  Control<QSpinBox>("GridCountSpinBox")->setValue(40);
  Control<QSpinBox>("MaxSizeSpinBox")->setValue(2048);
  Control<QCheckBox>("MergeDuplicatesCheckBox")->setChecked(true);
  Control<QComboBox>("CompressionComboBox")->setCurrentText("Fast");
  // Closing the form stores the settings, the size and the recent files for the next form.
  Form.resize(500, 1100);
  Form.close();

  // A second form reads what the first one stored.
  TMainForm Again;
  auto Find = [&Again](const char* Name) { return Again.findChild<QWidget*>(Name); };
  EXPECT_EQ(static_cast<QComboBox*>(Find("EngineComboBox"))->currentText(), "ImageMagick");
  EXPECT_EQ(static_cast<QSpinBox*>(Find("ColSpinBox"))->value(), 7);
  EXPECT_EQ(static_cast<QSpinBox*>(Find("SpacingSpinBox"))->value(), 3);
  EXPECT_EQ(static_cast<QSpinBox*>(Find("MarginSpinBox"))->value(), 5);
  EXPECT_EQ(static_cast<QLineEdit*>(Find("FramesEdit"))->text(), "1-2");
  EXPECT_TRUE(static_cast<QCheckBox*>(Find("DataCheckBox"))->isChecked());
  EXPECT_EQ(static_cast<QComboBox*>(Find("DataFormatComboBox"))->currentText(), "Godot");
  // Enabled with the data file, though its group waits for the built-in engine.
  EXPECT_TRUE(Find("DataFormatComboBox")->isEnabledTo(Find("BuiltInOptionsGroup")));
  EXPECT_EQ(static_cast<QLineEdit*>(Find("OutputFolderEdit"))->text(), "/tmp/sheets/");
  EXPECT_EQ(static_cast<QLineEdit*>(Find("ImageMagickPathEdit"))->text(), "/opt/im/");
  EXPECT_FALSE(Find("MoreOptionsPanel")->isHidden()) << "the section stays open";
  EXPECT_EQ(static_cast<QComboBox*>(Find("SheetTypeComboBox"))->currentText(), "Packed");
  EXPECT_EQ(static_cast<QComboBox*>(Find("GridComboBox"))->currentText(), "Rows");
  EXPECT_EQ(static_cast<QSpinBox*>(Find("GridCountSpinBox"))->value(), 40);
  EXPECT_EQ(static_cast<QSpinBox*>(Find("MaxSizeSpinBox"))->value(), 2048);
  EXPECT_TRUE(static_cast<QCheckBox*>(Find("MergeDuplicatesCheckBox"))->isChecked());
  EXPECT_EQ(static_cast<QComboBox*>(Find("CompressionComboBox"))->currentText(), "Fast");
  // Kept under the command line's names, choices by the names it gives them.
  const QSettings Kept(QStringLiteral("Tessary"), QStringLiteral("tessary"));
  // Stored values are the command line's words: packed, godot and magick, not the texts shown in
  // the boxes.
  EXPECT_EQ(Kept.value("sheet-type").toString(), "packed");
  EXPECT_EQ(Kept.value("data-format").toString(), "godot");
  EXPECT_EQ(Kept.value("engine").toString(), "magick");
  EXPECT_EQ(Again.size(), QSize(500, 1100));
  auto* Recent = Again.findChild<QMenu*>("RecentMenu");
  ASSERT_NE(Recent, nullptr);
  ASSERT_FALSE(Recent->actions().isEmpty());
  EXPECT_EQ(Recent->actions().first()->text(), Source);
}

// At the smallest size every control keeps a usable size; the preview and the log take what
// the window gains.
TEST_F(WindowTest, EverythingStaysVisibleAtTheMinimumSizeAndTheLogGrows) {
  Form.show();
  // Shrinks to the smallest size the form allows, then lets the layout settle.
  Form.resize(Form.minimumSize());
  QCoreApplication::processEvents();
  for (const char* Name : {"IconImage", "InfoLabel", "EngineComboBox", "ColSpinBox", "SpacingSpinBox",
                           "FramesEdit", "OutputFolderEdit", "ImageMagickPathEdit", "StartButton",
                           "ProgressBar1", "OpenSheetButton", "Memo1"}) {
    QWidget* Widget = Control<QWidget>(Name);
    const QRect Place(Widget->mapTo(&Form, QPoint(0, 0)), Widget->size());
    // Each control lies wholly inside the window and is at least 10 pixels tall.
    EXPECT_TRUE(Form.rect().contains(Place)) << Name;
    EXPECT_GE(Widget->height(), 10) << Name;
  }
  EXPECT_GE(Control<QWidget>("IconImage")->height(), 80);
  const int LogHeight = Control<QWidget>("Memo1")->height();
  // 300 more pixels of height must give the log more than 50 of them.
  Form.resize(Form.width(), Form.height() + 300);
  QCoreApplication::processEvents();
  EXPECT_GT(Control<QWidget>("Memo1")->height(), LogHeight + 50);
}
