// What Start does in the window: the batch of chosen files, one conversion after another with
// the same settings, the question before a sheet is replaced, the progress bar, and Cancel
// (from the button, Esc or closing the window).
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "ConversionFiles.h"
#include "ImageMagickTool.h"
#include "ImagingCoreLock.h"
#include "KivImageAnimation.h"
#include "Main.h"
#include "SheetOptionTable.h"
#include "SheetJob.h"

namespace {

// Holds the imaging core for a built-in conversion; see LockImagingCore.
class TImagingCoreScope {
public:
  TImagingCoreScope(bool Held) : FHeld(Held) {}
  TImagingCoreScope(const TImagingCoreScope&) = delete;
  TImagingCoreScope& operator=(const TImagingCoreScope&) = delete;
  ~TImagingCoreScope() {
    if (FHeld)
      ImagingCoreMutex().unlock();
  }

private:
  bool FHeld;
};

// The end of a batch's log: how many files were converted, and why each other one was not, so
// that no file is silently left out.
class TBatchSummary {
public:
  explicit TBatchSummary(const QStringList& Files) : FFiles(Files) {}

  void Add(const TConversionOutcome& Outcome) {
    const QString Name = NameOf(FDone++);
    if (Outcome.Succeeded)
      ++FConverted;
    else
      FFailures << Name + QStringLiteral(": ") +
                       (Outcome.Canceled ? QStringLiteral("canceled") : QString::fromStdString(Outcome.Failure));
  }
  void AddLeftOut(const QString& Reason) { FFailures << NameOf(FDone++) + QStringLiteral(": ") + Reason; }

  QStringList Lines() const {
    const qsizetype Total = FFiles.size();
    if (FConverted == Total)
      return {QStringLiteral("%1 of %2 converted.").arg(FConverted).arg(Total)};
    QStringList Result{QStringLiteral("%1 of %2 converted; not converted:").arg(FConverted).arg(Total)};
    for (const QString& Failure : FFailures)
      Result << QStringLiteral("  ") + Failure;
    for (qsizetype Index = FDone; Index < Total; ++Index)
      Result << QStringLiteral("  %1: the batch stopped before it").arg(NameOf(Index));
    return Result;
  }

private:
  QString NameOf(qsizetype Index) const { return QFileInfo(FFiles[Index]).fileName(); }

  QStringList FFiles;
  qsizetype FDone = 0;
  qsizetype FConverted = 0;
  QStringList FFailures; // "name: reason"
};

} // namespace

// The preview has read the frames of the file it shows; the progress bar can count on them.
int32_t TMainForm::PreviewedFrameCount(const QString& FileName) const {
  const TAnimationInfo* Info = KivImageAnimation1->AttachedInfo();
  return Info != nullptr && !KivImageAnimation1->Loading() && KivImageAnimation1->FileName() == FileName
             ? Info->FrameCount
             : 0;
}

