// The GIF handler's set-up, format test and load entry; the phases live in GifReader,
// GifComposition and GifWriter.
#include "gif/ImagingGif.h"

#include <algorithm>
#include <cstring>

#include "gif/GifComposition.h"
#include "gif/GifReader.h"

namespace {
constexpr int32_t SignatureSize = 13; // header and logical screen descriptor
} // namespace

void TGIFFileFormat::SetUpFormat() {
  FName = "Graphics Interchange Format";
  FFeatures = {ffLoad, ffSave, ffMultiImage};
  FSupportedFormats = {TImageFormat::Index8};
  SetMasks("*.gif");
  RegisterOptionVariable(GifLoadAnimatedOption, &FLoadAnimated);
}

bool TGIFFileFormat::TestFormat(TIOHandle Handle) {
  if (Handle == nullptr) return false;
  const TIOTable IO = CurrentIO();
  uint8_t Header[SignatureSize] = {};
  const int32_t Got = IO.Read(Handle, Header, SignatureSize);
  IO.Seek(Handle, -std::max(Got, 0), SeekFromCurrent);
  return Got == SignatureSize && HasGifSignature(Header, Got);
}

bool TGIFFileFormat::LoadImages(TIOHandle Handle, TDynImageDataArray& Images, bool) {
  TGifReader Reader(Handle, Images, *FMetadata);
  Reader.ReadFile();
  if (LoadAnimated())
    BuildAnimationFrames(Images, Reader.FrameInfos(), Reader.CompositionWidth(),
                         Reader.CompositionHeight());
  return true;
}

void RegisterGifFileFormat() { RegisterFileFormat<TGIFFileFormat>(); }
