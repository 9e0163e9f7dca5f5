// The main window: the drop area with the animated preview and a line about the chosen file,
// the engine and its options, the Start button with the progress of a conversion, the actions
// on the finished sheet, and the log. The conversion itself lives in TConversionWorkflow.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>

#include "ConversionWorkflow.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolBar;
class QToolButton;
class TClickableLabel;
class TDashedRectangle;
class TGradientRectangle;
class TImageControl;
class TKivImageAnimation;
enum class TDragOperation;

// What decides the built-in engine's columns: the column box (1 to 30, which ImageMagick takes
// too), the most nearly square grid, any count of columns, or a count of rows.
enum class TGridChoice { ColumnBox, Auto, Columns, Rows };

// The answer to "the sheet already exists".
enum class TOverwriteAnswer { Replace, KeepBoth, Cancel };

class TMainForm : public QWidget, private TConversionHost {
  Q_OBJECT

public:
  explicit TMainForm(QWidget* Parent = nullptr);
  ~TMainForm() override;

  // Takes FileNames as if they had been dropped on the drop area (for the command line).
  void OpenImageFile(const QString& FileName);
  void OpenImageFiles(const QStringList& FileNames);

  // The chosen file's parts and the tool's program name, as the workflow holds them.
  const std::string& ImageFilePath() const { return Workflow.ImageFilePath; }
  const std::string& ImagePath() const { return Workflow.ImagePath; }
  const std::string& ImageFile() const { return Workflow.ImageFile; }
  const std::string& DesImageFile() const { return Workflow.DesImageFile; }
  const std::string& MagickExe() const { return Workflow.MagickExe; }
  // The files Start converts, one after another; the first is the one previewed.
  const QStringList& BatchFiles() const { return FBatch; }
  // The sheet of the last successful conversion; empty before one.
  const QString& LastSheet() const { return FLastSheet; }
  bool Converting() const { return Workflow.Running(); }

  // Questions the window asks; they show message boxes unless replaced (as tests do).
  std::function<TOverwriteAnswer(const QStringList& ExistingFiles)> AskOverwrite;
  std::function<bool(const QString& ToolFolder)> AskUseBuiltIn;
  // Opens a document or folder with the desktop's program for it; false when none could be
  // started.
  std::function<bool(const QUrl& Url)> OpenUrl;

  // Event handlers, named after the control and the event.
  void FormCreate(QObject* Sender);
  void IconImageClick(QObject* Sender);
  void IconImageDragOver(QObject* Sender, const QStringList& Files, TDragOperation& Operation);
  void IconImageDragDrop(QObject* Sender, const QStringList& Files);
  void ImageMagickPathButtonClick(QObject* Sender);
  void OutputFolderButtonClick(QObject* Sender);
  void DownloadImageMagickLabelClick(QObject* Sender);
  void StartButtonClick(QObject* Sender);
  void EngineComboBoxChange(QObject* Sender);
  void DataCheckBoxChange(QObject* Sender);
  void OpenSheetButtonClick(QObject* Sender);
  void ShowInFolderButtonClick(QObject* Sender);
  void KivImageAnimation1Loaded(QObject* Sender);
  void PlayButtonClick(QObject* Sender);
  void StepFrameClick(QObject* Sender, int Step);
  void ZoomComboBoxChange(QObject* Sender);
  void BackgroundComboBoxChange(QObject* Sender);
  void SheetViewButtonToggle(QObject* Sender);
  void SplitSheetButtonClick(QObject* Sender);

  // Window settings, kept between runs.
  void LoadSettings();
  void SaveSettings() const;

protected:
  void closeEvent(QCloseEvent* Event) override;

private:
  void CreateLayout();
  QWidget* CreateMoreOptionsButton(QWidget* Parent);
  QWidget* CreateMoreOptions(QWidget* Parent);
  void ConnectMoreOptions();
  void ShowMoreOptions(bool Open);
  TGridChoice SelectedGrid() const;
  // Start makes one atlas of the chosen files: several are chosen and the box is checked.
  bool AtlasChosen() const;
  void UpdateOptionStates();
  QWidget* CreatePreviewBar();
  void ConnectPreviewBar();
  void UpdatePreviewBar();
  void ShowSourceView();
  void UpdateDownloadLink();
  void SetSheetActions(bool Enabled);
  void CreateShortcuts();
  void SetTabOrder();
  void ConnectEvents();
  void AppendLog(const QString& Text);
  TSheetEngine SelectedEngine() const;
  void SelectEngine(TSheetEngine Engine);
  void SelectImageFile(const QString& FileName);
  void TakeImageFiles(const QStringList& FileNames);
  void AddRecentFile(const QString& FileName);
  void FillRecentMenu();
  void ShowFileInfo();
  TConversionSettings CurrentSettings() const;
  void ConvertBatch();
  bool ChooseSheetFile(TConversionSettings& Settings);
  void SetConverting(bool Converting);
  void FinishConversion(const TConversionOutcome& Outcome);
  int32_t PreviewedFrameCount(const QString& FileName) const;
  void SuggestOutputFolder(const std::string& SheetFile);
  void LockImagingCore();
  TOverwriteAnswer AskOverwriteInDialog(const QStringList& ExistingFiles);
  bool AskUseBuiltInInDialog(const QString& ToolFolder);

