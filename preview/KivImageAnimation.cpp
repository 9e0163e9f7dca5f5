#include "KivImageAnimation.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMetaProperty>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ImagingClasses.h"
#include "ImagingCoreLock.h"
#include "ImagingFmx.h"
#include "ImagingStreams.h"
#include "PreviewAnimation.h"
#include "RcDataResources.h"

namespace {

// The cache does not keep images alive: the components showing an image own it together, so
// its frames go as soon as the last of them moves on to another file.
using TImageCache = std::vector<std::weak_ptr<TPreviewAnimation>>;

TImageCache* ImageCache = nullptr;

TImageCache& Cache() {
  if (ImageCache == nullptr)
    ImageCache = new TImageCache;
  std::erase_if(*ImageCache, [](const auto& Entry) { return Entry.expired(); });
  return *ImageCache;
}

std::shared_ptr<TPreviewAnimation> FindCached(const std::string& Key) {
  for (const auto& Entry : Cache())
    if (auto Animation = Entry.lock(); Animation && Animation->FileID == Key)
      return Animation;
  return nullptr;
}

QMetaProperty FindPropertyIgnoringCase(const QObject& Object, const QByteArray& Name) {
  const QMetaObject* Meta = Object.metaObject();
  for (int Index = 0; Index < Meta->propertyCount(); ++Index) {
    QMetaProperty Property = Meta->property(Index);
    if (qstricmp(Property.name(), Name.constData()) == 0)
      return Property;
  }
  return {};
}

// Resources are small and built in: they load at once, on the interface thread, and are kept
// whole.
void LoadFromResource(TPreviewAnimation& Animation, const QString& ResourcePath) {
  QFile Resource(ResourcePath);
  if (!Resource.open(QIODevice::ReadOnly))
    return;
  const QByteArray Bytes = Resource.readAll();
  TMemoryStream Stream;
  Stream.WriteBuffer(Bytes.constData(), Bytes.size());
  Stream.SetPosition(0);
  TMultiImage Image;
  std::lock_guard Lock(ImagingCoreMutex());
  Image.LoadMultiFromStream(&Stream);
  Animation.KeepImages(Image.DataArray());
}

} // namespace

TKivImageAnimation::TKivImageAnimation(QObject* AOwner)
    : QAbstractAnimation(AOwner), FFrameBudget(TPreviewAnimation::DefaultFrameBudget) {
  setLoopCount(-1);
  FLoader = new QThreadPool(this);
  FLoader->setMaxThreadCount(1);
}

// A load under way still reads into memory of its own; it is waited for, so that it never
// reports to a component that is gone.
TKivImageAnimation::~TKivImageAnimation() {
  FLoader->clear();
  FLoader->waitForDone();
  ImageRef = nullptr;
}

TPreviewAnimation* TKivImageAnimation::AttachedAnimation() const { return ImageRef.get(); }

const TAnimationInfo* TKivImageAnimation::AttachedInfo() const {
  return ImageRef && ImageRef->Info.FrameCount > 0 ? &ImageRef->Info : nullptr;
}

QString TKivImageAnimation::LoadError() const {
  return ImageRef ? QString::fromStdString(ImageRef->Error) : QString();
}

