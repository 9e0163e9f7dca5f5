#include "Main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>

#include "AnimationFileKind.h"
#include "Controls.h"
#include "ConversionFiles.h"
#include "FrameSource.h"
#include "ImageMagickTool.h"
#include "KivImageAnimation.h"
#include "MouseCursor.h"
#include "ZulFuncOpen.h"
#include "ZulFuncVer.h"
#include "ZulGraphics.h"

namespace {
const char* const ImageMagickDownloadPage = "https://imagemagick.org/script/download.php";

QString Quoted(const QString& Text) { return QLatin1Char('"') + Text + QLatin1Char('"'); }

// What the drop area takes: an animation, or a folder, whose still images are one animation's
// frames.
bool IsTakenInput(const QString& Path) {
  return QFileInfo(Path).isDir() || IsAnimationFile(Path.toStdString());
}

QString LoopText(int32_t LoopCount) {
  if (LoopCount == 0)
    return QStringLiteral("loops forever");
  if (LoopCount < 0 || LoopCount == 1)
    return QStringLiteral("plays once");
  return QStringLiteral("plays %1 times").arg(LoopCount);
}
} // namespace

TMainForm::TMainForm(QWidget* Parent) : QWidget(Parent) {
  AskOverwrite = [this](const QStringList& ExistingFiles) { return AskOverwriteInDialog(ExistingFiles); };
  AskUseBuiltIn = [this](const QString& ToolFolder) { return AskUseBuiltInInDialog(ToolFolder); };
  OpenUrl = [](const QUrl& Url) { return QDesktopServices::openUrl(Url); };
  CreateLayout();
  SetTabOrder();
  CreateShortcuts();
  ConnectEvents();
  FormCreate(this);
}

TMainForm::~TMainForm() = default;

void TMainForm::ConnectEvents() {
  IconImage->OnClick = [this](QObject* Sender) { IconImageClick(Sender); };
  IconImage->OnDragOver = [this](QObject* Sender, const QStringList& Files, TDragOperation& Operation) {
    IconImageDragOver(Sender, Files, Operation);
  };
  IconImage->OnDragDrop = [this](QObject* Sender, const QStringList& Files) {
    IconImageDragDrop(Sender, Files);
  };
  connect(ImageMagickPathButton, &QPushButton::clicked, this,
          [this] { ImageMagickPathButtonClick(ImageMagickPathButton); });
  connect(OutputFolderButton, &QPushButton::clicked, this,
          [this] { OutputFolderButtonClick(OutputFolderButton); });
  DownloadImageMagickLabel->OnClick = [this](QObject* Sender) { DownloadImageMagickLabelClick(Sender); };
  connect(StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(StartButton); });
  connect(EngineComboBox, &QComboBox::currentIndexChanged, this,
          [this] { EngineComboBoxChange(EngineComboBox); });
  connect(DataCheckBox, &QCheckBox::toggled, this, [this] { DataCheckBoxChange(DataCheckBox); });
  connect(SplitSheetButton, &QPushButton::clicked, this, [this] { SplitSheetButtonClick(SplitSheetButton); });
  ConnectMoreOptions();
  connect(OpenSheetButton, &QPushButton::clicked, this, [this] { OpenSheetButtonClick(OpenSheetButton); });
  connect(ShowInFolderButton, &QPushButton::clicked, this,
          [this] { ShowInFolderButtonClick(ShowInFolderButton); });
  connect(KivImageAnimation1, &TKivImageAnimation::Loaded, this,
          [this] { KivImageAnimation1Loaded(KivImageAnimation1); });
  // Whether ImageMagick is there decides whether the download link is offered.
  connect(ImageMagickPathEdit, &QLineEdit::textChanged, this, [this] { UpdateDownloadLink(); });
  ConnectPreviewBar();
}

void TMainForm::CreateShortcuts() {
  auto* Open = new QShortcut(QKeySequence::Open, this);
  connect(Open, &QShortcut::activated, this, [this] {
    if (!Converting())
      IconImageClick(IconImage);
  });
  // Enter starts only when Start could be clicked; while a conversion runs it does nothing, so
  // that a key pressed twice does not cancel what the first press began.
  for (const QKeySequence& Keys : {QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_Return),
                                   QKeySequence(Qt::Key_Enter)}) {
    auto* Start = new QShortcut(Keys, this);
    connect(Start, &QShortcut::activated, this, [this] {
      if (StartButton->isEnabled() && !Converting())
        StartButtonClick(StartButton);
    });
  }
  auto* Cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(Cancel, &QShortcut::activated, this, [this] { Workflow.Cancel(); });
}

void TMainForm::FormCreate(QObject*) {
  setWindowTitle(windowTitle() + QStringLiteral(" v") + QString::fromStdString(GetVersionString()));
  QImage Tile;
  LoadBitmapFromResource(Tile, "GridBW");
  BackImage->SetBitmap(Tile);
  LoadSettings();
  EngineComboBoxChange(EngineComboBox);
}

void TMainForm::AppendLog(const QString& Text) {
  Memo1->appendPlainText(Text);
  Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}

