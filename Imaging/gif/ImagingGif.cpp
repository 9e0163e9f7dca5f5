// The GIF handler's set-up, format test and load: a loop over the frame stream (GifFrameStream),
// keeping raw or composed frames; saving lives in GifWriter.
#include "gif/ImagingGif.h"

#include <algorithm>
#include <cstring>

#include "ImagingErrors.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "GifBlockWalker.h"
#include "GifTypes.h"

namespace {
constexpr int32_t SignatureSize = 13; // header and logical screen descriptor
} // namespace

void TGIFFileFormat::SetUpFormat() {
  FName = "Graphics Interchange Format";
  FFeatures = {ffLoad, ffSave, ffMultiImage};
  FSupportedFormats = {TImageFormat::Index8};
  SetMasks("*.gif");
  RegisterOptionVariable(GifLoadAnimatedOption, &FLoadAnimated);
  RegisterOptionVariable(GifCompositionRulesOption, &FCompositionRules);
  RegisterOptionVariable(GifSaveTransparencyOption, &FSaveTransparency);
}

bool TGIFFileFormat::TestFormat(TIOHandle Handle) {
  if (Handle == nullptr) return false;
  const TIOTable IO = CurrentIO();
  uint8_t Header[SignatureSize] = {};
  const int32_t Got = IO.Read(Handle, Header, SignatureSize);
  IO.Seek(Handle, -std::max(Got, 0), SeekFromCurrent);
  return Got == SignatureSize && HasGifSignature(Header, Got);
}

std::unique_ptr<TAnimationFrameStream> TGIFFileFormat::OpenFrameStream(const TIOTable& IO, TIOHandle Handle,
                                                                       TCompositionRules Rules) {
  return std::make_unique<TGifFrameStream>(IO, Handle, Rules);
}

namespace {

// The frames one load keeps share the pixel-count limit: a frame costs a few bytes of file
// however large it is (a frame of size 0 takes the logical screen, and an early end code leaves
// its pixels 0), so a tiny file of many full-screen frames could otherwise claim gigabytes. Raw
// frames count at their own size, and a dropped frame still has to fit when it is read.
void CheckRawFramesAsRead(TGifFrameStream& Stream, int64_t& KeptPixels) {
  Stream.SetFrameCheck([&KeptPixels](int32_t Index, const TFrameInfo& Info) {
    const int64_t Total = KeptPixels + int64_t(Info.Width) * Info.Height;
    if (Total > MaxPixelCount)
      RaisePixelLimitExceeded("GIF animation of %d frames with %.0n pixels in total exceeds the pixel-count limit "
                              "of %.0n pixels",
                              {Index + 1, double(Total), double(MaxPixelCount)}, double(Total));
  });
}

// Composed frames are each a whole canvas. Only when the frames found could go past the limit is
// it worth knowing exactly which frames a load keeps: then they are decoded once without being
// kept (raw frames checked as they are read), and the composed frames counted.
void CheckComposedFrames(const TIOTable& IO, TIOHandle Handle, const TGifFrameStream& Found) {
  const int64_t Canvas = int64_t(Found.Width()) * Found.Height();
  if (Found.DecodedPixels() <= MaxPixelCount && Canvas * Found.FrameCount() <= MaxPixelCount) return;
  const int32_t Start = IO.Tell(Handle);
  TGifFrameStream Stream(IO, Handle, TGifRules::Library);
  int64_t KeptPixels = 0;
  CheckRawFramesAsRead(Stream, KeptPixels);
  TImageData Frame{};
  TFrameInfo Info;
  int32_t Kept = 0;
  try {
    for (; Stream.NextRawFrame(Frame, Info); ++Kept) KeptPixels += int64_t(Info.Width) * Info.Height;
  } catch (...) {
    ReleaseImageData(Frame);
    throw;
  }
  ReleaseImageData(Frame);
  IO.Seek(Handle, Start, SeekFromStart);
  CheckPixelCountLimit(Found.Width(), Found.Height(), "GIF composition");
  if (Canvas * Kept > MaxPixelCount)
    RaisePixelLimitExceeded("GIF animation of %d frames of %d x %d pixels exceeds the pixel-count limit of %.0n "
                            "pixels",
                            {Kept, Found.Width(), Found.Height(), double(MaxPixelCount)}, double(Canvas * Kept));
}

} // namespace

bool TGIFFileFormat::LoadImages(TIOHandle Handle, TDynImageDataArray& Images, bool) {
  Images.clear();
  const TIOTable IO = CurrentIO();
  const bool Composed = LoadAnimated();
  const int32_t Start = IO.Tell(Handle);
  // Raw frames are the file's own, whatever rules composition would follow.
  TGifFrameStream Stream(IO, Handle, Composed ? CompositionRules() : TGifRules::Library);
  int64_t KeptRawPixels = 0;
  if (Composed) {
    IO.Seek(Handle, Start, SeekFromStart);
    CheckComposedFrames(IO, Handle, Stream);
  } else {
    CheckRawFramesAsRead(Stream, KeptRawPixels);
  }
  TFrameInfo Info;
  TImageData Raw{};
  const TImageData* Canvas = nullptr;
  while (Composed ? Stream.NextFrame(Canvas) : Stream.NextRawFrame(Raw, Info)) {
    Images.emplace_back();
    if (Composed) {
      if (!CloneImageData(*Canvas, Images.back())) RaiseImagingError("Could not keep GIF frame %d.", {Images.size()});
    } else {
      Images.back() = Raw;
      Raw = TImageData{};
      KeptRawPixels += int64_t(Info.Width) * Info.Height;
    }
  }
  for (int32_t I = 0; I <= Stream.FrameCount(); ++I)
    if (Stream.FrameDelay(I) >= 0) FMetadata->SetMetaItem("FrameDelay", Stream.FrameDelay(I), I);
  uint16_t Repeats = 0;
  if (Stream.StoredRepeats(Repeats)) FMetadata->SetMetaItem("AnimationLoops", LibraryLoopPlays(Repeats), 0);
  return true;
}

void RegisterGifFileFormat() { RegisterFileFormat<TGIFFileFormat>(); }
