// The bar under the preview: play and pause, a frame back or on while paused, the zoom (fit or
// a whole number of screen pixels per pixel, for pixel art), the background behind transparent
// pixels, and, once a sheet was made, a view of that sheet in place of the source.
#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QToolButton>
#include <algorithm>

#include "Controls.h"
#include "FrameSource.h"
#include "FrameTiming.h"
#include "KivImageAnimation.h"
#include "Main.h"
#include "ZulGraphics.h"

namespace {

// Sets the object name from a Latin-1 literal and returns the same pointer, so a control can be
// created, named and stored in one expression.
template <class TControl> TControl* Named(TControl* Control, const char* Name) {
  Control->setObjectName(QString::fromLatin1(Name));
  return Control;
}

// Strong focus lets each bar button be reached with Tab as well as by clicking.
QToolButton* BarButton(QWidget* Parent, const QString& Text, const QString& ToolTip, const char* Name) {
  auto* Button = Named(new QToolButton(Parent), Name);
  Button->setText(Text);
  Button->setToolTip(ToolTip);
  Button->setFocusPolicy(Qt::StrongFocus);
  return Button;
}

// A tile of one colour for the background control, which tiles what it is given.
QImage PlainTile(const QColor& Color) {
  // The colour is the only pixel value, so however the tile is repeated it shows one flat colour.
  QImage Tile(16, 16, QImage::Format_ARGB32_Premultiplied);
  Tile.fill(Color);
  return Tile;
}

// Sheets far larger than the screen are read reduced: the view shows the whole sheet anyway.
constexpr int LargestSheetSide = 4096;

} // namespace

// The frame controls sit on the left and the zoom, background and view buttons on the right, with
// a stretch between them. The play button starts with the text "Pause". ConnectPreviewBar wires
// the signals and sets the real enabled states afterwards.
QWidget* TMainForm::CreatePreviewBar() {
  PreviewBar = Named(new QWidget(this), "PreviewBar");
  auto* Row = new QHBoxLayout(PreviewBar);
  Row->setContentsMargins(10, 2, 10, 0);
  Row->setSpacing(4);
  PlayButton = BarButton(PreviewBar, QStringLiteral("Pause"), QStringLiteral("Pause or play the preview."),
                         "PlayButton");
  PreviousFrameButton = BarButton(PreviewBar, QStringLiteral("<"), QStringLiteral("The frame before (paused)."),
                                  "PreviousFrameButton");
  NextFrameButton = BarButton(PreviewBar, QStringLiteral(">"), QStringLiteral("The next frame (paused)."),
                              "NextFrameButton");
  FrameLabel = Named(new QLabel(PreviewBar), "FrameLabel");
  // The room for "0000 / 0000" keeps the label from resizing as its text changes or is cleared,
  // for counts up to four digits.
  FrameLabel->setMinimumWidth(FrameLabel->fontMetrics().horizontalAdvance(QStringLiteral("0000 / 0000")));
  ZoomComboBox = Named(new QComboBox(PreviewBar), "ZoomComboBox");
  // The Fit item carries 0 and the others carry their pixel factor, which ZoomComboBoxChange
  // passes unchanged to SetZoom.
  ZoomComboBox->addItem(QStringLiteral("Fit"), 0);
  for (int Zoom : {1, 2, 4, 8})
    ZoomComboBox->addItem(QStringLiteral("%1x").arg(Zoom), Zoom);
  ZoomComboBox->setToolTip(QStringLiteral("Fit the preview, or show each pixel as 1, 2, 4 or 8 screen pixels."));
  BackgroundComboBox = Named(new QComboBox(PreviewBar), "BackgroundComboBox");
  // The switch in BackgroundComboBoxChange goes by index: 1 is black, 2 is white and anything else
  // is the checkerboard. Reordering these items changes what each one shows.
  BackgroundComboBox->addItems({QStringLiteral("Checkerboard"), QStringLiteral("Black"), QStringLiteral("White")});
  BackgroundComboBox->setToolTip(QStringLiteral("What shows through transparent pixels."));
  SourceViewButton = BarButton(PreviewBar, QStringLiteral("Source"), QStringLiteral("Show the chosen animation."),
                               "SourceViewButton");
  SheetViewButton = BarButton(PreviewBar, QStringLiteral("Sheet"), QStringLiteral("Show the sheet just made."),
                              "SheetViewButton");
  // Checking one of the pair unchecks the other, in ShowSourceView and SheetViewButtonToggle, so
  // the checked one names the current view. The sheet button stays disabled here.
  for (QToolButton* Button : {SourceViewButton, SheetViewButton})
    Button->setCheckable(true);
  SourceViewButton->setChecked(true);
  SheetViewButton->setEnabled(false);
  Row->addWidget(PlayButton);
  Row->addWidget(PreviousFrameButton);
  Row->addWidget(NextFrameButton);
  Row->addWidget(FrameLabel);
  Row->addStretch(1);
  Row->addWidget(ZoomComboBox);
  Row->addWidget(BackgroundComboBox);
  Row->addSpacing(6);
  Row->addWidget(SourceViewButton);
  Row->addWidget(SheetViewButton);
  return PreviewBar;
}

