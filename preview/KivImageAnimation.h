// An animation that plays a multi-frame image (an animated GIF, or anything the imaging core
// can load) inside an image control: on every tick it writes the frame that belongs to the
// current animation time into a QImage property of its parent, by default the one named
// "bitmap". A file plays at its own delays: one pass lasts their sum. Files load on a worker
// thread; a loaded animation is shared through a process-wide cache by every component showing
// it, keeps its frames within a budget (decoding the others again as they are shown), and lets
// them go once no component shows it any more.
#pragma once

#include <QAbstractAnimation>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "FrameTiming.h"

class QThreadPool;
class TPreviewAnimation;
struct TAnimationInfo;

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

  // A file path or the name of a built-in resource. Setting a different text releases the image
  // shown so far and attaches the one for the new text: from the cache at once, a resource at
  // once, a file in the background (Loading() is true until Loaded is emitted). Setting the same
  // text does nothing. A file that cannot be loaded leaves an empty image; LoadError says why.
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
  // The cached animation being played, or null before the first name was attached and while a
  // file loads.
  TPreviewAnimation* AttachedAnimation() const;
  // The file's delays and loop count, when the image came from a file and loaded.
  const TAnimationInfo* AttachedInfo() const;
  // Why the last file could not be loaded; empty after a successful load.
  QString LoadError() const;
  bool Loading() const { return FLoading; }
  // Bytes of composed frames an animation loaded from now on keeps at most (frames beyond are
  // decoded again when shown again); 64 MiB unless set.
  int64_t FrameBudget() const { return FFrameBudget; }
  void SetFrameBudget(int64_t Bytes) { FFrameBudget = Bytes; }
  // Blocks until a file being loaded is attached (for tests and for a caller that cannot go on
  // without the frames).
  void WaitUntilLoaded();

  int duration() const override;

  // True when the current image came from a built-in resource rather than a file; unchanged
  // when the name was found in the cache.
  bool IsStream = false;

signals:
  // Emitted on every tick, after the frame was drawn.
  void Process();
  // Emitted when a file finished loading in the background, whether or not it could be read.
  void Loaded();

protected:
  void updateCurrentTime(int CurrentTime) override;
  void updateState(QAbstractAnimation::State NewState, QAbstractAnimation::State OldState) override;
  virtual void ShowCurrentFrame();

  // Set while a name is being attached, and from construction until the first name was:
  // no frame is drawn then.
  bool NowLoading = true;

private:
  void AttachImage();
  void Attach(std::shared_ptr<TPreviewAnimation> Animation);
  void FinishLoading(unsigned Ticket, std::shared_ptr<TPreviewAnimation> Animation);
  bool ResolvePropertyPath();

  QString FFileName;
  std::shared_ptr<TPreviewAnimation> ImageRef; // shared with the cache and other components
  std::vector<int64_t> FFrameEnds; // from the file's delays; empty: equal shares
  QThreadPool* FLoader = nullptr;  // one worker, so loads finish in the order they began
  unsigned FLoadTicket = 0;        // numbers the loads; a result of an older one is dropped
  bool FLoading = false;
  QString FPropertyName = QStringLiteral("bitmap");
  QPointer<QObject> FInstance;     // owner of the animated property while running
  QByteArray FPath;                // that property's name
  double FDuration = 0.8;
  bool FLoop = true;
  bool FEnabled = false;
  double FNormalizedTime = 0;
  int64_t FFrameBudget;
};

// Start-up and shutdown of this module: the image cache is created and destroyed.
void InitKivImageAnimation();
void FreeKivImageAnimation();

// Number of images in the cache: one per distinct name that some component shows.
int ImageAnimationCacheCount();
