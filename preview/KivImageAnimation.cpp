#include "KivImageAnimation.h"

#include <QFile>
#include <QImage>
#include <QMetaProperty>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "ImagingClasses.h"
#include "ImagingFmx.h"
#include "ImagingStreams.h"
#include "RcDataResources.h"

namespace {

using TImageCache = std::vector<std::unique_ptr<TMultiImage>>;

// Entries are only ever appended, so a cached image keeps its address for the whole run and
// components can hold plain pointers to it.
TImageCache* ImageCache = nullptr;

TImageCache& Cache() {
  if (ImageCache == nullptr)
    ImageCache = new TImageCache;
  return *ImageCache;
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

bool IsRegularFile(const std::string& Path) {
  std::error_code Error;
  return std::filesystem::is_regular_file(Path, Error);
}

void LoadFromResource(TMultiImage& Image, const QString& ResourcePath) {
  QFile Resource(ResourcePath);
  if (!Resource.open(QIODevice::ReadOnly))
    return;
  const QByteArray Bytes = Resource.readAll();
  TMemoryStream Stream;
  Stream.WriteBuffer(Bytes.constData(), Bytes.size());
  Stream.SetPosition(0);
  Image.LoadMultiFromStream(&Stream);
}

} // namespace

int FrameIndexAt(int FrameCount, float NormalizedTime) {
  if (FrameCount <= 1 || !(NormalizedTime > 0.0f)) // also a NaN time
    return 0;
  const float Value = static_cast<float>(FrameCount) * NormalizedTime;
  // Clamped while still a float, so that no time converts to an out-of-range integer.
  return static_cast<int>(std::min(std::trunc(Value), static_cast<float>(FrameCount - 1)));
}

TKivImageAnimation::TKivImageAnimation(QObject* AOwner) : QAbstractAnimation(AOwner) {
  setLoopCount(-1);
}

TKivImageAnimation::~TKivImageAnimation() { ImageRef = nullptr; }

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
  const std::string Key = FFileName.toStdString();
  auto Found = std::find_if(Cache().begin(), Cache().end(),
                            [&Key](const auto& Entry) { return Entry->FileID == Key; });
  if (Found != Cache().end()) {
    ImageRef = Found->get();
    NowLoading = false;
    return;
  }
  // The entry is cached before loading, so a name that fails to load stays empty for the
  // rest of the run instead of being retried on every choice.
  try {
    auto Image = std::make_unique<TMultiImage>();
    Image->FileID = Key;
    Cache().push_back(std::move(Image));
    ImageRef = Cache().back().get();
    if (QString Resource = FindRcDataResource(Key); !Resource.isEmpty()) {
      LoadFromResource(*ImageRef, Resource);
      IsStream = true;
    } else {
      if (IsRegularFile(Key))
        ImageRef->LoadMultiFromFile(Key);
      IsStream = false;
    }
  } catch (...) {
    // The preview shows nothing for an image it cannot load; the window reports nothing.
  }
  NowLoading = false;
}

void TKivImageAnimation::ShowCurrentFrame() {
  if (NowLoading || FInstance.isNull())
    return;
  QMetaProperty Property = FindPropertyIgnoringCase(*FInstance, FPath);
  if (!Property.isValid() || Property.metaType().id() != QMetaType::QImage)
    return;
  if (ImageRef == nullptr || ImageRef->DataArray().empty())
    return;
  const TDynImageDataArray& Frames = ImageRef->DataArray();
  const int Index = FrameIndexAt(static_cast<int>(Frames.size()), static_cast<float>(FNormalizedTime));
  QImage Bitmap = Property.read(FInstance).value<QImage>();
  try {
    ImageDataToDisplayBitmap(Frames[static_cast<size_t>(Index)], Bitmap);
  } catch (...) {
    return; // a frame that cannot be shown leaves the previous picture in place
  }
  Property.write(FInstance, Bitmap);
}

void InitKivImageAnimation() { Cache(); }

void FreeKivImageAnimation() {
  delete ImageCache;
  ImageCache = nullptr;
}

int ImageAnimationCacheCount() { return ImageCache == nullptr ? 0 : static_cast<int>(ImageCache->size()); }
