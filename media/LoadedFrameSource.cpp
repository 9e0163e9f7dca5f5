#include "LoadedFrameSource.h"

#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"

namespace {

int32_t MetaInt(const TMetadataValue& Value) { return int32_t(MetaValueAsInt(Value)); }

} // namespace

TLoadedFrameSource::TLoadedFrameSource(const std::string& FileName) {
  const std::string Ext = DetectFileFormat(FileName);
  TImageFileFormat* Format = Ext.empty() ? nullptr : FindFormatByExtension(Ext);
  if (!Format) RaiseImagingError("\"%s\" is not an animation or image this program can read.", {FileName});
  if (!LoadImageDataArrayFromFile(FileName, FFrames) || FFrames.empty()) {
    ReleaseImageDataArray(FFrames);
    RaiseImagingError("\"%s\" holds no image.", {FileName});
  }
  FInfo.FormatName = Format->Name();
  FInfo.FormatExt = Ext.size() > 1 && Ext[0] == '.' ? Ext.substr(1) : Ext;
  FInfo.FrameCount = int32_t(FFrames.size());
  FInfo.Width = FFrames[0].Width;
  FInfo.Height = FFrames[0].Height;
  for (const TImageData& Frame : FFrames)
    if (Frame.Width != FInfo.Width || Frame.Height != FInfo.Height)
      RaiseImagingError("The frames of \"%s\" differ in size (%d x %d and %d x %d).",
                        {FileName, FInfo.Width, FInfo.Height, Frame.Width, Frame.Height});

  const TMetadata* Meta = Format->Metadata();
  if (Meta) {
    // An APNG whose default image is not part of the animation stores the delays by position in
    // the file, so composed frame i has its delay under i + 1; the extra item gives that away.
    // Only there: a GIF whose last frame was dropped as broken leaves such an item behind too.
    const int32_t Shift = FInfo.FormatExt == "png" && Meta->HasMetaItem("FrameDelay", FInfo.FrameCount) ? 1 : 0;
    for (int32_t I = 0; I < FInfo.FrameCount; ++I)
      FInfo.Delays.push_back(Meta->HasMetaItem("FrameDelay", I + Shift)
                                 ? MetaInt(Meta->GetMetaByIdMulti("FrameDelay", I + Shift))
                                 : -1);
    if (Meta->HasMetaItem("AnimationLoops", 0)) FInfo.LoopCount = MetaInt(Meta->GetMetaById("AnimationLoops"));
  }
}

TLoadedFrameSource::~TLoadedFrameSource() { ReleaseImageDataArray(FFrames); }

bool TLoadedFrameSource::NextFrame(const TImageData*& Frame) {
  if (FFramesRead >= int32_t(FFrames.size())) return false;
  // Frames already handed out are not needed again.
  if (FFramesRead > 0) ReleaseImageData(FFrames[size_t(FFramesRead) - 1]);
  TImageData& Current = FFrames[size_t(FFramesRead)];
  if (Current.Format != TImageFormat::A8R8G8B8 && !ConvertImageData(Current, TImageFormat::A8R8G8B8))
    RaiseImagingError("Frame %d cannot be converted to 32-bit colour.", {FFramesRead});
  Frame = &Current;
  ++FFramesRead;
  return true;
}
