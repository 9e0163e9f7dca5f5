// The few controls of the main window that Qt Widgets has no direct counterpart for: an image
// control with a bitmap property and drop events, the gradient and dashed-outline rectangles
// of the drop area, and a label that reacts to clicks.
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
// it by name and write frames into it.
class TImageControl : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QImage Bitmap READ Bitmap WRITE SetBitmap)

public:
  explicit TImageControl(QWidget* Parent = nullptr);

  const QImage& Bitmap() const { return FBitmap; }
  void SetBitmap(const QImage& Value);
  TImageWrapMode WrapMode() const { return FWrapMode; }
  void SetWrapMode(TImageWrapMode Value);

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

private:
  void HandleDragOver(QDropEvent* Event);

  QImage FBitmap;
  QPixmap FTile; // FBitmap as a pixmap, kept for tiled painting
  TImageWrapMode FWrapMode = TImageWrapMode::Fit;
  bool FPressed = false;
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
