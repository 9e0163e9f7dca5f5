// Animated WebP output: the frames go to libwebp's encoder as they come, which keeps them
// compressed.
#include "AnimationWriter.h"
#include "webp/ImagingWebP.h"

namespace {

class TWebPOutput : public TAnimationWriter {
public:
  TWebPOutput(int32_t Width, int32_t Height, int32_t Plays) : FWriter(Width, Height, Plays) {}
  void AddFrame(const TImageData& Frame, int32_t DurationMs) override {
    FWriter.AddFrame(static_cast<const uint8_t*>(Frame.Bits), size_t(Frame.Width) * 4, DurationMs);
  }
  void Finish(TStream& Out) override { FWriter.Finish(Out); }

private:
  TWebPAnimationWriter FWriter;
};

} // namespace

std::unique_ptr<TAnimationWriter> MakeWebPAnimationWriter(int32_t Width, int32_t Height, int32_t Plays) {
  return std::make_unique<TWebPOutput>(Width, Height, Plays);
}
