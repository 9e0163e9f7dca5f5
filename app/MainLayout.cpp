// The main window's controls, their places and their fixed settings, built in one place.
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "Controls.h"
#include "ImageMagickTool.h"
#include "KivImageAnimation.h"
#include "Main.h"

namespace {

constexpr int ClientWidth = 420;
constexpr int ClientHeight = 542;
const QColor LightGray(0xD3, 0xD3, 0xD3);

template <class TControl> TControl* Named(TControl* Control, const char* Name) {
  Control->setObjectName(QString::fromLatin1(Name));
  return Control;
}

QFont FontOfSize(QFont Font, int PixelSize) {
  Font.setPixelSize(PixelSize);
  return Font;
}

} // namespace

void TMainForm::CreateLayout() {
  setWindowTitle(QStringLiteral("Tessary by Orvel"));
  resize(ClientWidth, ClientHeight);
  // The control widths below were laid out for 12-pixel text; only the titles are larger.
  setFont(FontOfSize(font(), 12));
  auto* Root = new QVBoxLayout(this);
  Root->setContentsMargins(0, 0, 0, 0);
  Root->setSpacing(0);

  ToolBar1 = Named(new QToolBar(this), "ToolBar1");
  ToolBar1->setFixedHeight(40);
  Label1 = Named(new QLabel(QStringLiteral("GIF Animated to PNG"), ToolBar1), "Label1");
  Label1->setFont(FontOfSize(Label1->font(), 16));
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  ToolBar1->addWidget(Label1);
  Root->addWidget(ToolBar1);

  // The drop area: gradient background, dashed frame, checkerboard, preview on top.
  SrcImageLayout = Named(new QWidget(this), "SrcImageLayout");
  auto* SrcLayout = new QVBoxLayout(SrcImageLayout);
  SrcLayout->setContentsMargins(0, 0, 0, 0);
  BackRectangle = Named(new TGradientRectangle(LightGray, Qt::white, SrcImageLayout), "BackRectangle");
  SrcLayout->addWidget(BackRectangle);
  auto* BackLayout = new QVBoxLayout(BackRectangle);
  BackLayout->setContentsMargins(0, 0, 0, 0);
  BackLayout->setSpacing(0);
  auto* IconMargins = new QVBoxLayout;
  IconMargins->setContentsMargins(10, 10, 10, 0);
  IconRectangle = Named(new TDashedRectangle(Qt::gray, 5, 10, BackRectangle), "IconRectangle");
  IconMargins->addWidget(IconRectangle);
  BackLayout->addLayout(IconMargins, 1);
  DocLabel = Named(new QLabel(QStringLiteral("Drag GIF image or click to choose GIF image"),
                              BackRectangle), "DocLabel");
  DocLabel->setFont(FontOfSize(DocLabel->font(), 16));
  DocLabel->setAlignment(Qt::AlignCenter);
  DocLabel->setFixedHeight(30);
  BackLayout->addWidget(DocLabel);

  // Both images fill the frame inside its padding; the preview is added last, so it is on top.
  auto* IconLayout = new QGridLayout(IconRectangle);
  IconLayout->setContentsMargins(8, 8, 8, 8);
  BackImage = Named(new TImageControl(IconRectangle), "BackImage");
  BackImage->SetWrapMode(TImageWrapMode::Tile);
  IconLayout->addWidget(BackImage, 0, 0);
  IconImage = Named(new TImageControl(IconRectangle), "IconImage");
  IconImage->setAcceptDrops(true);
  IconLayout->addWidget(IconImage, 0, 0);
  Root->addWidget(SrcImageLayout, 1);

  KivImageAnimation1 = Named(new TKivImageAnimation(IconImage), "KivImageAnimation1");
  KivImageAnimation1->SetDuration(1);
  KivImageAnimation1->SetLoop(true);
  KivImageAnimation1->SetPropertyName(QStringLiteral("bitmap"));

  OptionLayout = Named(new QWidget(this), "OptionLayout");
  OptionLayout->setFixedHeight(42);
  auto* Options = new QHBoxLayout(OptionLayout);
  Options->setContentsMargins(0, 0, 0, 0);
  Options->setSpacing(0);
  ColLayout = Named(new QWidget(OptionLayout), "ColLayout");
  ColLayout->setFixedWidth(141);
  ColSpinBox = Named(new QSpinBox(ColLayout), "ColSpinBox");
  ColSpinBox->setGeometry(55, 10, 81, 22);
  ColSpinBox->setRange(1, 30);
  ColSpinBox->setValue(3);
  // Its caption stands just left of the spin box.
  Label2 = Named(new QLabel(QStringLiteral("Column :"), ColLayout), "Label2");
  Label2->setGeometry(55 - 70, 10 + 2, 70, 17);
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Options->addWidget(ColLayout);

  layoutSDKTransPath2 = Named(new QWidget(OptionLayout), "layoutSDKTransPath2");
  auto* PathRow = new QHBoxLayout(layoutSDKTransPath2);
  PathRow->setContentsMargins(0, 10, 0, 10);
  PathRow->setSpacing(0);
  ImageMagickPathLabel = Named(new QLabel(QStringLiteral("ImageMagick Path :"), layoutSDKTransPath2),
                               "ImageMagickPathLabel");
  // 112 pixels wide, or as wide as its text needs where the desktop's font is wider.
  ImageMagickPathLabel->setMinimumWidth(112);
  ImageMagickPathLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  ImageMagickPathLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  PathRow->addWidget(ImageMagickPathLabel);
  PathRow->addSpacing(3);
  ImageMagickPathEdit = Named(new QLineEdit(QString::fromStdString(DefaultImageMagickFolder()),
                                            layoutSDKTransPath2), "ImageMagickPathEdit");
  ImageMagickPathLabel->setBuddy(ImageMagickPathEdit);
  PathRow->addWidget(ImageMagickPathEdit, 1);
  PathRow->addSpacing(4);
  ImageMagickPathButton = Named(new QPushButton(QStringLiteral("..."), layoutSDKTransPath2),
                                "ImageMagickPathButton");
  ImageMagickPathButton->setFixedWidth(34);
  PathRow->addWidget(ImageMagickPathButton);
  PathRow->addSpacing(5);
  Options->addWidget(layoutSDKTransPath2, 1);
  Root->addWidget(OptionLayout);

  // Which engine makes the sheet: ImageMagick's two runs, or the built-in one in this process.
  EngineLayout = Named(new QWidget(this), "EngineLayout");
  EngineLayout->setFixedHeight(26);
  auto* EngineRow = new QHBoxLayout(EngineLayout);
  EngineRow->setContentsMargins(0, 0, 0, 4);
  EngineRow->setSpacing(0);
  EngineLabel = Named(new QLabel(QStringLiteral("Engine :"), EngineLayout), "EngineLabel");
  EngineLabel->setFixedWidth(55 - 3);
  EngineLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  EngineRow->addWidget(EngineLabel);
  EngineRow->addSpacing(3);
  EngineComboBox = Named(new QComboBox(EngineLayout), "EngineComboBox");
  EngineComboBox->addItem(QStringLiteral("ImageMagick"), int(TSheetEngine::ImageMagick));
  EngineComboBox->addItem(QStringLiteral("Built-in"), int(TSheetEngine::BuiltIn));
  EngineComboBox->setFixedWidth(112);
  EngineLabel->setBuddy(EngineComboBox);
  EngineRow->addWidget(EngineComboBox);
  EngineRow->addStretch(1);
  Root->addWidget(EngineLayout);

  DownloadImageMagickLabel = Named(new TClickableLabel(QStringLiteral("Download ImageMagick"), this),
                                   "DownloadImageMagickLabel");
  DownloadImageMagickLabel->setFixedHeight(17);
  DownloadImageMagickLabel->setAlignment(Qt::AlignCenter);
  QFont LinkFont = DownloadImageMagickLabel->font();
  LinkFont.setBold(true);
  DownloadImageMagickLabel->setFont(LinkFont);
  DownloadImageMagickLabel->setStyleSheet(QStringLiteral("color: blue;"));
  DownloadImageMagickLabel->setCursor(Qt::PointingHandCursor);
  Root->addWidget(DownloadImageMagickLabel);

  auto* StartMargins = new QVBoxLayout;
  StartMargins->setContentsMargins(5, 5, 5, 5);
  StartButton = Named(new QPushButton(QStringLiteral("Start"), this), "StartButton");
  StartButton->setFixedHeight(40);
  StartButton->setEnabled(false);
  StartMargins->addWidget(StartButton);
  Root->addLayout(StartMargins);

  Memo1 = Named(new QPlainTextEdit(this), "Memo1");
  Memo1->setFixedHeight(83);
  Root->addWidget(Memo1);

  OpenDialog1 = Named(new QFileDialog(this), "OpenDialog1");
  OpenDialog1->setNameFilters({QStringLiteral("GIF (*.gif)"), QStringLiteral("All files (*)")});
  OpenDialog1->setDefaultSuffix(QStringLiteral("gif"));
  OpenDialog1->setFileMode(QFileDialog::ExistingFile);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
}