void TKivImageAnimation::WaitUntilLoaded() {
  FLoader->waitForDone();
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TKivImageAnimation::SetFileName(const QString& Value) {
  if (Value == FFileName)
    return;
  FFileName = Value;
  AttachImage();
}

void TKivImageAnimation::SetEnabled(bool Value) {
  FEnabled = Value;
  if (!Value)
    stop();
  else if (state() == QAbstractAnimation::Stopped && ResolvePropertyPath())
    start();
}

void TKivImageAnimation::SetDuration(double Value) { FDuration = Value; }

void TKivImageAnimation::SetLoop(bool Value) {
  FLoop = Value;
  setLoopCount(FLoop ? -1 : 1);
}

int TKivImageAnimation::duration() const {
  // A zero-length pass would make a looping animation spin; one millisecond is the least.
  return std::max(1, static_cast<int>(std::lround(FDuration * 1000)));
}

bool TKivImageAnimation::ResolvePropertyPath() {
  FInstance = nullptr;
  FPath.clear();
  const QList<QByteArray> Names = FPropertyName.toUtf8().split('.');
  QObject* Object = parent();
  for (qsizetype Index = 0; Object != nullptr && Index < Names.size(); ++Index) {
    QMetaProperty Property = FindPropertyIgnoringCase(*Object, Names[Index]);
    if (!Property.isValid())
      return false;
    if (Index == Names.size() - 1) {
      FInstance = Object;
      FPath = Property.name();
      return true;
    }
    Object = Property.read(Object).value<QObject*>();
  }
  return false;
}

void TKivImageAnimation::updateState(QAbstractAnimation::State NewState,
                                     QAbstractAnimation::State OldState) {
  if (NewState == QAbstractAnimation::Running && OldState == QAbstractAnimation::Stopped &&
      FInstance.isNull())
    ResolvePropertyPath();
  else if (NewState == QAbstractAnimation::Stopped)
    FInstance = nullptr;
}

void TKivImageAnimation::updateCurrentTime(int) {
  FNormalizedTime = std::clamp(static_cast<double>(currentLoopTime()) / duration(), 0.0, 1.0);
  ShowCurrentFrame();
  emit Process();
}

void TKivImageAnimation::AttachImage() {
  NowLoading = true;
  // The frames shown so far are released now, not when the new file has loaded.
  ImageRef.reset();
  FFrameEnds.clear();
  ++FLoadTicket;
  FLoading = false;
  const std::string Key = FFileName.toStdString();
  if (auto Cached = FindCached(Key)) {
    Attach(std::move(Cached));
    return;
  }
  if (QString Resource = FindRcDataResource(Key); !Resource.isEmpty()) {
    auto Animation = std::make_shared<TPreviewAnimation>(Key);
    try {
      LoadFromResource(*Animation, Resource);
    } catch (...) {
      // A resource that cannot be read shows nothing, like a file that cannot.
    }
    IsStream = true;
    Cache().push_back(Animation);
    Attach(std::move(Animation));
    return;
  }
  IsStream = false;
  FLoading = true;
  const unsigned Ticket = FLoadTicket;
  FLoader->start([this, Ticket, Key, Budget = FFrameBudget] {
    auto Animation = std::make_shared<TPreviewAnimation>(Key, Budget);
    Animation->LoadFile();
    QMetaObject::invokeMethod(
        this, [this, Ticket, Animation] { FinishLoading(Ticket, Animation); }, Qt::QueuedConnection);
  });
}

void TKivImageAnimation::FinishLoading(unsigned Ticket, std::shared_ptr<TPreviewAnimation> Animation) {
  if (Ticket != FLoadTicket)
    return; // another name was set meanwhile; this image goes with the last reference
  FLoading = false;
  // Another component may have loaded the same file meanwhile; both show one copy.
  if (auto Cached = FindCached(Animation->FileID))
    Animation = std::move(Cached);
  else
    Cache().push_back(Animation);
  Attach(std::move(Animation));
  emit Loaded();
}

void TKivImageAnimation::Attach(std::shared_ptr<TPreviewAnimation> Animation) {
  ImageRef = std::move(Animation);
  // A file's own delays set the length of a pass; images without them keep Duration.
  if (!ImageRef->Info.Delays.empty()) {
    FFrameEnds = FrameEndTimes(ImageRef->Info.Delays);
    SetDuration(double(FFrameEnds.back()) / 1000);
  }
  NowLoading = false;
  if (state() != QAbstractAnimation::Stopped)
    setCurrentTime(0);
}

void TKivImageAnimation::ShowCurrentFrame() {
  if (NowLoading || FInstance.isNull())
    return;
  QMetaProperty Property = FindPropertyIgnoringCase(*FInstance, FPath);
  if (!Property.isValid() || Property.metaType().id() != QMetaType::QImage)
    return;
  if (ImageRef == nullptr || ImageRef->FrameCount() == 0)
    return;
  const int Count = ImageRef->FrameCount();
  const int Index = FFrameEnds.size() == size_t(Count) ? FrameIndexAtTime(FFrameEnds, FNormalizedTime)
                                                       : FrameIndexAt(Count, static_cast<float>(FNormalizedTime));
  // A frame that cannot be had now leaves the previous picture in place. The bitmap is shared
  // with the kept frame, not copied.
  if (const QImage* Bitmap = ImageRef->Frame(Index))
    Property.write(FInstance, *Bitmap);
}

void InitKivImageAnimation() { Cache(); }

void FreeKivImageAnimation() {
  delete ImageCache;
  ImageCache = nullptr;
}

int ImageAnimationCacheCount() { return ImageCache == nullptr ? 0 : static_cast<int>(Cache().size()); }
