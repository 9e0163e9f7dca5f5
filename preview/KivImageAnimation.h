// An animation that plays a multi-frame image (an animated GIF, or anything the imaging core
// can load) inside an image control: on every tick it writes the frame that belongs to the
// current animation time into a QImage property of its parent, by default the one named
// "bitmap". Loaded images stay in a process-wide cache for the whole run.
#pragma once

#include <QAbstractAnimation>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <string>

class TMultiImage;

// The frame shown at normalized time T (0 to 1) of an animation of FrameCount frames: each
// frame gets an equal share of the time, and the last one is also shown at T = 1. The
// product is formed in single precision, as the animation's interpolation does.
int FrameIndexAt(int FrameCount, float NormalizedTime);

class TKivImageAnimation : public QAbstractAnimation {
  Q_OBJECT
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(double Duration READ Duration WRITE SetDuration)
  Q_PROPERTY(bool Loop READ Loop WRITE SetLoop)
  Q_PROPERTY(QString PropertyName READ PropertyName WRITE SetPropertyName)

public:
  // AOwner is the object whose bitmap property is animated.
  explicit TKivImageAnimation(QObject* AOwner = nullptr);
  ~TKivImageAnimation() override;

  // A file path or the name of a built-in resource. Setting a different text attaches the
  // image for it (from the cache, or loaded now); setting the same text does nothing.
  // Load failures are not reported: the image stays empty and nothing is drawn.
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& Value);

  // Turning it on starts the animation, provided PropertyName leads to a property of the
  // parent; turning it off stops it.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);

  double Duration() const { return FDuration; } // seconds for one pass over all frames
  void SetDuration(double Value);
  bool Loop() const { return FLoop; }
  void SetLoop(bool Value);
  // A property path, such as "bitmap" or "child.bitmap"; each name matches without regard to
  // letter case.
  QString PropertyName() const { return FPropertyName; }
  void SetPropertyName(const QString& Value) { FPropertyName = Value; }

  // Share of Duration elapsed in the current pass, 0 to 1.
  double NormalizedTime() const { return FNormalizedTime; }
  // The cached image being played, or null before the first name was attached.
  const TMultiImage* AttachedImage() const { return ImageRef; }

  int duration() const override;

  // True when the current image came from a built-in resource rather than a file; unchanged
  // when the name was found in the cache.
  bool IsStream = false;

signals:
  // Emitted on every tick, after the frame was drawn.
  void Process();

protected:
  void updateCurrentTime(int CurrentTime) override;
  void updateState(QAbstractAnimation::State NewState, QAbstractAnimation::State OldState) override;
  virtual void ShowCurrentFrame();

  // Set while a name is being attached, and from construction until the first name was:
  // no frame is drawn then.
  bool NowLoading = true;

private:
  void AttachImage();
  bool ResolvePropertyPath();

  QString FFileName;
  TMultiImage* ImageRef = nullptr; // owned by the cache
  QString FPropertyName = QStringLiteral("bitmap");
  QPointer<QObject> FInstance;     // owner of the animated property while running
  QByteArray FPath;                // that property's name
  double FDuration = 0.8;
  bool FLoop = true;
  bool FEnabled = false;
  double FNormalizedTime = 0;
};

// Start-up and shutdown of this module: the image cache is created, and destroyed together
// with every image in it.
void InitKivImageAnimation();
void FreeKivImageAnimation();

// Number of images in the cache; each distinct name attached so far has one.
int ImageAnimationCacheCount();
