// libFuzzer harness of the GIF loader, over every way a load can take: the handler on the
// memory table with and without composition, format detection on the stream table (array and
// single-image entry points) and the buffered file table.
//
// Errors are the expected outcome for most inputs and are swallowed; a broken assertion is a
// programming error and aborts, so the fuzzer reports it like a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ImagingFileFormats.h"
#include "ImagingOperations.h"
#include "ImagingStartup.h"
#include "gif/ImagingGif.h"

namespace {

void Guarded(const char* Path, void (*Load)(const uint8_t*, size_t), const uint8_t* Data, size_t Size) {
  try {
    Load(Data, Size);
  } catch (const EBaseException& E) {
    // Assertion messages end in "(Module, line N)"; the framework wraps them into its load error.
    if (E.Message().find(", line ") != std::string::npos) {
      std::fprintf(stderr, "%s: %s\n", Path, E.Message().c_str());
      std::abort();
    }
  }
}

TGIFFileFormat& Gif() { return *dynamic_cast<TGIFFileFormat*>(FindFormatByExtension(".gif")); }

void LoadFromMemory(const uint8_t* Data, size_t Size, bool Animated) {
  TDynImageDataArray Images;
  Gif().SetLoadAnimated(Animated);
  try {
    Gif().LoadFromMemory(Data, int32_t(Size), Images);
  } catch (...) {
    Gif().SetLoadAnimated(true);
    ReleaseImageDataArray(Images);
    throw;
  }
  Gif().SetLoadAnimated(true);
  ReleaseImageDataArray(Images);
}

void LoadArrayFromStream(const uint8_t* Data, size_t Size) {
  TMemoryStream Stream;
  Stream.Write(Data, int64_t(Size));
  Stream.SetPosition(0);
  TDynImageDataArray Images;
  try {
    LoadImageDataArrayFromStream(&Stream, Images);
  } catch (...) {
    ReleaseImageDataArray(Images);
    throw;
  }
  ReleaseImageDataArray(Images);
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

const std::string& ScratchFile() {
  static const std::string Name = "/tmp/gif_fuzzer_" + std::to_string(getpid()) + ".gif";
  return Name;
}

void LoadArrayFromFile(const uint8_t* Data, size_t Size) {
  if (FILE* File = std::fopen(ScratchFile().c_str(), "wb")) {
    std::fwrite(Data, 1, Size, File);
    std::fclose(File);
  }
  TDynImageDataArray Images;
  try {
    LoadImageDataArrayFromFile(ScratchFile(), Images);
  } catch (...) {
    ReleaseImageDataArray(Images);
    throw;
  }
  ReleaseImageDataArray(Images);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitImaging();
  // Small images keep each run fast and a file of many frames within the memory limit; the
  // code paths are the same as for large images.
  MaxPixelCount = 1 << 16;
  std::atexit([] { std::remove(ScratchFile().c_str()); });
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