void TMainForm::ConnectPreviewBar() {
  connect(PlayButton, &QToolButton::clicked, this, [this] { PlayButtonClick(PlayButton); });
  connect(PreviousFrameButton, &QToolButton::clicked, this, [this] { StepFrameClick(PreviousFrameButton, -1); });
  connect(NextFrameButton, &QToolButton::clicked, this, [this] { StepFrameClick(NextFrameButton, 1); });
  connect(ZoomComboBox, &QComboBox::currentIndexChanged, this, [this] { ZoomComboBoxChange(ZoomComboBox); });
  connect(BackgroundComboBox, &QComboBox::currentIndexChanged, this,
          [this] { BackgroundComboBoxChange(BackgroundComboBox); });
  connect(SourceViewButton, &QToolButton::clicked, this, [this] { ShowSourceView(); });
  connect(SheetViewButton, &QToolButton::clicked, this, [this] { SheetViewButtonToggle(SheetViewButton); });
  // Only a paused animation refreshes the bar on each Process signal. While it runs,
  // UpdatePreviewBar would just clear the label again.
  connect(KivImageAnimation1, &TKivImageAnimation::Process, this, [this] {
    if (KivImageAnimation1->state() == QAbstractAnimation::Paused)
      UpdatePreviewBar();
  });
  UpdatePreviewBar();
}

// Which controls apply: stepping to a paused source with its delays, play to a source.
void TMainForm::UpdatePreviewBar() {
  const bool Source = SourceViewButton->isChecked();
  const TAnimationInfo* Info = KivImageAnimation1->AttachedInfo();
  // Viewing the sheet, having no attached info or no delays, or a disabled animation all leave no
  // frames. That disables play and stepping.
  const bool HasFrames = Source && Info != nullptr && !Info->Delays.empty() && KivImageAnimation1->Enabled();
  const bool Paused = KivImageAnimation1->state() == QAbstractAnimation::Paused;
  PlayButton->setEnabled(HasFrames);
  PlayButton->setText(Paused ? QStringLiteral("Play") : QStringLiteral("Pause"));
  PreviousFrameButton->setEnabled(HasFrames && Paused);
  NextFrameButton->setEnabled(HasFrames && Paused);
  if (HasFrames && Paused) {
    // With end times 100, 150 and 200 and a time of 120, the frame shown is the second, so the
    // label reads "2 / 3".
    const int Frame = FrameIndexAtTime(FrameEndTimes(Info->Delays), KivImageAnimation1->NormalizedTime());
    FrameLabel->setText(QStringLiteral("%1 / %2").arg(Frame + 1).arg(Info->Delays.size()));
  } else {
    FrameLabel->clear();
  }
}

