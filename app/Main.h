// The main window: the drop area with the animated preview, the conversion settings, the
// Start button and the log. The conversion itself lives in TConversionWorkflow.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "ConversionWorkflow.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QLineEdit;
class QSpinBox;
class QToolBar;
class TClickableLabel;
class TDashedRectangle;
class TGradientRectangle;
class TImageControl;
class TKivImageAnimation;
enum class TDragOperation;

class TMainForm : public QWidget, private TConversionHost {
  Q_OBJECT

public:
  explicit TMainForm(QWidget* Parent = nullptr);
  ~TMainForm() override;

  // Takes FileName as if it had been dropped on the drop area (for the command line).
  void OpenImageFile(const QString& FileName);

  // The chosen file's parts and the tool's program name, as the workflow holds them.
  const std::string& ImageFilePath() const { return Workflow.ImageFilePath; }
  const std::string& ImagePath() const { return Workflow.ImagePath; }
  const std::string& ImageFile() const { return Workflow.ImageFile; }
  const std::string& DesImageFile() const { return Workflow.DesImageFile; }
  const std::string& MagickExe() const { return Workflow.MagickExe; }

  // Event handlers, named after the control and the event.
  void FormCreate(QObject* Sender);
  void IconImageClick(QObject* Sender);
  void IconImageDragOver(QObject* Sender, const QStringList& Files, TDragOperation& Operation);
  void IconImageDragDrop(QObject* Sender, const QStringList& Files);
  void ImageMagickPathButtonClick(QObject* Sender);
  void DownloadImageMagickLabelClick(QObject* Sender);
  void StartButtonClick(QObject* Sender);
  void EngineComboBoxChange(QObject* Sender);

private:
  void CreateLayout();
  void ConnectEvents();
  void AppendLog(const QString& Text);
  TSheetEngine SelectedEngine() const;
  void SelectImageFile(const QString& FileName);
  void TakeImageFile(const QString& FileName);

  // TConversionHost
  void AppendLog(const std::string& Text) override;
  void ClearLog() override;
  void ProcessMessages() override;
  void SetBusyCursor(bool Busy) override;

  TConversionWorkflow Workflow{*this};

  QToolBar* ToolBar1 = nullptr;
  QLabel* Label1 = nullptr;
  QWidget* SrcImageLayout = nullptr;
  TGradientRectangle* BackRectangle = nullptr;
  QLabel* DocLabel = nullptr;
  TDashedRectangle* IconRectangle = nullptr;
  TImageControl* BackImage = nullptr;
  TImageControl* IconImage = nullptr;
  TKivImageAnimation* KivImageAnimation1 = nullptr;
  QWidget* OptionLayout = nullptr;
  QWidget* ColLayout = nullptr;
  QSpinBox* ColSpinBox = nullptr;
  QLabel* Label2 = nullptr;
  QWidget* layoutSDKTransPath2 = nullptr;
  QLabel* ImageMagickPathLabel = nullptr;
  QLineEdit* ImageMagickPathEdit = nullptr;
  QPushButton* ImageMagickPathButton = nullptr;
  QWidget* EngineLayout = nullptr;
  QLabel* EngineLabel = nullptr;
  QComboBox* EngineComboBox = nullptr;
  TClickableLabel* DownloadImageMagickLabel = nullptr;
  QPushButton* StartButton = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QFileDialog* OpenDialog1 = nullptr;
};
