/*
 * Paints and handles input for the main window's own widgets. TImageControl keeps a QImage and, in
 * Tile mode, a pixmap copy of it; SetWrapMode runs SetBitmap again so that the copy follows the
 * mode. Mouse, Space key and drag events become calls to the OnClick, OnDragOver and OnDragDrop
 * callbacks. The drag-over callback chooses the operation, and that choice decides both the
 * highlight and the drop action. The other classes only paint or report clicks: a vertical
 * gradient, a dashed rounded outline, a clickable label and a label that loses its middle.
 */
#include "Controls.h"

#include <QDropEvent>
#include <QPen>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>
#include <cmath>

TImageControl::TImageControl(QWidget* Parent) : QWidget(Parent) {}

void TImageControl::SetBitmap(const QImage& Value) {
  FBitmap = Value;
  // Tile mode paints from a pixmap, so the bitmap is converted once here rather than at each
  // paint; in Fit mode the pixmap is emptied.
  FTile = FWrapMode == TImageWrapMode::Tile ? QPixmap::fromImage(FBitmap) : QPixmap();
  update();
}

void TImageControl::SetWrapMode(TImageWrapMode Value) {
  FWrapMode = Value;
  SetBitmap(FBitmap);
}

void TImageControl::SetZoom(int Value) {
  // A negative zoom becomes 0, which means fit.
  FZoom = std::max(0, Value);
  update();
}

double TImageControl::ShownScale() const {
  if (FBitmap.isNull())
    return 1;
  if (FZoom > 0)
    return FZoom;
  // A 32x16 bitmap in a 100x60 control gives min(3.125, 3.75) = 3.125, which is drawn at 3; a
  // 200x200 bitmap gives 0.3, which is used as it is.
  const double Fit = std::min(double(width()) / FBitmap.width(), double(height()) / FBitmap.height());
  // Enlarged by whole pixels only: a factor of 2.6 would draw some pixels three screen pixels
  // wide and others two.
  return Fit >= 1 ? std::floor(Fit) : Fit;
}

void TImageControl::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  if (FWrapMode == TImageWrapMode::Tile) {
    if (!FBitmap.isNull())
      Painter.drawTiledPixmap(rect(), FTile);
    return;
  }
  if (!FBitmap.isNull()) {
    const double Scale = ShownScale();
    // Each side is at least one screen pixel, so a bitmap reduced a long way still shows.
    const QSize Shown(std::max(1, int(std::lround(FBitmap.width() * Scale))),
                      std::max(1, int(std::lround(FBitmap.height() * Scale))));
    // When a zoom makes the bitmap larger than the control, the offsets go negative, and the clip
    // rectangle below cuts off the parts that fall outside.
    QRect Target(QPoint((width() - Shown.width()) / 2, (height() - Shown.height()) / 2), Shown);
    // Enlarged pictures (pixel art, mostly) keep sharp pixels; reduced ones are smoothed.
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, Scale < 1);
    Painter.setClipRect(rect());
    Painter.drawImage(Target, FBitmap);
  }
  if (FDragHighlighted) {
    QColor Tint = palette().color(QPalette::Highlight);
    Tint.setAlpha(60);
    Painter.fillRect(rect(), Tint);
    Painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
    Painter.drawRect(rect().adjusted(1, 1, -2, -2));
  }
  if (hasFocus()) {
    Painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DotLine));
    Painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

// Space opens the file dialog, as a click does, when the drop area has the keyboard focus.
void TImageControl::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Space && !Event->isAutoRepeat() && OnClick) {
    OnClick(this);
    return;
  }
  QWidget::keyPressEvent(Event);
}

void TImageControl::mousePressEvent(QMouseEvent* Event) {
  // A release counts as a click only after a left-button press on this control.
  FPressed = Event->button() == Qt::LeftButton;
}

// A click is a press and a release of the left button inside the control.
void TImageControl::mouseReleaseEvent(QMouseEvent* Event) {
  bool Clicked = FPressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
  FPressed = false;
  if (Clicked && OnClick)
    OnClick(this);
}

