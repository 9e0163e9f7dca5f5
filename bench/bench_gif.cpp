// GIF decoding speed: our decode + composition (what the preview pays for a file) and our
// decode alone, against giflib's DGifSlurp on the same file in the same run.
//
// The file is made here: 100 full 1280 x 720 frames of a drifting diagonal pattern with some
// noise, written by our own writer (one local colour table per frame).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "ImagingFileFormats.h"
#include "ImagingIO.h"
#include "ImagingOperations.h"
#include "ImagingStartup.h"
#include "gif/ImagingGif.h"

namespace {

constexpr int32_t FrameWidth = 1280;
constexpr int32_t FrameHeight = 720;
constexpr int32_t FrameCount = 100;

TGIFFileFormat& Gif() { return *dynamic_cast<TGIFFileFormat*>(FindFormatByExtension(".gif")); }

const std::vector<uint8_t>& AnimationFile() {
  static const std::vector<uint8_t> File = [] {
    std::mt19937 Random(2024);
    TDynImageDataArray Frames(FrameCount);
    for (int32_t F = 0; F < FrameCount; ++F) {
      TImageData& Frame = Frames[size_t(F)];
      CreateImageData(FrameWidth, FrameHeight, TImageFormat::Index8, Frame);
      auto* Bits = static_cast<uint8_t*>(Frame.Bits);
      for (int32_t Y = 0; Y < FrameHeight; ++Y)
        for (int32_t X = 0; X < FrameWidth; ++X) {
          uint8_t Index = uint8_t(((X + 6 * F) / 9 + Y / 5) & 0x7F);
          if (Random() % 16 == 0) Index = uint8_t(128 + Random() % 128); // noise breaks the runs
          Bits[Y * FrameWidth + X] = Index;
        }
      for (int32_t I = 0; I < 256; ++I) {
        Frame.Palette[I].R = uint8_t(I);
        Frame.Palette[I].G = uint8_t(I * 3 + F);
        Frame.Palette[I].B = uint8_t(255 - I);
        Frame.Palette[I].A = 255;
      }
    }
    Gif().Metadata()->ClearMetaItemsForSaving();
    std::vector<uint8_t> Bytes(size_t(FrameWidth) * FrameHeight * FrameCount * 2);
    int32_t Size = int32_t(Bytes.size());
    if (!Gif().SaveToMemory(Bytes.data(), Size, Frames)) std::abort();
    Bytes.resize(size_t(Size));
    ReleaseImageDataArray(Frames);
    return Bytes;
  }();
  return File;
}

void LoadWithTessary(benchmark::State& State, bool Compose) {
  const std::vector<uint8_t>& File = AnimationFile();
  Gif().SetLoadAnimated(Compose);
  for (auto _ : State) {
    TDynImageDataArray Frames;
    if (!Gif().LoadFromMemory(File.data(), int32_t(File.size()), Frames) || Frames.size() != FrameCount)
      State.SkipWithError("load failed");
    benchmark::DoNotOptimize(Frames.data());
    ReleaseImageDataArray(Frames);
  }
  Gif().SetLoadAnimated(true);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(File.size()));
  State.counters["frames/s"] =
      benchmark::Counter(double(State.iterations()) * FrameCount, benchmark::Counter::kIsRate);
}

// One composed load, so that the allocator holds as much memory as a load needs.
void WarmUpAllocator() {
  TDynImageDataArray Frames;
  Gif().LoadFromMemory(AnimationFile().data(), int32_t(AnimationFile().size()), Frames);
  ReleaseImageDataArray(Frames);
}

void BM_TessaryDecodeAndCompose(benchmark::State& State) { LoadWithTessary(State, true); }
void BM_TessaryDecodeOnly(benchmark::State& State) { LoadWithTessary(State, false); }

// Every frame decoded and composed through the frame stream, one canvas kept: what a sheet pays.
void StreamFrames(benchmark::State& State, const std::vector<uint8_t>& File, TGifRules Rules, int32_t Expected) {
  for (auto _ : State) {
    UseMemoryIO();
    TMemoryBlockHandle Block = MakeMemoryHandle(const_cast<uint8_t*>(File.data()), int32_t(File.size()));
    TGifFrameStream Stream(CurrentIO(), &Block, Rules);
    const TImageData* Frame = nullptr;
    int32_t Count = 0;
    while (Stream.NextFrame(Frame)) ++Count;
    if (Count != Expected) State.SkipWithError("stream failed");
  }
  State.counters["frames/s"] =
      benchmark::Counter(double(State.iterations()) * Expected, benchmark::Counter::kIsRate);
}