// The built-in engine's request as the controls describe it, with the command line's meaning.
TConversionSettings TMainForm::CurrentSettings() const {
  TConversionSettings Settings;
  Settings.Engine = SelectedEngine();
  Settings.ToolFolder = ImageMagickPathEdit->text().toStdString();
  Settings.ColumnValue = ColSpinBox->value();
  TSheetRequest& Request = Settings.Request;
  // The window's sheets keep the columns asked for, as they always have, even beyond the frames.
  Request.KeepEmptyColumns = true;
  Request.RenameSheetOverItsInput = true;
  Request.Spacing = SpacingSpinBox->value();
  Request.Margin = MarginSpinBox->value();
  if (!AtlasChosen())
    Request.Frames = FramesEdit->text().trimmed().toStdString();
  Request.WriteData = DataCheckBox->isChecked();
  Request.DataFormat = static_cast<TSheetDataFormat>(DataFormatComboBox->currentData().toInt());
  Request.WriteHtml = Request.DataFormat == TSheetDataFormat::Css; // the page comes with the stylesheet
  if (HtmlZoomSpinBox->isEnabled())
    Request.HtmlZoom = HtmlZoomSpinBox->value();
  if (FrameNamesEdit->isEnabled())
    Request.FrameNameFormat = FrameNamesEdit->text().trimmed().toStdString();
  Request.SheetType = static_cast<TSheetType>(SheetTypeComboBox->currentData().toInt());
  // A packed sheet places its frames itself; the grid's shape only matters to a grid.
  if (Request.SheetType == TSheetType::Grid) {
    if (SelectedGrid() == TGridChoice::Auto)
      Settings.Columns = 0;
    else if (SelectedGrid() == TGridChoice::Columns)
      Settings.Columns = GridCountSpinBox->value();
    else if (SelectedGrid() == TGridChoice::Rows)
      Request.Rows = GridCountSpinBox->value();
    // The window's columns are always asked for (an atlas's grid would otherwise give each
    // animation one row).
    Request.ColumnsGiven = Request.Rows == 0;
  }
  if (AtlasChosen()) {
    Request.Atlas = true;
    for (const QString& File : FBatch)
      Request.Inputs.push_back(File.toStdString());
  }
  Request.MaxSize = MaxSizeSpinBox->value();
  Request.PowerOfTwo = PowerOfTwoCheckBox->isChecked();
  Request.Trim = TrimCheckBox->isChecked() && !AtlasChosen();
  Request.MergeDuplicates = MergeDuplicatesCheckBox->isChecked();
  Request.Scale = ScaleSpinBox->value();
  Request.Extrude = ExtrudeSpinBox->value();
  Request.ImageFormat = static_cast<TSheetImageFormat>(FormatComboBox->currentData().toInt());
  Request.ImageFormatGiven = true;
  Request.ColorMode = static_cast<TSheetColorMode>(ColorModeComboBox->currentData().toInt());
  Request.Compression = static_cast<TPngCompression>(CompressionComboBox->currentData().toInt());
  Request.Reading.Rules = static_cast<TGifRules>(ComposeComboBox->currentData().toInt());
  Request.Reading.Strict = StrictCheckBox->isChecked();
  Request.Reading.DelayMs = DelaySpinBox->value(); // 0: the default
  // The library's own limit stands unless the user changed it.
  if (MaxPixelsSpinBox->value() != NumberOptionEntry(TNumberOption::MaxPixels).Default)
    Settings.MaxPixels = MaxPixelsSpinBox->value();
  return Settings;
}

// The preview may be reading a file on its worker thread; the core is waited for with the
// window still answering, so a large file being loaded does not freeze it.
void TMainForm::LockImagingCore() {
  while (!ImagingCoreMutex().try_lock()) {
    ProcessMessages();
    QThread::msleep(10);
  }
}

void TMainForm::StartButtonClick(QObject*) {
  // While a conversion runs the button reads "Cancel".
  if (Converting()) {
    Workflow.Cancel();
    return;
  }
  const std::string ToolFolder = IncludeTrailingPathDelimiter(ImageMagickPathEdit->text().toStdString());
  ImageMagickPathEdit->setText(QString::fromStdString(ToolFolder));
  ConvertBatch();
  if (FCloseWhenDone)
    QTimer::singleShot(0, this, &QWidget::close);
}

// Decides where the sheet of the file the workflow holds goes. False when the user canceled.
bool TMainForm::ChooseSheetFile(TConversionSettings& Settings) {
  const bool BuiltIn = Settings.Engine == TSheetEngine::BuiltIn;
  const std::string OutputFolder = OutputFolderEdit->text().trimmed().toStdString();
  Settings.SheetFile = !BuiltIn                ? Workflow.SheetFileIn("")
                       : Settings.Request.Atlas ? Workflow.AtlasFileIn(OutputFolder, SheetImageFormatOf(Settings.Request))
                                                : Workflow.SheetFileIn(OutputFolder, SheetImageFormatOf(Settings.Request));
  const std::vector<std::string> Existing = ReplacedFiles(Settings.SheetFile, Settings);
  if (Existing.empty())
    return true;
  QStringList Names;
  for (const std::string& File : Existing)
    Names << QString::fromStdString(File);
  switch (AskOverwrite(Names)) {
  case TOverwriteAnswer::Replace: return true;
  case TOverwriteAnswer::KeepBoth: {
    std::vector<std::string> Extensions;
    for (const std::string& Companion : CompanionFiles(Settings.SheetFile, Settings))
      Extensions.push_back(std::filesystem::path(Companion).extension().string());
    Settings.SheetFile = KeepBothName(Settings.SheetFile, Extensions);
    return true;
  }
  case TOverwriteAnswer::Cancel: break;
  }
  AppendLog(QStringLiteral("Nothing was written for ") + QString::fromStdString(Workflow.ImageFile) +
            QStringLiteral(", as asked."));
  return false;
}

