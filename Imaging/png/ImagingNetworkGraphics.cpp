/*
 * Implements loading and saving for the PNG handler on top of the shared imaging framework. Saving
 * makes each frame compatible with a saveable format. For an animated file it also pads the first
 * frame to the largest frame size, converts later frames to the first frame's format and maps
 * later indexed frames onto the first frame's palette before handing each frame to the saver.
 * Loading parses the chunk structure first and checks the pixels that all frames, and any composed
 * canvases, would hold against the limit. Only then does it decode the frames and, when asked,
 * compose them into full canvases.
 */
#include "png/ImagingNetworkGraphics.h"

#include <algorithm>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "ImagingStartup.h"
#include "PngAnimator.h"
#include "PngLoader.h"
#include "PngSaver.h"

using namespace ImagingNetworkGraphics;

namespace {

// Formats written without conversion while lossy compression is off; SetUpFormat also starts
// FSupportedFormats with this list.
const TImageFormats PngSaveFormats = {
    TImageFormat::Index8,       TImageFormat::Gray8,        TImageFormat::A8Gray8,
    TImageFormat::Gray16,       TImageFormat::A16Gray16,    TImageFormat::R8G8B8,
    TImageFormat::A8R8G8B8,     TImageFormat::R16G16B16,    TImageFormat::A16R16G16B16,
    TImageFormat::B16G16R16,    TImageFormat::A16B16G16R16, TImageFormat::Binary};
// The only formats accepted when LossyCompression is set: 8-bit gray or RGB, with or without
// alpha.
const TImageFormats LossySaveFormats = {TImageFormat::Gray8, TImageFormat::A8Gray8, TImageFormat::R8G8B8,
                                        TImageFormat::A8R8G8B8};

// Releases a save's temporary image unless it shares the caller's pixels.
struct TTemporaryImage {
  TImageData Image;
  // False while Image points at the caller's pixels, which this record must never release.
  bool Owned = false;
  TTemporaryImage() = default;
  TTemporaryImage(const TTemporaryImage&) = delete;
  TTemporaryImage& operator=(const TTemporaryImage&) = delete;
  // Exchanges both fields so ownership travels with the image; this is how a padded frame or frame
  // 0 changes hands without a copy.
  void Swap(TTemporaryImage& Other) {
    std::swap(Image, Other.Image);
    std::swap(Owned, Other.Owned);
  }
  ~TTemporaryImage() {
    if (Owned)
      ReleaseImageData(Image);
  }
  // Makes the image our own before it is changed in place.
  void MakeOwned() {
    if (Owned)
      return;
    TImageData Clone;
    // A failed clone raises before Image or Owned change, so the caller's pixels stay untouched
    // and unreleased.
    if (!CloneImageData(Image, Clone))
      RaiseImagingError("Could not copy %s for saving.", {DescribeImageData(Image)});
    Image = Clone;
    Owned = true;
  }
};

// An APNG has one PLTE, the first frame's. Later indexed frames with a palette of their own are
// mapped onto it entry by entry (exact when both hold the same colours in another order).
void RemapToPalette(TImageData& Image, const TColor32Rec* Palette) {
  const int32_t Entries = GetFormatInfo(TImageFormat::Index8)->PaletteEntries;
  // Identical palettes mean the indexes already read correctly, so the pixels are left alone.
  if (std::equal(Image.Palette, Image.Palette + Entries, Palette,
                 [](const TColor32Rec& A, const TColor32Rec& B) { return A.Color == B.Color; }))
    return;
  uint8_t Map[256];
  for (int32_t I = 0; I < Entries; ++I)
    Map[I] = uint8_t(FindNearestColor(Palette, Entries, Image.Palette[I]));
  auto* Pixels = static_cast<uint8_t*>(Image.Bits);
  for (int32_t I = 0; I < Image.Size; ++I)
    Pixels[I] = Map[Pixels[I]];
  // The palette is replaced only after every pixel is translated, so the new indexes are read
  // through the first frame's colours.
  std::copy(Palette, Palette + Entries, Image.Palette);
}

// A few bytes of chunk headers can announce thousands of frames: the pixels the load would
// hold together are checked against the limit before any frame is decoded, the frames as stored
// and, when they are composed, the canvases that replace them.
void CheckPixelsKept(const TNGFileLoader& Loader, bool Compose) {
  int64_t Stored = 0;
  for (const auto& Frame : Loader.Frames) {
    // JPEG frames are not decoded by this load, so they add no pixels.
    if (Frame->IsJpegFrame)
      continue;
    // Each frame is checked alone first, so a single oversized frame raises before any sum is
    // formed.
    CheckPixelCountLimit(Frame->FrameWidth, Frame->FrameHeight, "PNG frame");
    // The product is taken in 64 bits: 50000 x 50000 is 2.5e9, which would overflow 32 bits.
    Stored += int64_t(Frame->FrameWidth) * Frame->FrameHeight;
  }
  if (Stored > MaxPixelCount)
    RaisePixelLimitExceeded("PNG file of %d frames holding %.0n pixels together exceeds the pixel-count limit of "
                            "%.0n pixels",
                            {Loader.Frames.size(), double(Stored), double(MaxPixelCount)}, double(Stored));
  // Composed canvases are checked only when frames will actually be composed; otherwise the frames
  // are kept as stored.
  if (Compose && TAPNGAnimator::NeedsComposition(Loader.acTL, Loader.Frames))
    TAPNGAnimator::CheckComposedPixels(Loader.acTL, Loader.Frames);
}

} // namespace

