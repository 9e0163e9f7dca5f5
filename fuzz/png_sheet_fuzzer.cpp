// libFuzzer harness of the sprite-sheet engine's PNG path as the command line runs it: the
// input-size budget on what the file declares, the PNG frame stream composing one frame at a
// time, and a grid sheet rendered into a memory stream.
//
// Errors are the expected outcome for most inputs and are swallowed; a broken assertion is a
// programming error and aborts, so the fuzzer reports it like a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FrameSource.h"
#include "ImagingErrors.h"
#include "ImagingStartup.h"
#include "ImagingStreams.h"
#include "InputBudget.h"
#include "SheetRenderer.h"

namespace {

const std::string& ScratchFile() {
  static const std::string Name = "/tmp/png_sheet_fuzzer_" + std::to_string(getpid()) + ".png";
  return Name;
}

// Assertion messages end in "(Module, line N)"; anything else is an ordinary refusal.
void AbortOnAssertion(const EBaseException& E) {
  if (E.Message().find(", line ") == std::string::npos) return;
  std::fprintf(stderr, "%s\n", E.Message().c_str());
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitImaging();
  // The budget lets a few hundred bytes of a 1-bit PNG declare millions of pixels, as such a file
  // can hold; under the fuzzer's instrumentation filtering and writing them takes seconds (some
  // forty times the plain build), so the limit is lowered as in the other harnesses.
  MaxPixelCount = 1 << 20;
  std::atexit([] { std::remove(ScratchFile().c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Small inputs keep each run fast; the code paths are those of larger files.
  if (Size > 2048) return 0;
  FILE* File = std::fopen(ScratchFile().c_str(), "wb");
  if (!File) return 0;
  std::fwrite(Data, 1, Size, File);
  std::fclose(File);
  try {
    // Both rule sets, by the input's size as well.
    const std::unique_ptr<TFrameSource> Opened =
        OpenFrameSource(ScratchFile(), Size / 4 % 2 ? TGifRules::Library : TGifRules::Browser);
    TFrameSource& Source = *Opened;
    CheckInputBudget(Source.Info(), int64_t(Size));
    TSheetOptions Options;
    // One column keeps the row of cells at a single frame's size; spacing and margin by the
    // input's size, so a finding reproduces.
    Options.Columns = 1;
    Options.Spacing = int32_t(Size % 2);
    Options.Margin = int32_t(Size / 2 % 2);
    TMemoryStream Out;
    RenderSpriteSheet(Source, Options, Out);
  } catch (const EBaseException& E) {
    AbortOnAssertion(E);
  }
  return 0;
}
