// libFuzzer harness of the GIF loader, over every way a load can take: the handler on the
// memory table with and without composition, format detection on the stream table (array and
// single-image entry points) and the buffered file table.
#include "FuzzSupport.h"
#include "gif/ImagingGif.h"

namespace {

TGIFFileFormat& Gif() { return *dynamic_cast<TGIFFileFormat*>(FindFormatByExtension(".gif")); }

void LoadFromMemory(const uint8_t* Data, size_t Size, bool Animated) {
  TOwnedImages Loaded;
  Gif().SetLoadAnimated(Animated);
  try {
    Gif().LoadFromMemory(Data, int32_t(Size), Loaded.Images);
  } catch (...) {
    Gif().SetLoadAnimated(true);
    throw;
  }
  Gif().SetLoadAnimated(true);
}

void LoadSingleFromStream(const uint8_t* Data, size_t Size) {
  TMemoryStream Stream;
  Stream.Write(Data, int64_t(Size));
  Stream.SetPosition(0);
  TImageData Image;
  try {
    LoadImageDataFromStream(&Stream, Image);
  } catch (...) {
    ReleaseImageData(Image);
    throw;
  }
  ReleaseImageData(Image);
}

const TScratchFile& Scratch() {
  static const TScratchFile File(".gif");
  return File;
}

void LoadArrayFromFile(const uint8_t* Data, size_t Size) {
  Scratch().Write(Data, Size);
  TOwnedImages Loaded;
  LoadImageDataArrayFromFile(Scratch().Path, Loaded.Images);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartImagingForFuzzing(1 << 16);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1 << 20)) return 0;
  // The composed load is what the application does; the other entry points share most of its
  // code, so each input also takes one of them, chosen by its size to stay reproducible.
  Guarded("memory, composed", [](const uint8_t* D, size_t S) { LoadFromMemory(D, S, true); }, Data, Size);
  switch (Size % 4) {
  case 0:
    Guarded("memory, raw frames", [](const uint8_t* D, size_t S) { LoadFromMemory(D, S, false); }, Data, Size);
    break;
  case 1:
    Guarded("stream, all images", LoadArrayFromStream, Data, Size);
    break;
  case 2:
    Guarded("stream, first image", LoadSingleFromStream, Data, Size);
    break;
  default:
    Guarded("file", LoadArrayFromFile, Data, Size);
    break;
  }
  return 0;
}