void TNetworkGraphicsFileFormat::SetUpFormat() {
  FPreFilter = 5;
  FCompressLevel = 5;
  FLossyCompression = 0;
  FLossyAlpha = 0;
  FQuality = 90;
  FProgressive = 0;
  FZLibStategy = 1;
  FFeatures.Include(ffLoad);
  FFeatures.Include(ffSave);
  // QuerySupportedFormats later swaps this list for the lossy one whenever LossyCompression is
  // set.
  FSupportedFormats = PngSaveFormats;
}

TImageFormats TNetworkGraphicsFileFormat::QuerySupportedFormats() {
  return LossyCompression() ? LossySaveFormats : PngSaveFormats;
}

void TNetworkGraphicsFileFormat::ConvertToSaveable(TImageData& Image, const TImageFormatInfo& Info) {
  TImageFormat Target;
  if (LossyCompression()) {
    if (Info.HasGrayChannel)
      Target = Info.HasAlphaChannel ? TImageFormat::A8Gray8 : TImageFormat::Gray8;
    else
      Target = Info.HasAlphaChannel ? TImageFormat::A8R8G8B8 : TImageFormat::R8G8B8;
  } else if (Info.HasGrayChannel && Info.HasAlphaChannel)
    Target = Info.BytesPerPixel > 2 ? TImageFormat::A16Gray16 : TImageFormat::A8Gray8;
  else if (Info.HasGrayChannel)
    Target = TImageFormat::Gray16;
  else if (Info.IsFloatingPoint)
    Target = Info.HasAlphaChannel ? TImageFormat::A16B16G16R16 : TImageFormat::B16G16R16;
  else if (Info.HasAlphaChannel || Info.IsSpecial)
    Target = TImageFormat::A8R8G8B8;
  else
    Target = TImageFormat::R8G8B8;
  ConvertImageData(Image, Target);
}

// Values out of range return to their defaults rather than being clamped: a compression level of
// 12 becomes 5, and a quality of 0 becomes 90.
void TNetworkGraphicsFileFormat::CheckOptionsValidity() {
  if (FPreFilter < 0 || FPreFilter > 6)
    FPreFilter = 5;
  if (FCompressLevel < 0 || FCompressLevel > 9)
    FCompressLevel = 5;
  if (FQuality < 1 || FQuality > 100)
    FQuality = 90;
}

bool TNetworkGraphicsFileFormat::SaveImages(TIOHandle Handle, const TDynImageDataArray& Images, int32_t) {
  TNGFileSaver Saver(this);
  Saver.FileType = Images.size() < 2 ? ngPNG : ngAPNG;
  int32_t CanvasWidth = 0, CanvasHeight = 0;
  // The canvas takes the largest width and height in the saved range: frames of 100x50 and 80x120
  // give 100x120.
  for (int32_t I = FFirstIdx; I <= FLastIdx; ++I) {
    CanvasWidth = std::max(CanvasWidth, Images[I].Width);
    CanvasHeight = std::max(CanvasHeight, Images[I].Height);
  }
  Saver.SetFileOptions();

  TImageFormat FrameFormat = TImageFormat::Unknown;
  TTemporaryImage FirstFrame; // keeps frame 0's palette for the later indexed frames
  for (int32_t I = FFirstIdx; I <= FLastIdx; ++I) {
    TTemporaryImage Frame;
    // MakeCompatible sets Frame.Owned when it made a converted copy, which the destructor then
    // releases.
    const bool Compatible = MakeCompatible(Images[I], Frame.Image, Frame.Owned);
    if (!Compatible)
      return false;
    if (Saver.FileType == ngAPNG) {
      if (I == FFirstIdx) {
        FrameFormat = Frame.Image.Format;
        // Only the first frame is padded, its pixels placed at the top left of a canvas-sized
        // image.
        if (Frame.Image.Width < CanvasWidth || Frame.Image.Height < CanvasHeight) {
          TTemporaryImage Padded;
          // Owned follows CreateImageData's result, so a failed creation is never released.
          Padded.Owned = CreateImageData(CanvasWidth, CanvasHeight, FrameFormat, Padded.Image);
          CopyImageRect(Frame.Image, 0, 0, Frame.Image.Width, Frame.Image.Height, Padded.Image, 0, 0);
          // The copy moves pixels only; the colours of an indexed frame live in its palette.
          if (Frame.Image.Palette != nullptr && Padded.Image.Palette != nullptr)
            std::copy(Frame.Image.Palette, Frame.Image.Palette + GetFormatInfo(FrameFormat)->PaletteEntries,
                      Padded.Image.Palette);
          Frame.Swap(Padded);
        }
      } else if (Frame.Image.Format != FrameFormat) {
        // The copy is taken before converting, so the caller's image is never changed in place.
        Frame.MakeOwned();
        ConvertImageData(Frame.Image, FrameFormat);
      }
      // All later frames share the first frame's palette.
      if (I != FFirstIdx && FrameFormat == TImageFormat::Index8) {
        Frame.MakeOwned();
        RemapToPalette(Frame.Image, FirstFrame.Image.Palette);
      }
    }
    Saver.AddFrame(Frame.Image, false);
    // Frame 0 is kept only when it is indexed and more frames follow; the swap stops Frame's
    // destructor from releasing it here.
    if (I == FFirstIdx && FrameFormat == TImageFormat::Index8 && FFirstIdx < FLastIdx)
      FirstFrame.Swap(Frame);
  }
  Saver.SaveFile(Handle);
  return true;
}

