// Animated lossless WebP writing (TWebPAnimationWriter) on libwebp's WebPAnimEncoder, which picks
// for each frame the rectangle that changed and whether it blends or replaces.
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <limits>

#include "ImagingErrors.h"
#include "ImagingStreams.h"
#include "webp/ImagingWebP.h"

namespace {

// The lossless preset of every frame. On the sheets' measurements (see WebPRowWriter.cpp) presets
// 5 and 6 came within 0.1 % of each other in bytes, 5 the faster; an animation encodes each of
// its frames (several ways, to choose the smallest), so the faster one.
constexpr int LosslessPreset = 5;

} // namespace

struct TWebPAnimationWriter::TState {
  WebPAnimEncoder* Encoder = nullptr;
  WebPPicture Picture{};
  WebPConfig Config{};
  int64_t Timestamp = 0;
  int32_t Frames = 0;

  ~TState() {
    WebPPictureFree(&Picture);
    if (Encoder) WebPAnimEncoderDelete(Encoder);
  }

  std::string EncoderError() const {
    const char* Text = WebPAnimEncoderGetError(Encoder);
    return Text && *Text ? std::string(Text) : std::string("unknown error");
  }
};

TWebPAnimationWriter::TWebPAnimationWriter(int32_t Width, int32_t Height, int32_t Plays)
    : F(std::make_unique<TState>()) {
  if (Width <= 0 || Height <= 0 || Width > TWebPRowWriter::MaxSide || Height > TWebPRowWriter::MaxSide)
    RaiseImagingError("A WebP animation of %d x %d pixels cannot be written: WebP stores 1 to %d pixels a side.",
                      {Width, Height, TWebPRowWriter::MaxSide});
  WebPAnimEncoderOptions Options;
  if (!WebPAnimEncoderOptionsInit(&Options) || !WebPConfigInit(&F->Config) || !WebPPictureInit(&F->Picture) ||
      !WebPConfigLosslessPreset(&F->Config, LosslessPreset))
    RaiseImagingError("libwebp's encoder is of another version.", {});
  // Lossless frames only: a mixed encoder may choose lossy ones.
  Options.allow_mixed = 0;
  Options.anim_params.loop_count = Plays;
  Options.anim_params.bgcolor = 0; // a hint viewers ignore; transparent, as they show it
  F->Config.exact = 1;
  F->Encoder = WebPAnimEncoderNew(Width, Height, &Options);
  if (F->Encoder == nullptr) RaiseImagingError("Cannot hold a WebP animation of %d x %d pixels in memory.", {Width, Height});
  F->Picture.use_argb = 1;
  F->Picture.width = Width;
  F->Picture.height = Height;
  if (!WebPPictureAlloc(&F->Picture))
    RaiseImagingError("Cannot hold a WebP frame of %d x %d pixels in memory.", {Width, Height});
}

TWebPAnimationWriter::~TWebPAnimationWriter() = default;

void TWebPAnimationWriter::AddFrame(const uint8_t* Bgra, size_t Stride, int32_t DurationMs) {
  if (DurationMs < 0) RaiseImagingError("A WebP frame cannot show for %d ms.", {DurationMs});
  if (F->Timestamp + DurationMs > std::numeric_limits<int>::max())
    RaiseImagingError("The animation is longer than a WebP animation can be (%d ms).", {std::numeric_limits<int>::max()});
  for (int32_t Y = 0; Y < F->Picture.height; ++Y)
    std::memcpy(F->Picture.argb + size_t(Y) * size_t(F->Picture.argb_stride), Bgra + size_t(Y) * Stride,
                size_t(F->Picture.width) * 4);
  if (!WebPAnimEncoderAdd(F->Encoder, &F->Picture, int(F->Timestamp), &F->Config))
    RaiseImagingError("libwebp could not encode frame %d: %s.", {F->Frames, F->EncoderError()});
  F->Timestamp += DurationMs;
  ++F->Frames;
}

void TWebPAnimationWriter::Finish(TStream& Out) {
  if (F->Frames == 0) RaiseImagingError("A WebP animation needs at least one frame.", {});
  // The end's timestamp gives the last frame its duration.
  if (!WebPAnimEncoderAdd(F->Encoder, nullptr, int(F->Timestamp), nullptr))
    RaiseImagingError("libwebp could not end the animation: %s.", {F->EncoderError()});
  WebPData File;
  WebPDataInit(&File);
  if (!WebPAnimEncoderAssemble(F->Encoder, &File))
    RaiseImagingError("libwebp could not assemble the animation: %s.", {F->EncoderError()});
  try {
    Out.WriteBuffer(File.bytes, int64_t(File.size));
  } catch (...) {
    WebPDataClear(&File);
    throw;
  }
  WebPDataClear(&File);
}
