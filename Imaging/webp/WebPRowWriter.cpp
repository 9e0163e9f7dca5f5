// Lossless WebP writing (TWebPRowWriter): rows go straight into libwebp's ARGB picture, whose
// 32-bit pixels are the core's A8R8G8B8, and the encoder writes onto the stream as it goes.
#include <webp/encode.h>

#include <cstring>
#include <exception>

#include "ImagingErrors.h"
#include "ImagingStreams.h"
#include "webp/ImagingWebP.h"

namespace {

// libwebp's lossless presets run from 0 (fastest) to 9 (smallest); each sets a method (how many
// ways of coding are tried) and a quality (how hard each is searched). On sheets of the benchmark
// GIFs (bench/webp_sheets.sh) presets 1 to 4 were no faster than 5 on the medium sheet and up to
// half as large again, 5 and 6 (cwebp's own default) came within 0.1 % of each other in bytes and
// 5 % in time, and 9 saved 2.5 % more for eight times the time.
int LosslessLevel(TWebPCompression Compression) {
  switch (Compression) {
  case TWebPCompression::Fast: return 5;
  case TWebPCompression::Best: return 9;
  case TWebPCompression::Default: break;
  }
  return 6;
}

} // namespace

struct TWebPRowWriter::TState {
  TStream* Out = nullptr;
  TWebPCompression Compression = TWebPCompression::Default;
  WebPPicture Picture{};
  int32_t Rows = 0;
  bool Finished = false;
  // A failure of the stream while libwebp calls back, carried past its C frames.
  std::exception_ptr WriteFailure;

  ~TState() { WebPPictureFree(&Picture); }

  static int Write(const uint8_t* Data, size_t Size, const WebPPicture* Picture) {
    auto* State = static_cast<TState*>(Picture->custom_ptr);
    try {
      State->Out->WriteBuffer(Data, int64_t(Size));
      return 1;
    } catch (...) {
      State->WriteFailure = std::current_exception();
      return 0;
    }
  }

  uint32_t* Row(int32_t Y) { return Picture.argb + size_t(Y) * size_t(Picture.argb_stride); }
};

TWebPRowWriter::TWebPRowWriter(TStream& Out, int32_t Width, int32_t Height, TWebPCompression Compression)
    : F(std::make_unique<TState>()) {
  if (Width <= 0 || Height <= 0 || Width > MaxSide || Height > MaxSide)
    RaiseImagingError("A WebP image of %d x %d pixels cannot be written: WebP stores 1 to %d pixels a side.",
                      {Width, Height, MaxSide});
  F->Out = &Out;
  F->Compression = Compression;
  if (!WebPPictureInit(&F->Picture)) RaiseImagingError("libwebp's encoder is of another version.", {});
  F->Picture.use_argb = 1;
  F->Picture.width = Width;
  F->Picture.height = Height;
  if (!WebPPictureAlloc(&F->Picture))
    RaiseImagingError("Cannot hold a WebP image of %d x %d pixels in memory.", {Width, Height});
}

TWebPRowWriter::~TWebPRowWriter() = default;

void TWebPRowWriter::WriteRow(const uint8_t* Bgra) {
  if (F->Rows >= F->Picture.height)
    RaiseImagingError("A WebP image of %d rows was given another row.", {F->Picture.height});
  std::memcpy(F->Row(F->Rows++), Bgra, size_t(F->Picture.width) * 4);
}

void TWebPRowWriter::WriteTransparentRows(int32_t Count) {
  if (Count < 0 || Count > F->Picture.height - F->Rows)
    RaiseImagingError("A WebP image of %d rows was given %d more after %d.", {F->Picture.height, Count, F->Rows});
  for (int32_t I = 0; I < Count; ++I) std::memset(F->Row(F->Rows++), 0, size_t(F->Picture.width) * 4);
}

void TWebPRowWriter::Finish() {
  if (F->Finished) return;
  F->Finished = true;
  if (F->Rows == 0) RaiseImagingError("A WebP image needs at least one row.", {});
  WebPConfig Config;
  if (!WebPConfigInit(&Config) || !WebPConfigLosslessPreset(&Config, LosslessLevel(F->Compression)))
    RaiseImagingError("libwebp's encoder is of another version.", {});
  // Pixels under full transparency are kept as they are, as PNG sheets keep them.
  Config.exact = 1;
  F->Picture.height = F->Rows;
  F->Picture.writer = &TState::Write;
  F->Picture.custom_ptr = F.get();
  const bool Encoded = WebPEncode(&Config, &F->Picture) != 0;
  if (F->WriteFailure) std::rethrow_exception(F->WriteFailure);
  if (!Encoded) RaiseImagingError("libwebp could not encode the image (error %d).", {int32_t(F->Picture.error_code)});
}

int32_t TWebPRowWriter::RowsWritten() const { return F->Rows; }