QStringList DraggedFiles(const QDropEvent& Event) {
  QStringList Files;
  // Only local-file URLs are kept; any other URL in the drag is skipped.
  if (const QMimeData* Data = Event.mimeData(); Data != nullptr && Data->hasUrls())
    for (const QUrl& Url : Data->urls())
      if (Url.isLocalFile())
        Files << Url.toLocalFile();
  return Files;
}

void TImageControl::HandleDragOver(QDropEvent* Event) {
  TDragOperation Operation = TDragOperation::None;
  if (OnDragOver)
    OnDragOver(this, DraggedFiles(*Event), Operation);
  SetDragHighlighted(Operation != TDragOperation::None);
  switch (Operation) {
  // Ignoring the event refuses the drag, and with no OnDragOver set, every drag is refused this
  // way.
  case TDragOperation::None: Event->ignore(); return;
  case TDragOperation::Move: Event->setDropAction(Qt::MoveAction); break;
  case TDragOperation::Copy: Event->setDropAction(Qt::CopyAction); break;
  case TDragOperation::Link: Event->setDropAction(Qt::LinkAction); break;
  }
  Event->accept();
}

void TImageControl::dragEnterEvent(QDragEnterEvent* Event) { HandleDragOver(Event); }

void TImageControl::dragMoveEvent(QDragMoveEvent* Event) { HandleDragOver(Event); }

void TImageControl::dragLeaveEvent(QDragLeaveEvent* Event) {
  SetDragHighlighted(false);
  QWidget::dragLeaveEvent(Event);
}

void TImageControl::SetDragHighlighted(bool Value) {
  if (FDragHighlighted == Value)
    return;
  FDragHighlighted = Value;
  update();
}

void TImageControl::dropEvent(QDropEvent* Event) {
  // The drop is accepted whether or not OnDragDrop is set.
  SetDragHighlighted(false);
  if (OnDragDrop)
    OnDragDrop(this, DraggedFiles(*Event));
  Event->accept();
}

TGradientRectangle::TGradientRectangle(const QColor& BottomColor, const QColor& TopColor,
                                       QWidget* Parent)
    : QWidget(Parent), FBottomColor(BottomColor), FTopColor(TopColor) {}

void TGradientRectangle::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  QLinearGradient Gradient(0, height(), 0, 0);
  Gradient.setColorAt(0, FBottomColor);
  Gradient.setColorAt(1, FTopColor);
  Painter.fillRect(rect(), Gradient);
}

TDashedRectangle::TDashedRectangle(const QColor& StrokeColor, qreal Thickness, qreal CornerRadius,
                                   QWidget* Parent)
    : QWidget(Parent), FStrokeColor(StrokeColor), FThickness(Thickness),
      FCornerRadius(CornerRadius) {}

void TDashedRectangle::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  Painter.setRenderHint(QPainter::Antialiasing);
  QPen Pen(FStrokeColor, FThickness, Qt::DashLine);
  Painter.setPen(Pen);
  Painter.setBrush(Qt::NoBrush);
  // The stroke is centred on the path, so the path runs half a stroke inside the edges.
  qreal Half = FThickness / 2;
  // With a thickness of 2, the path is inset by 1 on each side, so the outer edge of the stroke
  // lies on the widget's edge.
  Painter.drawRoundedRect(QRectF(rect()).adjusted(Half, Half, -Half, -Half), FCornerRadius,
                          FCornerRadius);
}

void TClickableLabel::mouseReleaseEvent(QMouseEvent* Event) {
  QLabel::mouseReleaseEvent(Event);
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick)
    OnClick(this);
}

QSize TOneLineLabel::minimumSizeHint() const {
  // A minimum width of 0 lets layouts make the label as narrow as they like; paintEvent elides the
  // text to fit.
  return QSize(0, QLabel::minimumSizeHint().height());
}

QSize TOneLineLabel::sizeHint() const {
  // The preferred width is the advance of the whole text plus the margin on both sides.
  return QSize(fontMetrics().horizontalAdvance(text()) + 2 * margin(), QLabel::minimumSizeHint().height());
}

void TOneLineLabel::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  const QRect Area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  Painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  // The text is elided in the middle to the area's width, so it keeps both its start and its end.
  Painter.drawText(Area, int(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideMiddle, Area.width()));
}
