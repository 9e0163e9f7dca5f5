/*
 * Reads every composed frame of a file into a multi-image, together with its delays and loop
 * count, while holding the imaging core's lock.
 */
#include "PreviewLoader.h"

#include <exception>

#include "ImagingCoreLock.h"

std::shared_ptr<TPreviewAnimation> LoadPreviewAnimation(const std::string& FileName) {
  auto Animation = std::make_shared<TPreviewAnimation>();
  Animation->Image.FileID = FileName;
  std::lock_guard<std::mutex> Lock(ImagingCoreMutex());
  try {
    std::unique_ptr<TFrameSource> Source = OpenFrameSource(FileName);
    const TImageData* Frame = nullptr;
    while (Source->NextFrame(Frame))
      Animation->Image.AddImage(*Frame);
    Animation->Info = Source->Info();
    // Frames the decoder dropped have no place in the timing either.
    Animation->Info.Delays.resize(size_t(Animation->Image.ImageCount()), -1);
    Animation->Info.FrameCount = Animation->Image.ImageCount();
  } catch (const std::exception& Error) {
    // After a failure the frames read so far are dropped, so a result with an Error holds no
    // frames.
    Animation->Image.ClearAll();
    Animation->Error = Error.what();
  }
  return Animation;
}
