// The few controls of the main window that Qt Widgets has no direct counterpart for: an image
// control with a bitmap property and drop events, the gradient and dashed-outline rectangles
// of the drop area, a label that reacts to clicks and one that stays on one line.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <functional>

// What a drag over a control would do if dropped now.
enum class TDragOperation { None, Move, Copy, Link };

using TClickEvent = std::function<void(QObject* Sender)>;
using TDragOverEvent =
    std::function<void(QObject* Sender, const QStringList& Files, TDragOperation& Operation)>;
using TDragDropEvent = std::function<void(QObject* Sender, const QStringList& Files)>;

enum class TImageWrapMode {
  Fit,  // scaled to fit, aspect kept, centred
  Tile, // repeated from the top-left corner, unscaled
};

// Shows one bitmap, enlarged pixel by pixel or reduced smoothly to fit. The bitmap is a Qt property named "Bitmap" so that an animation can find
// it by name and write frames into it. While files it would take are dragged over it, it is
// highlighted.
class TImageControl : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QImage Bitmap READ Bitmap WRITE SetBitmap)

public:
  explicit TImageControl(QWidget* Parent = nullptr);

  const QImage& Bitmap() const { return FBitmap; }
  void SetBitmap(const QImage& Value);
  TImageWrapMode WrapMode() const { return FWrapMode; }
  void SetWrapMode(TImageWrapMode Value);
  // With Fit: 0 fits the bitmap (enlarged by a whole number only, so pixel art keeps square
  // pixels); 1, 2, 4... show it at that many screen pixels per pixel, centred and cut to the control.
  int Zoom() const { return FZoom; }
  void SetZoom(int Value);
  // The scale the bitmap is drawn at now.
  double ShownScale() const;
  bool DragHighlighted() const { return FDragHighlighted; }

  TClickEvent OnClick;
  TDragOverEvent OnDragOver; // set: the control takes part in drag and drop
  TDragDropEvent OnDragDrop;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void dragLeaveEvent(QDragLeaveEvent* Event) override;

private:
  void HandleDragOver(QDropEvent* Event);
  void SetDragHighlighted(bool Value);

  QImage FBitmap;
  QPixmap FTile; // FBitmap as a pixmap, kept for tiled painting
  TImageWrapMode FWrapMode = TImageWrapMode::Fit;
  int FZoom = 0;
  bool FPressed = false;
  bool FDragHighlighted = false;
};

// The local file paths a drag or drop carries, in the order given.
QStringList DraggedFiles(const QDropEvent& Event);

// A rectangle filled with a vertical gradient, from BottomColor at the bottom edge to
// TopColor at the top edge, without an outline.
class TGradientRectangle : public QWidget {
  Q_OBJECT
public:
  TGradientRectangle(const QColor& BottomColor, const QColor& TopColor, QWidget* Parent = nullptr);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  QColor FBottomColor, FTopColor;
};

// An unfilled rectangle with rounded corners and a dashed outline.
class TDashedRectangle : public QWidget {
  Q_OBJECT
public:
  TDashedRectangle(const QColor& StrokeColor, qreal Thickness, qreal CornerRadius,
                   QWidget* Parent = nullptr);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  QColor FStrokeColor;
  qreal FThickness, FCornerRadius;
};

class TClickableLabel : public QLabel {
  Q_OBJECT
public:
  using QLabel::QLabel;
  TClickEvent OnClick;

protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;
};

// A label that keeps to one line whatever its text: a text too long for it loses its middle to
// "…" (the whole text is its tool tip), so a long name never pushes the controls below it down.
// text() stays the whole text.
class TOneLineLabel : public QLabel {
  Q_OBJECT
public:
  using QLabel::QLabel;
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;
};