  // TConversionHost
  void AppendLog(const std::string& Text) override;
  void ClearLog() override;
  void ProcessMessages() override;
  void SetBusyCursor(bool Busy) override;
  void ShowProgress(int Done, int Total) override;

  TConversionWorkflow Workflow{*this};
  QStringList FBatch;
  QStringList FRecentFiles;
  QString FLastSheet;
  bool FCloseWhenDone = false; // the window was closed during a conversion

  QToolBar* ToolBar1 = nullptr;
  QLabel* Label1 = nullptr;
  QToolButton* RecentButton = nullptr;
  QMenu* RecentMenu = nullptr;
  QWidget* SrcImageLayout = nullptr;
  TGradientRectangle* BackRectangle = nullptr;
  QLabel* DocLabel = nullptr;
  QLabel* DocKindsLabel = nullptr;
  TDashedRectangle* IconRectangle = nullptr;
  TImageControl* BackImage = nullptr;
  TImageControl* IconImage = nullptr;
  TKivImageAnimation* KivImageAnimation1 = nullptr;
  QWidget* PreviewBar = nullptr;
  QToolButton* PlayButton = nullptr;
  QToolButton* PreviousFrameButton = nullptr;
  QToolButton* NextFrameButton = nullptr;
  QLabel* FrameLabel = nullptr;
  QComboBox* ZoomComboBox = nullptr;
  QComboBox* BackgroundComboBox = nullptr;
  QToolButton* SourceViewButton = nullptr;
  QToolButton* SheetViewButton = nullptr;
  QWidget* InfoLayout = nullptr;
  QProgressBar* LoadingIndicator = nullptr;
  QLabel* InfoLabel = nullptr;
  QWidget* EngineLayout = nullptr;
  QLabel* EngineLabel = nullptr;
  QComboBox* EngineComboBox = nullptr;
  QWidget* OptionLayout = nullptr;
  QWidget* ColLayout = nullptr;
  QSpinBox* ColSpinBox = nullptr;
  QLabel* Label2 = nullptr;
  QWidget* layoutSDKTransPath2 = nullptr;
  QLabel* ImageMagickPathLabel = nullptr;
  QLineEdit* ImageMagickPathEdit = nullptr;
  QPushButton* ImageMagickPathButton = nullptr;
  QGroupBox* BuiltInOptionsGroup = nullptr;
  QSpinBox* SpacingSpinBox = nullptr;
  QSpinBox* MarginSpinBox = nullptr;
  QLineEdit* FramesEdit = nullptr;
  QCheckBox* DataCheckBox = nullptr;
  QComboBox* DataFormatComboBox = nullptr;
  QLineEdit* OutputFolderEdit = nullptr;
  QToolButton* MoreOptionsButton = nullptr;
  QWidget* MoreOptionsPanel = nullptr;
  QComboBox* SheetTypeComboBox = nullptr;
  QComboBox* GridComboBox = nullptr;
  QSpinBox* GridCountSpinBox = nullptr;
  QSpinBox* MaxSizeSpinBox = nullptr;
  QCheckBox* PowerOfTwoCheckBox = nullptr;
  QSpinBox* ScaleSpinBox = nullptr;
  QSpinBox* ExtrudeSpinBox = nullptr;
  QCheckBox* TrimCheckBox = nullptr;
  QCheckBox* MergeDuplicatesCheckBox = nullptr;
  QCheckBox* AtlasCheckBox = nullptr; // several chosen files make one atlas
  QComboBox* FormatComboBox = nullptr;
  QComboBox* ColorModeComboBox = nullptr;
  QComboBox* CompressionComboBox = nullptr;
  QLineEdit* FrameNamesEdit = nullptr;
  QSpinBox* HtmlZoomSpinBox = nullptr;
  QComboBox* ComposeComboBox = nullptr;
  QCheckBox* StrictCheckBox = nullptr;
  QSpinBox* MaxPixelsSpinBox = nullptr;
  QSpinBox* DelaySpinBox = nullptr;
  QPushButton* OutputFolderButton = nullptr;
  TClickableLabel* DownloadImageMagickLabel = nullptr;
  QPushButton* StartButton = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* OpenSheetButton = nullptr;
  QPushButton* ShowInFolderButton = nullptr;
  QPushButton* SplitSheetButton = nullptr;
  int32_t FSplittingMaxSize = 0; // what SplitSheetButton sets
  QPlainTextEdit* Memo1 = nullptr;
  QFileDialog* OpenDialog1 = nullptr;
};
