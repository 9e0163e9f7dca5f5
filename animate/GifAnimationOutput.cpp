// GIF output through the library's GIF writer. Each frame becomes an 8-bit frame with its own
// palette: its exact colours when they fit (at most 256, counting fully transparent pixels as one
// transparent colour, and no partly transparent pixel), else the library's median-cut reduction
// to 255 colours beside the transparent one, after partly transparent pixels were made opaque or
// transparent at half alpha. Frames are written with their transparent colour and cleared after
// showing, so the GIF composes back to the frames given.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "AnimationWriter.h"
#include "FrameRebuild.h"
#include "ImagingColorReduction.h"
#include "ImagingFileFormats.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "gif/ImagingGif.h"

namespace {

// GIF counts delays in hundredths of a second, in 16 bits.
constexpr int32_t MaxDelayMs = 65535 * 10;
constexpr int32_t MaxSide = 65535;
constexpr uint32_t TransparentBlack = 0;

// Pixels of alpha 0 all become transparent black: what lies under them is never shown.
bool IsOpaqueOrClear(uint32_t Pixel) { return (Pixel >> 24) == 0 || (Pixel >> 24) == 255; }

// Index8 of Pixels with the given colours when at most 256 of them; false otherwise.
bool IndexExactly(const std::vector<uint32_t>& Pixels, TImageData& Frame) {
  std::unordered_map<uint32_t, uint8_t> Entries;
  uint8_t* Out = static_cast<uint8_t*>(Frame.Bits);
  for (size_t I = 0; I < Pixels.size(); ++I) {
    const auto Found = Entries.find(Pixels[I]);
    if (Found != Entries.end()) {
      Out[I] = Found->second;
      continue;
    }
    if (Entries.size() == 256) return false;
    const uint8_t Entry = uint8_t(Entries.size());
    Entries.emplace(Pixels[I], Entry);
    Frame.Palette[Entry].Color = Pixels[I];
    Out[I] = Entry;
  }
  return true;
}

// The library's reduction of the opaque pixels to 255 colours; entry 255 is transparent.
void IndexReduced(std::vector<uint32_t>& Pixels, TImageData& Frame) {
  const auto Opaque = std::find_if(Pixels.begin(), Pixels.end(), [](uint32_t P) { return P != TransparentBlack; });
  const uint32_t Stand = Opaque == Pixels.end() ? TransparentBlack : *Opaque;
  std::vector<bool> Clear(Pixels.size());
  // Transparent pixels take an opaque colour while counting, so no entry is spent on them.
  for (size_t I = 0; I < Pixels.size(); ++I)
    if (Pixels[I] == TransparentBlack) {
      Clear[I] = true;
      Pixels[I] = Stand;
    }
  MedianCutReduce(int64_t(Pixels.size()), Pixels.data(), Frame.Bits, GetFormatInfo(TImageFormat::A8R8G8B8),
                  GetFormatInfo(TImageFormat::Index8), 255, uint8_t(ReductionMask), Frame.Palette, AllReduceSteps);
  uint8_t* Out = static_cast<uint8_t*>(Frame.Bits);
  for (int32_t C = 0; C < 255; ++C) Frame.Palette[C].A = 255;
  Frame.Palette[255].Color = TransparentBlack;
  for (size_t I = 0; I < Pixels.size(); ++I)
    if (Clear[I]) Out[I] = 255;
}

class TGifOutput : public TAnimationWriter {
public:
  TGifOutput(int32_t Width, int32_t Height, int32_t Plays) : FWidth(Width), FHeight(Height), FPlays(Plays) {
    if (Width > MaxSide || Height > MaxSide)
      RaiseImagingError("A GIF of %d x %d pixels cannot be written: GIF stores up to %d pixels a side.",
                        {Width, Height, MaxSide});
  }

