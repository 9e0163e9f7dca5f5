// libFuzzer harness of the WebP frame stream: the structure read on opening, then every frame
// composed, as the media layer drives it; and the handler's whole-file load on the stream table.
#include "FuzzSupport.h"
#include "webp/ImagingWebP.h"

namespace {

void ComposeEveryFrame(const uint8_t* Data, size_t Size) {
  TMemoryBlockHandle Block = MakeMemoryHandle(const_cast<uint8_t*>(Data), int32_t(Size));
  TWebPFrameStream Stream(MemoryIOTable, &Block);
  // What is announced before decoding must hold together whatever the file says.
  if (Stream.Width() <= 0 || Stream.Height() <= 0 || Stream.FrameCount() <= 0) {
    std::fprintf(stderr, "opened a stream of %d x %d pixels and %d frames\n", Stream.Width(), Stream.Height(),
                 Stream.FrameCount());
    std::abort();
  }
  for (int32_t I = 0; I < Stream.FrameCount(); ++I) Stream.FrameDelay(I);
  const TImageData* Frame = nullptr;
  while (Stream.NextFrame(Frame))
    if (Frame->Width != Stream.Width() || Frame->Height != Stream.Height()) {
      std::fprintf(stderr, "a frame of another size than the canvas\n");
      std::abort();
    }
  if (Stream.FramesRead() != Stream.FrameCount()) {
    std::fprintf(stderr, "read %d frames of %d\n", Stream.FramesRead(), Stream.FrameCount());
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartImagingForFuzzing(1 << 16);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1 << 20)) return 0;
  Guarded("frame stream", ComposeEveryFrame, Data, Size);
  if (Size % 2) Guarded("stream, all images", LoadArrayFromStream, Data, Size);
  return 0;
}
