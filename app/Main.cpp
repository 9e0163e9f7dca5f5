#include "Main.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <exception>

#include "Controls.h"
#include "KivImageAnimation.h"
#include "MouseCursor.h"
#include "ZulFuncOpen.h"
#include "ZulFuncVer.h"
#include "ZulGraphics.h"

namespace {
const char* const ImageMagickDownloadPage = "https://imagemagick.org/script/download.php";

QString Quoted(const QString& Text) { return QLatin1Char('"') + Text + QLatin1Char('"'); }
} // namespace

TMainForm::TMainForm(QWidget* Parent) : QWidget(Parent) {
  CreateLayout();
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
  DownloadImageMagickLabel->OnClick = [this](QObject* Sender) { DownloadImageMagickLabelClick(Sender); };
  connect(StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(StartButton); });
  connect(EngineComboBox, &QComboBox::currentIndexChanged, this,
          [this] { EngineComboBoxChange(EngineComboBox); });
}

void TMainForm::FormCreate(QObject*) {
  setWindowTitle(windowTitle() + QStringLiteral(" v") + QString::fromStdString(GetVersionString()));
  QImage Tile;
  LoadBitmapFromResource(Tile, "GridBW");
  BackImage->SetBitmap(Tile);
}

void TMainForm::AppendLog(const QString& Text) {
  Memo1->appendPlainText(Text);
  Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}

void TMainForm::SelectImageFile(const QString& FileName) {
  Workflow.SelectImageFile(FileName.toStdString());
  StartButton->setEnabled(true);
}

void TMainForm::TakeImageFile(const QString& FileName) {
  try {
    SelectImageFile(FileName);
    KivImageAnimation1->SetFileName(FileName);
    KivImageAnimation1->SetEnabled(true);
  } catch (...) {
    AppendLog(QStringLiteral("Can't load image file ") + Quoted(FileName));
  }
}

void TMainForm::OpenImageFile(const QString& FileName) { TakeImageFile(FileName); }

void TMainForm::IconImageClick(QObject*) {
  if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
    return;
  TakeImageFile(OpenDialog1->selectedFiles().constFirst());
}

// Only the first file counts, as only the first is taken on the drop.
void TMainForm::IconImageDragOver(QObject*, const QStringList& Files, TDragOperation& Operation) {
  if (Files.isEmpty())
    return;
  if (IsAcceptedImageFile(Files.constFirst().toStdString()))
    Operation = TDragOperation::Copy;
}

void TMainForm::IconImageDragDrop(QObject*, const QStringList& Files) {
  if (!Files.isEmpty())
    TakeImageFile(Files.constFirst());
}

void TMainForm::ImageMagickPathButtonClick(QObject*) {
  QString Folder = QFileDialog::getExistingDirectory(this, QString(), ImageMagickPathEdit->text());
  if (!Folder.isEmpty())
    ImageMagickPathEdit->setText(
        QString::fromStdString(IncludeTrailingPathDelimiter(Folder.toStdString())));
}

void TMainForm::DownloadImageMagickLabelClick(QObject*) { TZulOpen::Open(ImageMagickDownloadPage); }

TSheetEngine TMainForm::SelectedEngine() const {
  return static_cast<TSheetEngine>(EngineComboBox->currentData().toInt());
}

// The tool folder only matters to ImageMagick.
void TMainForm::EngineComboBoxChange(QObject*) {
  const bool UsesTool = SelectedEngine() == TSheetEngine::ImageMagick;
  ImageMagickPathEdit->setEnabled(UsesTool);
  ImageMagickPathButton->setEnabled(UsesTool);
}

void TMainForm::StartButtonClick(QObject*) {
  if (Workflow.Running())
    return;
  const std::string ToolFolder = IncludeTrailingPathDelimiter(ImageMagickPathEdit->text().toStdString());
  ImageMagickPathEdit->setText(QString::fromStdString(ToolFolder));
  try {
    Workflow.Start(ToolFolder, ColSpinBox->value(), SelectedEngine());
  } catch (const std::exception& Error) {
    // An exception must not unwind through Qt's event dispatch; the log is the place for it.
    AppendLog(QString::fromUtf8(Error.what()));
  }
}

void TMainForm::AppendLog(const std::string& Text) { AppendLog(QString::fromStdString(Text)); }

void TMainForm::ClearLog() { Memo1->clear(); }

void TMainForm::ProcessMessages() { QCoreApplication::processEvents(); }

void TMainForm::SetBusyCursor(bool Busy) { SetMouseCursor(Busy ? crHourGlass : crDefault); }