void TMainForm::ConvertBatch() {
  const QStringList Files = FBatch;
  TConversionSettings Settings = CurrentSettings();
  // Missing ImageMagick: the workflow says so in the Parts' words, then the built-in engine,
  // which needs nothing, is offered.
  if (Settings.Engine == TSheetEngine::ImageMagick &&
      !FindImageMagickTool(IncludeTrailingPathDelimiter(AbsolutePath(Settings.ToolFolder))).Found()) {
    Workflow.Start(Settings);
    if (!AskUseBuiltIn(QString::fromStdString(Settings.ToolFolder)))
      return;
    SelectEngine(TSheetEngine::BuiltIn);
    Settings.Engine = TSheetEngine::BuiltIn;
  }
  // ImageMagick makes a sheet of each file, whatever the atlas box says.
  if (Settings.Engine != TSheetEngine::BuiltIn) {
    Settings.Request.Atlas = false;
    Settings.Request.Inputs.clear();
  }
  // An atlas is one conversion, of the first file and the others with it.
  const QStringList Jobs = Settings.Request.Atlas ? QStringList{Files.constFirst()} : Files;
  TConversionOutcome Outcome;
  TBatchSummary Summary(Jobs);
  int32_t SplittingMaxSize = 0;
  SetConverting(true);
  for (qsizetype Index = 0; Index < Jobs.size() && !Outcome.Canceled && !FCloseWhenDone; ++Index) {
    Workflow.SelectImageFile(Jobs[Index].toStdString());
    Settings.ClearLog = Index == 0;
    Settings.KnownFrameCount = Settings.Request.Atlas ? 0 : PreviewedFrameCount(Jobs[Index]);
    if (!ChooseSheetFile(Settings)) {
      Summary.AddLeftOut(QStringLiteral("nothing was written, as asked"));
      break;
    }
    ProgressBar1->setFormat(QFileInfo(Settings.Request.Atlas ? QString::fromStdString(Settings.SheetFile) : Jobs[Index])
                                .fileName() +
                            QStringLiteral(": %p%"));
    const bool BuiltIn = Settings.Engine == TSheetEngine::BuiltIn;
    if (BuiltIn)
      LockImagingCore();
    TImagingCoreScope Core(BuiltIn);
    Outcome = Workflow.Start(Settings);
    Summary.Add(Outcome);
    if (Outcome.Succeeded)
      FinishConversion(Outcome);
    if (Outcome.SplittingMaxSize > 0)
      SplittingMaxSize = std::max(SplittingMaxSize, Outcome.SplittingMaxSize);
    else if (BuiltIn && !Outcome.Canceled)
      SuggestOutputFolder(Settings.SheetFile);
  }
  // A single file's log already ends with its sheet or its reason.
  if (Jobs.size() > 1)
    for (const QString& Line : Summary.Lines())
      AppendLog(Line);
  // The preview and the fields show the first file again, as before the batch.
  if (!Files.isEmpty())
    Workflow.SelectImageFile(Files.constFirst().toStdString());
  SetConverting(false);
  FSplittingMaxSize = SplittingMaxSize;
  SplitSheetButton->setText(QStringLiteral("Split at %1").arg(SplittingMaxSize));
  SplitSheetButton->setToolTip(QStringLiteral("Set Max size to %1 pixels, so that Start makes several smaller sheets.")
                                   .arg(SplittingMaxSize));
  SplitSheetButton->setVisible(SplittingMaxSize > 0);
}