void TMainForm::SelectImageFile(const QString& FileName) {
  Workflow.SelectImageFile(FileName.toStdString());
  StartButton->setEnabled(true);
}

// Files that are no GIF or animated PNG are named in the log and left out; the others become
// the batch, and the first of them is previewed.
void TMainForm::TakeImageFiles(const QStringList& FileNames) {
  if (Converting()) {
    AppendLog(QStringLiteral("Other files can be chosen once the conversion has ended or was canceled."));
    return;
  }
  QStringList Accepted, LeftOut;
  for (const QString& FileName : FileNames)
    if (QFileInfo(FileName).isDir())
      Accepted << QDir::cleanPath(FileName); // "walk/" and "walk" name one sheet, walk.png
    else
      (IsAnimationFile(FileName.toStdString()) ? Accepted : LeftOut) << FileName;
  // The log and the sheet actions belong to the file chosen: another file starts them afresh.
  if (!Accepted.isEmpty()) {
    ClearLog();
    FLastSheet.clear();
    SetSheetActions(false);
    ShowSourceView();
  }
  for (const QString& FileName : LeftOut)
    AppendLog(Quoted(FileName) + QStringLiteral(" is not a GIF or animated PNG file, so it was left out."));
  if (Accepted.isEmpty())
    return;
  const QString& First = Accepted.constFirst();
  try {
    SelectImageFile(First);
    FBatch = Accepted;
    UpdateOptionStates(); // the atlas box is for several files
    KivImageAnimation1->SetFileName(First);
    KivImageAnimation1->SetEnabled(true);
  } catch (...) {
    AppendLog(QStringLiteral("Can't load image file ") + Quoted(First));
  }
  for (const QString& FileName : Accepted)
    AddRecentFile(FileName);
  if (Accepted.size() > 1)
    AppendLog(QStringLiteral("%1 files are chosen; Start converts them one after another with the same settings, "
                             "or into one atlas when Make one atlas is checked.")
                  .arg(Accepted.size()));
  ShowFileInfo();
}

void TMainForm::OpenImageFile(const QString& FileName) { TakeImageFiles({FileName}); }

void TMainForm::OpenImageFiles(const QStringList& FileNames) { TakeImageFiles(FileNames); }

void TMainForm::IconImageClick(QObject*) {
  if (!FBatch.isEmpty())
    OpenDialog1->setDirectory(QFileInfo(FBatch.constFirst()).absolutePath());
  if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
    return;
  TakeImageFiles(OpenDialog1->selectedFiles());
}

// A drag is taken when at least one of its files is an animation or a folder of frames; the drop
// names the others.
void TMainForm::IconImageDragOver(QObject*, const QStringList& Files, TDragOperation& Operation) {
  for (const QString& File : Files)
    if (IsTakenInput(File)) {
      Operation = TDragOperation::Copy;
      return;
    }
}

void TMainForm::IconImageDragDrop(QObject*, const QStringList& Files) {
  if (!Files.isEmpty())
    TakeImageFiles(Files);
}

void TMainForm::ImageMagickPathButtonClick(QObject*) {
  QString Folder = QFileDialog::getExistingDirectory(this, QString(), ImageMagickPathEdit->text());
  if (!Folder.isEmpty())
    ImageMagickPathEdit->setText(
        QString::fromStdString(IncludeTrailingPathDelimiter(Folder.toStdString())));
}

void TMainForm::OutputFolderButtonClick(QObject*) {
  QString Start = OutputFolderEdit->text();
  if (Start.isEmpty() && !Workflow.ImagePath.empty())
    Start = QString::fromStdString(Workflow.ImagePath);
  QString Folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Folder for the sheets"), Start);
  if (!Folder.isEmpty())
    OutputFolderEdit->setText(QString::fromStdString(IncludeTrailingPathDelimiter(Folder.toStdString())));
}

void TMainForm::DownloadImageMagickLabelClick(QObject*) { TZulOpen::Open(ImageMagickDownloadPage); }

TSheetEngine TMainForm::SelectedEngine() const {
  return static_cast<TSheetEngine>(EngineComboBox->currentData().toInt());
}

void TMainForm::SelectEngine(TSheetEngine Engine) {
  EngineComboBox->setCurrentIndex(EngineComboBox->findData(int(Engine)));
}

// The tool folder and the download link only matter to ImageMagick, the options only to the
// built-in engine.
void TMainForm::EngineComboBoxChange(QObject*) {
  const bool UsesTool = SelectedEngine() == TSheetEngine::ImageMagick;
  ImageMagickPathEdit->setEnabled(UsesTool);
  ImageMagickPathButton->setEnabled(UsesTool);
  UpdateDownloadLink();
  BuiltInOptionsGroup->setEnabled(!UsesTool);
  UpdateOptionStates();
}

// The link to ImageMagick's downloads is offered only to who needs it: ImageMagick chosen, and
// not found in the folder given.
void TMainForm::UpdateDownloadLink() {
  const std::string Folder = IncludeTrailingPathDelimiter(AbsolutePath(ImageMagickPathEdit->text().toStdString()));
  DownloadImageMagickLabel->setVisible(SelectedEngine() == TSheetEngine::ImageMagick &&
                                       !FindImageMagickTool(Folder).Found());
}

