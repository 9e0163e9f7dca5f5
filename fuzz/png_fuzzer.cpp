// libFuzzer harness of the PNG/APNG loader: the handler on the memory table with and without
// animation composition, format detection on the stream table, and a save of whatever loaded
// followed by a reload, so the writer sees every image shape the reader can produce.
#include "FuzzSupport.h"
#include "png/ImagingNetworkGraphics.h"

namespace {

TPNGFileFormat& Png() { return *dynamic_cast<TPNGFileFormat*>(FindFormatByExtension(".png")); }

void LoadFromMemory(const uint8_t* Data, size_t Size, bool Animated, bool SaveAgain) {
  TOwnedImages Loaded;
  Png().SetLoadAnimated(Animated);
  bool Ok = false;
  try {
    Ok = Png().LoadFromMemory(Data, int32_t(Size), Loaded.Images);
  } catch (...) {
    Png().SetLoadAnimated(true);
    throw;
  }
  Png().SetLoadAnimated(true);
  if (!Ok || !SaveAgain)
    return;
  TMemoryStream Stream;
  if (!Png().SaveToStream(&Stream, Loaded.Images))
    return;
  TOwnedImages Reloaded;
  if (!Png().LoadFromMemory(Stream.Memory(), int32_t(Stream.Size()), Reloaded.Images)) {
    std::fprintf(stderr, "a file we wrote did not load again\n");
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartImagingForFuzzing(1 << 16);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1 << 20))
    return 0;
  // The composed load is what the application does; each input also takes one other path,
  // chosen by its size to stay reproducible.
  Guarded("memory, composed", [](const uint8_t* D, size_t S) { LoadFromMemory(D, S, true, false); }, Data, Size);
  switch (Size % 3) {
  case 0:
    Guarded("memory, raw frames", [](const uint8_t* D, size_t S) { LoadFromMemory(D, S, false, false); }, Data,
            Size);
    break;
  case 1:
    Guarded("stream, all images", LoadArrayFromStream, Data, Size);
    break;
  default:
    Guarded("save and reload", [](const uint8_t* D, size_t S) { LoadFromMemory(D, S, true, true); }, Data, Size);
    break;
  }
  return 0;
}
