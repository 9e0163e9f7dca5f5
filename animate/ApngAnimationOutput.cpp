// APNG output through the library's PNG writer: every frame a full canvas of RGBA pixels that
// replaces the one before, so the file shows exactly the frames given. One frame makes a still PNG.
#include <algorithm>

#include "AnimationWriter.h"
#include "FrameRebuild.h"
#include "ImagingFileFormats.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"

namespace {

// The writer stores a delay as milliseconds over 1000, the numerator in 16 bits.
constexpr int32_t MaxDelayMs = 65535;

class TApngOutput : public TAnimationWriter {
public:
  explicit TApngOutput(int32_t Plays) : FPlays(Plays) {}

  void AddFrame(const TImageData& Source, int32_t DurationMs) override {
    auto Frame = std::make_unique<TOwnedImage>();
    CloneImageData(Source, Frame->Data());
    FFrames.push_back(std::move(Frame));
    if (DurationMs > MaxDelayMs && FLongDelay < 0) FLongDelay = DurationMs;
    FDelays.push_back(std::min(DurationMs, MaxDelayMs));
  }

  void Finish(TStream& Out) override {
    TImageFileFormat* Png = FindFormatByExtension(".png");
    if (Png == nullptr) RaiseImagingError("The PNG writer is not available.", {});
    TDynImageDataArray Images;
    for (const auto& Frame : FFrames) Images.push_back(Frame->Data());
    TMetadata& Meta = *Png->Metadata();
    Meta.ClearMetaItemsForSaving();
    Meta.SetMetaItemForSaving("AnimationLoops", FPlays, 0);
    for (size_t I = 0; I < FDelays.size(); ++I) Meta.SetMetaItemForSaving("FrameDelay", FDelays[I], int32_t(I));
    bool Saved = false;
    try {
      Saved = Png->SaveToStream(&Out, Images);
    } catch (...) {
      Meta.ClearMetaItemsForSaving();
      throw;
    }
    Meta.ClearMetaItemsForSaving();
    if (!Saved) RaiseImagingError("The PNG writer could not write the animation.", {});
    if (FLongDelay >= 0)
      FWarnings.push_back(FormatText("APNG frames show at most %d ms as written here: %d ms became %d ms.",
                                     {MaxDelayMs, FLongDelay, MaxDelayMs}));
  }

private:
  int32_t FPlays;
  std::vector<std::unique_ptr<TOwnedImage>> FFrames;
  std::vector<int32_t> FDelays;
  int32_t FLongDelay = -1;
};

} // namespace

std::unique_ptr<TAnimationWriter> MakeApngAnimationWriter(int32_t, int32_t, int32_t Plays) {
  return std::make_unique<TApngOutput>(Plays);
}