// The format only matters when a data file is written.
void TMainForm::DataCheckBoxChange(QObject*) {
  DataFormatComboBox->setEnabled(DataCheckBox->isChecked());
  UpdateOptionStates();
}

// The way out of a sheet too large for many GPUs, in the window itself: a size limit that splits
// it, shown where it is set, for the next Start.
void TMainForm::SplitSheetButtonClick(QObject*) {
  ShowMoreOptions(true);
  MaxSizeSpinBox->setValue(FSplittingMaxSize);
  MaxSizeSpinBox->setFocus();
  SplitSheetButton->hide();
  AppendLog(QStringLiteral("Max size is now %1 pixels: Start makes sheets no side of which is longer.")
                .arg(FSplittingMaxSize));
}

void TMainForm::OpenSheetButtonClick(QObject*) {
  if (!FLastSheet.isEmpty() && !OpenUrl(QUrl::fromLocalFile(FLastSheet)))
    AppendLog(QStringLiteral("No program could be started to open %1; open it from your file manager.")
                  .arg(Quoted(FLastSheet)));
}

void TMainForm::ShowInFolderButtonClick(QObject*) {
  if (FLastSheet.isEmpty())
    return;
  const QString Folder = QFileInfo(FLastSheet).absolutePath();
  if (!OpenUrl(QUrl::fromLocalFile(Folder)))
    AppendLog(QStringLiteral("No file manager could be started to show the folder %1; the sheet is %2.")
                  .arg(Quoted(Folder), Quoted(FLastSheet)));
}

// Open sheet and Show in folder act on the sheet just made, and on nothing else.
void TMainForm::SetSheetActions(bool Enabled) {
  OpenSheetButton->setEnabled(Enabled);
  ShowInFolderButton->setEnabled(Enabled);
  SheetViewButton->setEnabled(Enabled);
  if (!Enabled)
    SplitSheetButton->hide();
}

void TMainForm::KivImageAnimation1Loaded(QObject*) {
  ShowFileInfo();
  UpdatePreviewBar();
  if (const QString Error = KivImageAnimation1->LoadError(); !Error.isEmpty())
    AppendLog(QStringLiteral("Can't load image file ") + Quoted(KivImageAnimation1->FileName()) +
              QStringLiteral(": ") + Error);
}

// Name, size, frame count, length of one pass and loop count of the previewed file.
void TMainForm::ShowFileInfo() {
  const bool Loading = KivImageAnimation1->Loading();
  LoadingIndicator->setVisible(Loading);
  const QString Name = QFileInfo(KivImageAnimation1->FileName()).fileName();
  if (Loading) {
    InfoLabel->setText(QStringLiteral("Loading %1...").arg(Name));
    return;
  }
  const TAnimationInfo* Info = KivImageAnimation1->AttachedInfo();
  if (Info == nullptr) {
    InfoLabel->setText(Name.isEmpty() ? QString() : QStringLiteral("%1 cannot be shown.").arg(Name));
    return;
  }
  int64_t TotalMs = 0;
  for (int32_t Delay : Info->Delays)
    TotalMs += PlayedDelayMs(Delay);
  QString Text = QStringLiteral("%1: %2 x %3 pixels, %4 frame%5, %6 s, %7")
                     .arg(Name)
                     .arg(Info->Width)
                     .arg(Info->Height)
                     .arg(Info->FrameCount)
                     .arg(Info->FrameCount == 1 ? QString() : QStringLiteral("s"))
                     .arg(double(TotalMs) / 1000, 0, 'f', 2)
                     .arg(LoopText(Info->LoopCount));
  if (FBatch.size() > 1)
    Text += QStringLiteral(" (1 of %1 files)").arg(FBatch.size());
  InfoLabel->setText(Text);
  InfoLabel->setToolTip(Text); // the line may be too narrow for all of it
}

void TMainForm::AddRecentFile(const QString& FileName) {
  constexpr qsizetype MaxRecentFiles = 8;
  const QString Absolute = QFileInfo(FileName).absoluteFilePath();
  FRecentFiles.removeAll(Absolute);
  FRecentFiles.prepend(Absolute);
  while (FRecentFiles.size() > MaxRecentFiles)
    FRecentFiles.removeLast();
  FillRecentMenu();
}

void TMainForm::FillRecentMenu() {
  RecentMenu->clear();
  for (const QString& FileName : FRecentFiles)
    RecentMenu->addAction(FileName, this, [this, FileName] {
      if (!Converting())
        TakeImageFiles({FileName});
    });
  RecentButton->setEnabled(!FRecentFiles.isEmpty());
}

void TMainForm::AppendLog(const std::string& Text) { AppendLog(QString::fromStdString(Text)); }

void TMainForm::ClearLog() { Memo1->clear(); }

void TMainForm::ProcessMessages() { QCoreApplication::processEvents(); }

void TMainForm::SetBusyCursor(bool Busy) { SetMouseCursor(Busy ? crHourGlass : crDefault); }
