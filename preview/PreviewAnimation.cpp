/*
 * Decodes the frames of one animation under the imaging core's lock and keeps their display
 * bitmaps in a frame cache limited by a byte budget. LoadFile reads every frame once to fix the
 * count and the timing. After that, Frame returns a kept bitmap or composes it again through
 * DecodeUpTo, which reads on from the open source or reopens it at the first frame.
 */
#include "PreviewAnimation.h"

#include <exception>
#include <limits>
#include <mutex>

#include "FileContent.h"
#include "ImagingCoreLock.h"
#include "ImagingFmx.h"
#include "MappedBitmap.h"

TPreviewAnimation::TPreviewAnimation(std::string FileName, int64_t FrameBudget)
    : FileID(std::move(FileName)), FKept(FrameBudget) {}

TPreviewAnimation::~TPreviewAnimation() = default;

void TPreviewAnimation::LoadFile() {
  // The lock also covers the catch block, so a failed read has reset all its state before another
  // thread can decode.
  std::lock_guard Lock(ImagingCoreMutex());
  try {
    FSequence = IsFrameSequenceName(FileID);
    if (!FSequence)
      FContent = std::make_shared<TFileContent>(FileID);
    FSource = Reopen();
    const TImageData* Frame = nullptr;
    while (FSource->NextFrame(Frame))
      Keep(FSource->FramesRead() - 1, *Frame);
    FFrameCount = FSource->FramesRead();
    Info = FSource->Info();
    // Frames the decoder dropped have no place in the timing either.
    Info.Delays.resize(size_t(FFrameCount), -1);
    Info.FrameCount = FFrameCount;
    // Frames composed by the load itself are not counted, so the counter measures only what
    // playing costs.
    FFramesDecoded = 0;
  } catch (const std::exception& E) {
    FSource.reset();
    FContent.reset();
    FSequence = false;
    // A new cache with the same budget drops every frame kept before the failure.
    FKept = TPreviewFrameCache(FKept.Budget());
    FFrameCount = 0;
    Error = E.what();
  }
}

void TPreviewAnimation::KeepImages(const TDynImageDataArray& Images) {
  // With an unlimited budget, Put never lets a frame go here.
  FKept = TPreviewFrameCache(std::numeric_limits<int64_t>::max());
  for (const TImageData& Image : Images)
    Keep(FFrameCount++, Image);
  FFramesDecoded = 0;
}

const QImage* TPreviewAnimation::Frame(int32_t Index) {
  if (Index < 0 || Index >= FFrameCount)
    return nullptr;
  if (const QImage* Held = FKept.Find(Index))
    return Held;
  // Without stored bytes or a sequence there is nothing to decode from. If this thread already
  // holds the core, the lock is not taken a second time.
  if ((FContent == nullptr && !FSequence) || ImagingCoreMutex().HeldByThisThread())
    return nullptr;
  std::lock_guard Lock(ImagingCoreMutex());
  try {
    return DecodeUpTo(Index);
  } catch (const std::exception&) {
    FSource.reset(); // begun again at the next frame asked for
    return nullptr;
  }
}

const QImage* TPreviewAnimation::DecodeUpTo(int32_t Index) {
  // Example: ten frames have been read and frame 4 is no longer kept. FramesRead() is 10, which is
  // more than 4, so composition starts again at frame 0 and runs up to frame 4.
  if (FSource == nullptr || FSource->FramesRead() > Index)
    FSource = Reopen();
  const TImageData* Frame = nullptr;
  while (FSource->FramesRead() <= Index) {
    if (!FSource->NextFrame(Frame))
      return nullptr; // the same bytes gave more frames before; not expected
    Keep(FSource->FramesRead() - 1, *Frame);
  }
  return FKept.Find(Index);
}

std::unique_ptr<TFrameSource> TPreviewAnimation::Reopen() const {
  return FSequence ? OpenFrameSource(FileID) : OpenFrameSource(FContent, FileID);
}

void TPreviewAnimation::Keep(int32_t Index, const TImageData& Frame) {
  QImage Bitmap = NewMappedBitmap(Frame.Width, Frame.Height);
  ImageDataToDisplayBitmap(Frame, Bitmap);
  ++FFramesDecoded;
  FKept.Put(Index, std::move(Bitmap));
}