void TPNGFileFormat::SetUpFormat() {
  TNetworkGraphicsFileFormat::SetUpFormat();
  FName = "Portable Network Graphics";
  FFeatures.Include(ffMultiImage);
  FLoadAnimated = OptionTrue;
  SetMasks("*.png");
  // TestFormat compares against this eight-byte signature.
  FSignature = PNGSignature;
  RegisterOptionVariable(PngPreFilterOption, &FPreFilter);
  RegisterOptionVariable(PngCompressLevelOption, &FCompressLevel);
  RegisterOptionVariable(PngLoadAnimatedOption, &FLoadAnimated);
  RegisterOptionVariable(PngZLibStrategyOption, &FZLibStategy);
}

// Reads the eight signature bytes, then seeks back by the count actually read, so the position is
// restored even after a short read.
bool TPNGFileFormat::TestFormat(TIOHandle Handle) {
  if (Handle == nullptr)
    return false;
  const TIOTable IO = CurrentIO();
  TChar8 Signature{};
  const int32_t Read = IO.Read(Handle, Signature.data(), int32_t(Signature.size()));
  IO.Seek(Handle, -Read, SeekFromCurrent);
  return Read == int32_t(Signature.size()) && Signature == FSignature;
}

std::unique_ptr<TAnimationFrameStream> TPNGFileFormat::OpenFrameStream(const TIOTable& IO, TIOHandle Handle,
                                                                       TCompositionRules Rules) {
  // Only the Browser composition rules turn on the stream's browser behaviour.
  return std::make_unique<TPngFrameStream>(IO, Handle, Rules == TCompositionRules::Browser);
}

bool TPNGFileFormat::LoadImages(TIOHandle Handle, TDynImageDataArray& Images, bool) {
  TNGFileLoader Loader(this);
  bool Result = false;
  try {
    // A file with no frames returns false and leaves Images untouched.
    if (Loader.LoadFile(Handle) && !Loader.Frames.empty()) {
      const bool Compose = Loader.FileType == ngAPNG && LoadAnimated();
      // Runs before Images is resized, so a file over the limit allocates nothing.
      CheckPixelsKept(Loader, Compose);
      Images.resize(Loader.Frames.size());
      for (size_t I = 0; I < Loader.Frames.size(); ++I) {
        const TFrameInfo& Frame = *Loader.Frames[I];
        if (!Frame.IsJpegFrame)
          Loader.LoadImageFromPNGFrame(Frame, Images[I]);
        // Frame settings are applied to JPEG frames too, though their image records stay empty.
        Loader.ApplyFrameSettings(Frame, Images[I]);
      }
      // Set before composing: when Animate throws, the handler below releases every image.
      Result = true;
      if (Compose)
        TAPNGAnimator::Animate(Images, Loader.acTL, Loader.Frames);
    }
  } catch (...) {
    // Metadata read so far is stored even when the load fails.
    Loader.LoadMetaData(*FMetadata);
    // Nothing decoded so far outlives a failed load.
    ReleaseImageDataArray(Images);
    throw;
  }
  Loader.LoadMetaData(*FMetadata);
  return Result;
}

void RegisterPngFileFormat() { RegisterFileFormat<TPNGFileFormat>(); }