void BM_TessaryStreamBrowserRules(benchmark::State& State) {
  StreamFrames(State, AnimationFile(), TGifRules::Browser, FrameCount);
}

// 4000 frames of 64 x 64 alternating "leave" and "restore previous": under the library's rules
// each frame after a restoring one is the replay of all earlier ones, which must not cost time
// growing with the frame count.
constexpr int32_t AlternatingFrames = 4000;

const std::vector<uint8_t>& AlternatingFile() {
  static const std::vector<uint8_t> File = [] {
    TDynImageDataArray Frames(AlternatingFrames);
    for (int32_t F = 0; F < AlternatingFrames; ++F) {
      CreateImageData(64, 64, TImageFormat::Index8, Frames[size_t(F)]);
      auto* Bits = static_cast<uint8_t*>(Frames[size_t(F)].Bits);
      for (int32_t P = 0; P < 64 * 64; ++P) Bits[P] = uint8_t((P / 64 + F) % 4);
      for (int32_t I = 0; I < 4; ++I) Frames[size_t(F)].Palette[I] = TColor32Rec{{uint8_t(60 * I), 0, 0, 255}};
    }
    Gif().Metadata()->ClearMetaItemsForSaving();
    std::vector<uint8_t> Bytes(size_t(64) * 64 * AlternatingFrames * 2);
    int32_t Size = int32_t(Bytes.size());
    if (!Gif().SaveToMemory(Bytes.data(), Size, Frames)) std::abort();
    Bytes.resize(size_t(Size));
    ReleaseImageDataArray(Frames);
    // The writer's graphic control extensions get alternating disposals 1 and 3.
    int32_t Frame = 0;
    for (size_t I = 0; I + 3 < Bytes.size(); ++I)
      if (Bytes[I] == 0x21 && Bytes[I + 1] == 0xF9 && Bytes[I + 2] == 4) {
        Bytes[I + 3] = uint8_t((Bytes[I + 3] & ~0x1C) | ((Frame++ % 2 ? 3 : 1) << 2));
        I += 7;
      }
    if (Frame != AlternatingFrames) std::abort();
    return Bytes;
  }();
  return File;
}

void BM_AlternatingRestorePreviousLibraryRules(benchmark::State& State) {
  StreamFrames(State, AlternatingFile(), TGifRules::Library, AlternatingFrames);
}
void BM_AlternatingRestorePreviousBrowserRules(benchmark::State& State) {
  StreamFrames(State, AlternatingFile(), TGifRules::Browser, AlternatingFrames);
}

struct TMemoryReader {
  const std::vector<uint8_t>* Bytes;
  size_t Pos;
};

int ReadFromMemory(GifFileType* File, GifByteType* Buffer, int Count) {
  auto* Reader = static_cast<TMemoryReader*>(File->UserData);
  const size_t N = std::min(size_t(Count), Reader->Bytes->size() - Reader->Pos);
  std::memcpy(Buffer, Reader->Bytes->data() + Reader->Pos, N);
  Reader->Pos += N;
  return int(N);
}

void BM_GiflibSlurp(benchmark::State& State) {
  const std::vector<uint8_t>& File = AnimationFile();
  for (auto _ : State) {
    TMemoryReader Reader{&File, 0};
    int Error = 0;
    GifFileType* Gif = DGifOpen(&Reader, ReadFromMemory, &Error);
    if (Gif == nullptr || DGifSlurp(Gif) != GIF_OK || Gif->ImageCount != FrameCount)
      State.SkipWithError("giflib failed");
    benchmark::DoNotOptimize(Gif);
    if (Gif) DGifCloseFile(Gif, &Error);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(File.size()));
  State.counters["frames/s"] =
      benchmark::Counter(double(State.iterations()) * FrameCount, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TessaryDecodeAndCompose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TessaryDecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibSlurp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TessaryStreamBrowserRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlternatingRestorePreviousLibraryRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlternatingRestorePreviousBrowserRules)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  // Freed buffers stay with the allocator, so the iterations measure decoding and composition
  // (for both libraries) rather than the kernel handing out fresh pages, which on a virtual
  // machine costs more than composing 370 MB of frames. Pass --cold to measure with fresh pages
  // on every load, as the first load of a process pays them.
  bool Cold = false;
  for (int I = 1; I < argc; ++I)
    if (std::strcmp(argv[I], "--cold") == 0) {
      Cold = true;
      for (int J = I; J + 1 < argc; ++J) argv[J] = argv[J + 1];
      --argc;
      break;
    }
  if (!Cold) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, INT32_MAX);
  }
  InitImaging();
  if (!Cold) WarmUpAllocator();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeImaging();
  return 0;
}