// A sheet that could not be written in a read-only folder (a CD, a shared folder) can go to
// an output folder of the user's choice; the log says so after the engine's own reason.
void TMainForm::SuggestOutputFolder(const std::string& SheetFile) {
  const std::string Folder = std::filesystem::path(SheetFile).parent_path().string();
  if (::access(Folder.empty() ? "." : Folder.c_str(), W_OK) != 0)
    AppendLog(QStringLiteral("The folder \"%1\" cannot be written to; choose an output folder under "
                             "Built-in options to put the sheets elsewhere.")
                  .arg(QString::fromStdString(Folder)));
}

// The sheet's actions wait for the end of the batch (SetConverting).
void TMainForm::FinishConversion(const TConversionOutcome& Outcome) {
  FLastSheet = QString::fromStdString(Outcome.Sheet);
}

// Start turns into Cancel while a conversion runs; nothing else that would start another one
// or change its settings can be used meanwhile.
void TMainForm::SetConverting(bool Converting) {
  StartButton->setText(Converting ? QStringLiteral("&Cancel") : QStringLiteral("&Start"));
  // A run forgets the sheet made before it: until it has made its own, there is none to open.
  if (Converting) {
    FLastSheet.clear();
    ShowSourceView();
  }
  SetSheetActions(!Converting && !FLastSheet.isEmpty());
  EngineComboBox->setEnabled(!Converting);
  OptionLayout->setEnabled(!Converting);
  BuiltInOptionsGroup->setEnabled(!Converting && SelectedEngine() == TSheetEngine::BuiltIn);
  ProgressBar1->setEnabled(Converting);
  ProgressBar1->setTextVisible(Converting);
  // Emptied at both ends: a full bar left behind would look like a conversion still holding on.
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);
}

void TMainForm::ShowProgress(int Done, int Total) {
  // ImageMagick's tools tell nothing of their progress, and one of its two runs takes most of
  // the time: a bar standing at 0 % or 50 % would look stuck, a busy bar shows the work going on.
  if (Total <= 0 || (SelectedEngine() == TSheetEngine::ImageMagick && Done < Total)) {
    ProgressBar1->setRange(0, 0); // steps unknown: a busy bar
    return;
  }
  ProgressBar1->setRange(0, Total);
  ProgressBar1->setValue(std::min(Done, Total));
}

// Closing during a conversion stops it first: the window closes once the conversion has
// cleaned up after itself, so nothing is written after the window is gone.
void TMainForm::closeEvent(QCloseEvent* Event) {
  if (Converting()) {
    FCloseWhenDone = true;
    Workflow.Cancel();
    Event->ignore();
    return;
  }
  SaveSettings();
  Event->accept();
}

TOverwriteAnswer TMainForm::AskOverwriteInDialog(const QStringList& ExistingFiles) {
  const QString Question =
      ExistingFiles.size() == 1
          ? QStringLiteral("\"%1\" already exists. Do you want to replace it, keep both files (the new sheet "
                           "gets a numbered name), or cancel?")
                .arg(ExistingFiles.front())
          : QStringLiteral("These files already exist:\n%1\nDo you want to replace them, keep both (the new sheet "
                           "gets a numbered name), or cancel?")
                .arg(ExistingFiles.join(QLatin1Char('\n')));
  QMessageBox Box(QMessageBox::Question, QStringLiteral("Tessary"), Question, QMessageBox::NoButton, this);
  QPushButton* Replace = Box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
  QPushButton* KeepBoth = Box.addButton(QStringLiteral("Keep both"), QMessageBox::AcceptRole);
  Box.addButton(QMessageBox::Cancel);
  Box.setDefaultButton(KeepBoth);
  Box.exec();
  if (Box.clickedButton() == Replace)
    return TOverwriteAnswer::Replace;
  if (Box.clickedButton() == KeepBoth)
    return TOverwriteAnswer::KeepBoth;
  return TOverwriteAnswer::Cancel;
}

bool TMainForm::AskUseBuiltInInDialog(const QString& ToolFolder) {
  return QMessageBox::question(
             this, QStringLiteral("Tessary"),
             QStringLiteral("ImageMagick was not found in \"%1\". Do you want to use the built-in engine, "
                            "which needs no other program?")
                 .arg(ToolFolder),
             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}
