// libFuzzer harness of the sprite-sheet engine's GIF path: the block scan, the frame-by-frame
// source and the sheet renderer writing into a memory stream. The engine walks GIF blocks on its
// own (to compose one frame at a time), so besides crashes and hangs it is checked against the
// core's full load: both must give the same frames, or both refuse the file.
//
// A broken assertion aborts, so the fuzzer reports it like a crash, and so does a
// disagreement with the core.
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "FrameSource.h"
#include "LoadedFrameSource.h"
#include "SheetRenderer.h"

namespace {

[[noreturn]] void Disagree(const std::string& What) {
  std::fprintf(stderr, "the sheet engine and the core disagree: %s\n", What.c_str());
  std::abort();
}

const TScratchFile& Scratch() {
  static const TScratchFile File(".gif");
  return File;
}

// The sheet, in 1 to 3 columns with or without spacing, as a grid or packed, with or without
// merged duplicates, scale and extrusion (chosen by the input's size, so a finding reproduces),
// rendered into memory.
void RenderSheet(size_t Size) {
  try {
    const std::unique_ptr<TFrameSource> Opened = OpenFrameSource(Scratch().Path, TGifRules::Browser);
    TFrameSource& Source = *Opened;
    TSheetOptions Options;
    Options.Columns = 1 + int32_t(Size % 3);
    Options.Spacing = int32_t(Size / 3 % 2);
    Options.Type = Size / 6 % 2 ? TSheetType::Packed : TSheetType::Grid;
    Options.MergeDuplicates = Size / 12 % 2 != 0;
    Options.Extrude = int32_t(Size / 24 % 2);
    Options.Scale = 1 + int32_t(Size / 48 % 2);
    TMemoryStream Out;
    RenderSpriteSheet(Source, Options, Out);
  } catch (const EBaseException& E) {
    AbortOnAssertion("sheet", E);
  }
}

// The frames of the engine's source against those of the core's load through the file-format
// framework. Data without a GIF signature goes to other handlers there, and is not compared.
void CompareWithCore(const uint8_t* Data, size_t Size) {
  if (Size < 6 || std::memcmp(Data, "GIF", 3) != 0 ||
      (std::memcmp(Data + 3, "87a", 3) != 0 && std::memcmp(Data + 3, "89a", 3) != 0))
    return;
  std::unique_ptr<TLoadedFrameSource> Loaded;
  std::string LoadError;
  try {
    Loaded = std::make_unique<TLoadedFrameSource>(Scratch().Path);
  } catch (const EBaseException& E) {
    AbortOnAssertion("core", E);
    LoadError = E.Message();
  }
  std::unique_ptr<TFrameSource> Streamed;
  try {
    Streamed = OpenFrameSource(Scratch().Path, TGifRules::Library);
  } catch (const EBaseException& E) {
    AbortOnAssertion("scan", E);
    if (Loaded) Disagree("only the sheet engine refuses the file: " + E.Message());
    return;
  }
  // The frames found on opening; the count drops when a broken frame is dropped.
  const int32_t FramesFound = Streamed->Info().FrameCount;
  // A full load holds every frame and refuses animations whose frames add up to more than the
  // pixel-count limit; the engine holds one, and checks the sheet's size on its own.
  if (!Loaded && LoadError.find("pixel-count limit") != std::string::npos) return;
  if (!Loaded) {
    // The scan does not decode, so a file whose every frame is broken opens; no frame may come
    // out of it then.
    const TImageData* Frame = nullptr;
    try {
      if (Streamed->NextFrame(Frame)) Disagree("only the core refuses the file: " + LoadError);
    } catch (const EBaseException& E) {
      AbortOnAssertion("frames", E);
    }
    return;
  }
  try {
    const TImageData* Expected = nullptr;
    const TImageData* Frame = nullptr;
    int32_t Index = 0;
    while (Loaded->NextFrame(Expected)) {
      if (!Streamed->NextFrame(Frame)) Disagree("the sheet engine ends before frame " + std::to_string(Index));
      if (Frame->Width != Expected->Width || Frame->Height != Expected->Height ||
          std::memcmp(Frame->Bits, Expected->Bits, size_t(Frame->Size)) != 0)
        Disagree("frame " + std::to_string(Index) + " differs");
      ++Index;
    }
    if (Streamed->NextFrame(Frame)) Disagree("the sheet engine has more than " + std::to_string(Index) + " frames");
    // The core keeps the delay of a frame it drops as broken, under the index the next frame
    // takes; a next frame without a delay of its own then shows the dropped one's. The engine
    // drops the delay with its frame, so delays are compared only when no frame was dropped.
    if (Streamed->Info().Delays != Loaded->Info().Delays && Index == FramesFound)
      Disagree("the frame delays differ");
    // The engine counts plays unsigned (stored repeats + 1); the library's item wraps the stored
    // value in signed 16 bits first, so repeats from 32767 up read differently there.
    const int32_t Plays = Streamed->Info().LoopCount;
    const int32_t Stored = Plays > 0 ? Plays - 1 : Plays;
    const int32_t LibraryPlays = Stored > 0 && int16_t(Stored) > 0 ? int16_t(Stored + 1) : int16_t(Stored);
    if (LibraryPlays != Loaded->Info().LoopCount) Disagree("the loop counts differ");
  } catch (const EBaseException& E) {
    AbortOnAssertion("frames", E);
    Disagree("composing failed: " + E.Message());
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Small images keep each run fast and a sheet of many frames within the memory limit; the
  // code paths are the same as for large images. The limit is still large enough for the core
  // to hold a few dozen small frames in total, which it counts against the limit too.
  StartImagingForFuzzing(1 << 18);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1 << 20)) return 0;
  // The engine opens files by name, as the command line does.
  if (!Scratch().Write(Data, Size)) return 0;
  RenderSheet(Size);
  CompareWithCore(Data, Size);
  return 0;
}
