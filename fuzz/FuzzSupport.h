// What every libFuzzer harness here shares: errors are the expected outcome for most inputs and
// are swallowed, while a broken assertion is a programming error and aborts, so the fuzzer
// reports it like a crash; images are released however a load ends; loaders that open files by
// name read the input from a scratch file of this process.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "ImagingOptions.h"
#include "ImagingOperations.h"
#include "ImagingStartup.h"
#include "ImagingStreams.h"

// Assertion messages end in "(Module, line N)" (the framework wraps them into its load error);
// anything else is an ordinary refusal.
inline void AbortOnAssertion(const char* Step, const EBaseException& E) {
  if (E.Message().find(", line ") == std::string::npos) return;
  std::fprintf(stderr, "%s: %s\n", Step, E.Message().c_str());
  std::abort();
}

// Runs one way of reading the input, Path naming it in a report.
inline void Guarded(const char* Path, void (*Run)(const uint8_t*, size_t), const uint8_t* Data, size_t Size) {
  try {
    Run(Data, Size);
  } catch (const EBaseException& E) {
    AbortOnAssertion(Path, E);
  }
}

// Images released when the scope ends, however it ends.
struct TOwnedImages {
  TDynImageDataArray Images;
  ~TOwnedImages() { ReleaseImageDataArray(Images); }
};

// Format detection on the stream table, every image of the file.
inline void LoadArrayFromStream(const uint8_t* Data, size_t Size) {
  TMemoryStream Stream;
  Stream.Write(Data, int64_t(Size));
  Stream.SetPosition(0);
  TOwnedImages Loaded;
  LoadImageDataArrayFromStream(&Stream, Loaded.Images);
}

// A scratch file of this process for loaders that open files by name, with an extension for those
// that pick a format by name; removed when the process ends.
struct TScratchFile {
  explicit TScratchFile(const char* Extension)
      : Path("/tmp/tessary_fuzzer_" + std::to_string(getpid()) + Extension) {}
  ~TScratchFile() { std::remove(Path.c_str()); }
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  // The input written to the file; false when it cannot be.
  bool Write(const uint8_t* Data, size_t Size) const {
    FILE* File = std::fopen(Path.c_str(), "wb");
    if (!File) return false;
    std::fwrite(Data, 1, Size, File);
    std::fclose(File);
    return true;
  }

  const std::string Path;
};

// The library started, with pixel limit MaxPixels: small images keep each run fast and a file of
// many frames within the fuzzer's memory limit, along the same code paths as large ones.
inline void StartImagingForFuzzing(int32_t MaxPixels) {
  InitImaging();
  MaxPixelCount = MaxPixels;
}
