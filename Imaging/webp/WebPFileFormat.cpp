// The WebP handler: content test, frame stream and whole-file load.
#include <algorithm>
#include <cstring>

#include "ImagingOperations.h"
#include "webp/ImagingWebP.h"

void TWebPFileFormat::SetUpFormat() {
  FName = "WebP image format";
  FFeatures = {ffLoad, ffMultiImage};
  FSupportedFormats = {TImageFormat::A8R8G8B8};
  SetMasks("*.webp");
}

bool TWebPFileFormat::TestFormat(TIOHandle Handle) {
  if (Handle == nullptr) return false;
  const TIOTable IO = CurrentIO();
  uint8_t Header[12] = {};
  const int32_t Got = IO.Read(Handle, Header, int32_t(sizeof(Header)));
  // Seeking back by the count actually read leaves the handle where it was, so the load that
  // follows starts at the header; a short read fails the test.
  IO.Seek(Handle, -std::max(Got, 0), SeekFromCurrent);
  return Got == int32_t(sizeof(Header)) && std::memcmp(Header, "RIFF", 4) == 0 &&
         std::memcmp(Header + 8, "WEBP", 4) == 0;
}

std::unique_ptr<TAnimationFrameStream> TWebPFileFormat::OpenFrameStream(const TIOTable& IO, TIOHandle Handle,
                                                                        TCompositionRules) {
  // The composition rules go unused: libwebp's animation decoder composes each frame itself.
  return std::make_unique<TWebPFrameStream>(IO, Handle);
}

bool TWebPFileFormat::LoadImages(TIOHandle Handle, TDynImageDataArray& Images, bool OnlyFirstLevel) {
  TWebPFrameStream Stream(CurrentIO(), Handle);
  const TImageData* Frame = nullptr;
  // With OnlyFirstLevel the loop stops after the first frame. Each frame is cloned because the
  // stream hands back its one canvas, which the next call overwrites.
  while ((!OnlyFirstLevel || Images.empty()) && Stream.NextFrame(Frame)) {
    Images.emplace_back();
    if (!CloneImageData(*Frame, Images.back())) return false;
  }
  // False when no frame arrived; a failed clone returns false at once and keeps the frames cloned
  // before it.
  return !Images.empty();
}

void RegisterWebPFileFormat() { RegisterFileFormat<TWebPFileFormat>(); }
