// libFuzzer harness of the sprite-sheet engine's PNG path as the command line runs it: the
// input-size budget on what the file declares, the PNG frame stream composing one frame at a
// time, and a grid sheet rendered into a memory stream.
//
// A broken assertion aborts, so the fuzzer reports it like a crash.
#include "FuzzSupport.h"
#include "FrameSource.h"
#include "InputBudget.h"
#include "SheetRenderer.h"

namespace {

const TScratchFile& Scratch() {
  static const TScratchFile File(".png");
  return File;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The budget lets a few hundred bytes of a 1-bit PNG declare millions of pixels, as such a file
  // can hold; under the fuzzer's instrumentation filtering and writing them takes seconds (some
  // forty times the plain build), so the limit is lowered as in the other harnesses.
  StartImagingForFuzzing(1 << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Small inputs keep each run fast; the code paths are those of larger files.
  if (Size > 2048) return 0;
  if (!Scratch().Write(Data, Size)) return 0;
  try {
    // Both rule sets, by the input's size as well.
    const std::unique_ptr<TFrameSource> Opened =
        OpenFrameSource(Scratch().Path, Size / 4 % 2 ? TGifRules::Library : TGifRules::Browser);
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
    AbortOnAssertion("sheet", E);
  }
  return 0;
}
