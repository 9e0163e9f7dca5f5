#include "Controls.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

TImageControl::TImageControl(QWidget* Parent) : QWidget(Parent) {}

void TImageControl::SetBitmap(const QImage& Value) {
  FBitmap = Value;
  FTile = FWrapMode == TImageWrapMode::Tile ? QPixmap::fromImage(FBitmap) : QPixmap();
  update();
}

void TImageControl::SetWrapMode(TImageWrapMode Value) {
  FWrapMode = Value;
  SetBitmap(FBitmap);
}

void TImageControl::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  if (FWrapMode == TImageWrapMode::Tile) {
    if (!FBitmap.isNull())
      Painter.drawTiledPixmap(rect(), FTile);
    return;
  }
  if (!FBitmap.isNull()) {
    QSize Fitted = FBitmap.size().scaled(size(), Qt::KeepAspectRatio);
    QRect Target(QPoint((width() - Fitted.width()) / 2, (height() - Fitted.height()) / 2), Fitted);
    // Enlarged pictures (pixel art, mostly) keep sharp pixels; reduced ones are smoothed.
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, Fitted.width() < FBitmap.width());
    Painter.drawImage(Target, FBitmap);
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
  switch (Operation) {
  case TDragOperation::None: Event->ignore(); return;
  case TDragOperation::Move: Event->setDropAction(Qt::MoveAction); break;
  case TDragOperation::Copy: Event->setDropAction(Qt::CopyAction); break;
  case TDragOperation::Link: Event->setDropAction(Qt::LinkAction); break;
  }
  Event->accept();
}

void TImageControl::dragEnterEvent(QDragEnterEvent* Event) { HandleDragOver(Event); }

void TImageControl::dragMoveEvent(QDragMoveEvent* Event) { HandleDragOver(Event); }

void TImageControl::dropEvent(QDropEvent* Event) {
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
  Painter.drawRoundedRect(QRectF(rect()).adjusted(Half, Half, -Half, -Half), FCornerRadius,
                          FCornerRadius);
}

void TClickableLabel::mouseReleaseEvent(QMouseEvent* Event) {
  QLabel::mouseReleaseEvent(Event);
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick)
    OnClick(this);
}