void TMainForm::PlayButtonClick(QObject*) {
  // A stopped animation matches neither branch, so the click only refreshes the bar.
  if (KivImageAnimation1->state() == QAbstractAnimation::Paused)
    KivImageAnimation1->resume();
  else if (KivImageAnimation1->state() == QAbstractAnimation::Running)
    KivImageAnimation1->pause();
  UpdatePreviewBar();
}

// Shows the frame Step frames away from the one shown, wrapping round, by moving the paused
// animation to the middle of that frame's time.
void TMainForm::StepFrameClick(QObject*, int Step) {
  const TAnimationInfo* Info = KivImageAnimation1->AttachedInfo();
  if (Info == nullptr || Info->Delays.empty() || KivImageAnimation1->state() != QAbstractAnimation::Paused)
    return;
  const std::vector<int64_t> Ends = FrameEndTimes(Info->Delays);
  const int Count = int(Ends.size());
  const int Shown = FrameIndexAtTime(Ends, KivImageAnimation1->NormalizedTime());
  // The second modulo keeps negative steps in range. For example, with Shown 0, Step -1 and Count
  // 3, the first modulo gives -1, adding 3 gives 2, and 2 % 3 is 2, which wraps to the last frame.
  const int Next = ((Shown + Step) % Count + Count) % Count;
  // The ends are cumulative, so a frame starts where the previous one ends. The first frame starts
  // at 0.
  const int64_t Start = Next == 0 ? 0 : Ends[size_t(Next - 1)];
  // With ends 100, 150 and 200 and Next 1, the start is 100 and the time set is 125. Aiming at the
  // middle keeps FrameIndexAtTime well away from either boundary.
  KivImageAnimation1->setCurrentTime(int((Start + Ends[size_t(Next)]) / 2));
  UpdatePreviewBar();
}

void TMainForm::ZoomComboBoxChange(QObject*) { IconImage->SetZoom(ZoomComboBox->currentData().toInt()); }

void TMainForm::BackgroundComboBoxChange(QObject*) {
  QImage Tile;
  switch (BackgroundComboBox->currentIndex()) {
  case 1: Tile = PlainTile(Qt::black); break;
  case 2: Tile = PlainTile(Qt::white); break;
  default: LoadBitmapFromResource(Tile, "GridBW"); break;
  }
  BackImage->SetBitmap(Tile);
}

// The sheet made last, read from its file, in place of the animation.
void TMainForm::SheetViewButtonToggle(QObject*) {
  // The size is read before the image is decoded, so a large sheet is decoded already reduced. For
  // example, 8192 by 2048 becomes 4096 by 1024, which keeps the aspect ratio.
  QImageReader Reader(FLastSheet);
  const QSize Size = Reader.size();
  if (Size.isValid() && std::max(Size.width(), Size.height()) > LargestSheetSide)
    Reader.setScaledSize(Size.scaled(LargestSheetSide, LargestSheetSide, Qt::KeepAspectRatio));
  const QImage Sheet = Reader.read();
  // A file that can't be read is logged with the reader's error, and the source view comes back
  // instead of an empty one.
  if (Sheet.isNull()) {
    AppendLog(QStringLiteral("Can't show the sheet \"%1\": %2").arg(FLastSheet, Reader.errorString()));
    ShowSourceView();
    return;
  }
  SourceViewButton->setChecked(false);
  SheetViewButton->setChecked(true);
  // Disabling the animation before the sheet bitmap is set also makes UpdatePreviewBar find no
  // frames.
  KivImageAnimation1->SetEnabled(false);
  IconImage->SetBitmap(Sheet);
  UpdatePreviewBar();
}

// Back to the animation, playing.
void TMainForm::ShowSourceView() {
  SourceViewButton->setChecked(true);
  SheetViewButton->setChecked(false);
  // The animation is re-enabled, and the sheet bitmap cleared, only when the sheet view had
  // disabled it and there is still a batch to show. Otherwise both are left as they are.
  if (!KivImageAnimation1->Enabled() && !FBatch.isEmpty()) {
    IconImage->SetBitmap(QImage());
    KivImageAnimation1->SetEnabled(true);
  }
  UpdatePreviewBar();
}