  void AddFrame(const TImageData& Source, int32_t DurationMs) override {
    std::vector<uint32_t> Pixels(size_t(Source.Width) * size_t(Source.Height));
    std::memcpy(Pixels.data(), Source.Bits, Pixels.size() * 4);
    bool PartlyClear = false;
    for (uint32_t& P : Pixels) {
      PartlyClear = PartlyClear || !IsOpaqueOrClear(P);
      if ((P >> 24) == 0) P = TransparentBlack;
    }
    auto Frame = std::make_unique<TOwnedImage>();
    CreateImageData(Source.Width, Source.Height, TImageFormat::Index8, Frame->Data());
    if (PartlyClear) {
      ++FPartlyClearFrames;
      for (uint32_t& P : Pixels) P = (P >> 24) < 128 ? TransparentBlack : (P | 0xFF000000u);
    }
    if (!IndexExactly(Pixels, Frame->Data())) {
      ++FReducedFrames;
      IndexReduced(Pixels, Frame->Data());
    }
    const int32_t Stored = std::min((DurationMs + 5) / 10 * 10, MaxDelayMs);
    if (Stored != DurationMs && FChangedDelay < 0) FChangedDelay = DurationMs, FStoredDelay = Stored;
    FDelays.push_back(Stored);
    FFrames.push_back(std::move(Frame));
  }

  void Finish(TStream& Out) override {
    auto* Gif = dynamic_cast<TGIFFileFormat*>(FindFormatByExtension(".gif"));
    if (Gif == nullptr) RaiseImagingError("The GIF writer is not available.", {});
    TDynImageDataArray Images;
    for (const auto& Frame : FFrames) Images.push_back(Frame->Data());
    TMetadata& Meta = *Gif->Metadata();
    Meta.ClearMetaItemsForSaving();
    // The writer stores the plays after the first; without a looping extension a GIF plays once.
    if (FPlays != 1) Meta.SetMetaItemForSaving("AnimationLoops", FPlays, 0);
    for (size_t I = 0; I < FDelays.size(); ++I) Meta.SetMetaItemForSaving("FrameDelay", FDelays[I], int32_t(I));
    const bool Transparency = Gif->SaveTransparency();
    Gif->SetSaveTransparency(true);
    bool Saved = false;
    try {
      Saved = Gif->SaveToStream(&Out, Images);
    } catch (...) {
      Gif->SetSaveTransparency(Transparency);
      Meta.ClearMetaItemsForSaving();
      throw;
    }
    Gif->SetSaveTransparency(Transparency);
    Meta.ClearMetaItemsForSaving();
    if (!Saved) RaiseImagingError("The GIF writer could not write the animation.", {});
    Warn();
  }

private:
  void Warn() {
    const int32_t Count = int32_t(FFrames.size());
    if (FReducedFrames > 0)
      FWarnings.push_back(FormatText("%d of %d frames have more than 256 colours, more than a GIF frame holds: "
                                     "they were reduced to 255 colours and transparency with the library's colour "
                                     "reduction (write .png or .webp to keep every colour).",
                                     {FReducedFrames, Count}));
    if (FPartlyClearFrames > 0)
      FWarnings.push_back(FormatText("%d of %d frames have partly transparent pixels, which GIF cannot show: they "
                                     "became opaque or transparent at half alpha (write .png or .webp to keep them).",
                                     {FPartlyClearFrames, Count}));
    if (FChangedDelay >= 0)
      FWarnings.push_back(FormatText("GIF stores delays in hundredths of a second: %d ms became %d ms (and so did "
                                     "other delays that were not whole hundredths).",
                                     {FChangedDelay, FStoredDelay}));
  }

  int32_t FWidth, FHeight, FPlays;
  std::vector<std::unique_ptr<TOwnedImage>> FFrames;
  std::vector<int32_t> FDelays;
  int32_t FReducedFrames = 0, FPartlyClearFrames = 0;
  int32_t FChangedDelay = -1, FStoredDelay = 0;
};

} // namespace

std::unique_ptr<TAnimationWriter> MakeGifAnimationWriter(int32_t Width, int32_t Height, int32_t Plays) {
  return std::make_unique<TGifOutput>(Width, Height, Plays);
}
