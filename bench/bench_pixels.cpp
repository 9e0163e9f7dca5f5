// Pixel conversion and resizing of a full-HD A8R8G8B8 frame: the common 8-bit conversions, the
// median-cut reduction to Index8, and bilinear and Lanczos resizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ImagingConversion.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingStartup.h"

namespace {

constexpr int32_t FrameWidth = 1920, FrameHeight = 1080;
// 1920 x 1080 = 2,073,600 pixels; this is the item count per iteration of the conversions.
constexpr int32_t FramePixels = FrameWidth * FrameHeight;

// Smooth gradients with a little noise: many distinct colours, like a photo or a rendered frame.
std::vector<uint8_t> MakeFrame() {
  // Four bytes per pixel, 8,294,400 bytes, packed with no padding between rows.
  std::vector<uint8_t> Bits(size_t(FramePixels) * 4);
  // Fixed seed, so every run and every benchmark sees the same frame; uint32_t arithmetic wraps
  // modulo 2^32.
  uint32_t Noise = 1;
  for (int32_t Y = 0; Y < FrameHeight; ++Y)
    for (int32_t X = 0; X < FrameWidth; ++X) {
      Noise = Noise * 1664525u + 1013904223u;
      uint8_t* P = &Bits[(size_t(Y) * FrameWidth + size_t(X)) * 4];
      // The shift keeps 3 bits of noise (0 to 7) on a horizontal ramp of 0 to 254; at X = 1919 the
      // ramp is 254, so noise above 1 wraps through uint8_t to a small value.
      P[0] = uint8_t(X * 255 / FrameWidth + (Noise >> 29));
      // Two bits of noise, 0 to 3, on a vertical ramp.
      P[1] = uint8_t(Y * 255 / FrameHeight + (Noise >> 30));
      // A diagonal ramp with no noise; its largest value is (1919 + 1079) / 12 = 249, so it never
      // wraps.
      P[2] = uint8_t((X + Y) / 12);
      // Four bits of noise give values from 240 to 255.
      P[3] = uint8_t(255 - (Noise >> 28));
    }
  return Bits;
}

const std::vector<uint8_t>& Frame() {
  // Generated on the first call; ConvertFrame and ResizeFrame call it before their timed loops, so
  // generation is never timed.
  static const std::vector<uint8_t> Bits = MakeFrame();
  return Bits;
}

// Converts the frame from Src to Dst with the run converters, into buffers allocated once.
void ConvertFrame(benchmark::State& State, TImageFormat Src, TImageFormat Dst) {
  const TImageFormatInfo& SrcInfo = *GetFormatInfo(Src);
  const TImageFormatInfo& DstInfo = *GetFormatInfo(Dst);
  std::vector<uint8_t> Source(size_t(FramePixels) * size_t(SrcInfo.BytesPerPixel));
  const TImageFormatInfo& Argb = *GetFormatInfo(TImageFormat::A8R8G8B8);
  std::vector<TColor32Rec> SrcPalette(256);
  // Prepares the source once, untimed, by converting the shared frame into Src; as both calls use
  // them, the arguments are count, source, target, target palette, source palette, target format,
  // source format, and a paletted Src gets its palette in SrcPalette.
  ConvertPixelRun(FramePixels, Frame().data(), Source.data(), SrcInfo.PaletteEntries ? SrcPalette.data() : nullptr,
                  nullptr, SrcInfo, Argb);
  // Target and its 256-entry palette are allocated once, so the timed loop measures only the
  // conversion.
  std::vector<uint8_t> Target(size_t(FramePixels) * size_t(DstInfo.BytesPerPixel));
  std::vector<TColor32Rec> DstPalette(256);
  for (auto _ : State) {
    ConvertPixelRun(FramePixels, Source.data(), Target.data(), DstPalette.data(), SrcPalette.data(), DstInfo,
                    SrcInfo);
    // Keeps the compiler from dropping the conversion, whose output is otherwise never read.
    benchmark::DoNotOptimize(Target.data());
  }
  // Items are pixels, so the reported rate is pixels per second.
  State.SetItemsProcessed(State.iterations() * FramePixels);
}

void BM_ArgbToRgb(benchmark::State& State) { ConvertFrame(State, TImageFormat::A8R8G8B8, TImageFormat::R8G8B8); }
void BM_RgbToArgb(benchmark::State& State) { ConvertFrame(State, TImageFormat::R8G8B8, TImageFormat::A8R8G8B8); }
void BM_ArgbToXrgb(benchmark::State& State) { ConvertFrame(State, TImageFormat::A8R8G8B8, TImageFormat::X8R8G8B8); }
void BM_ArgbToGray8(benchmark::State& State) { ConvertFrame(State, TImageFormat::A8R8G8B8, TImageFormat::Gray8); }
void BM_Gray8ToArgb(benchmark::State& State) { ConvertFrame(State, TImageFormat::Gray8, TImageFormat::A8R8G8B8); }
void BM_ArgbToIndex8MedianCut(benchmark::State& State) {
  ConvertFrame(State, TImageFormat::A8R8G8B8, TImageFormat::Index8);
}
// A general path for comparison: every pixel through the 16-bit working colour.
void BM_ArgbToR5G6B5(benchmark::State& State) { ConvertFrame(State, TImageFormat::A8R8G8B8, TImageFormat::R5G6B5); }

void ResizeFrame(benchmark::State& State, TResizeFilter Filter) {
  const int32_t NewWidth = int32_t(State.range(0)), NewHeight = int32_t(State.range(1));
  TImageData Source;
  CreateImageData(FrameWidth, FrameHeight, TImageFormat::A8R8G8B8, Source);
  // The copy fits because CreateImageData is given the same size and 4-byte format that MakeFrame
  // fills.
  std::copy(Frame().begin(), Frame().end(), static_cast<uint8_t*>(Source.Bits));
  for (auto _ : State) {
    // Resizing works in place on Work, so each iteration needs a fresh clone; pausing keeps the
    // clone and the release out of the figure.
    State.PauseTiming();
    TImageData Work;
    CloneImageData(Source, Work);
    State.ResumeTiming();
    ResizeImageData(Work, NewWidth, NewHeight, Filter);
    benchmark::DoNotOptimize(Work.Bits);
    State.PauseTiming();
    ReleaseImageData(Work);
    State.ResumeTiming();
  }
  ReleaseImageData(Source);
  // Items are output pixels, e.g. 1280 x 720 = 921,600 per iteration.
  State.SetItemsProcessed(State.iterations() * int64_t(NewWidth) * NewHeight);
}

void BM_ResizeBilinear(benchmark::State& State) { ResizeFrame(State, rfBilinear); }
void BM_ResizeLanczos(benchmark::State& State) { ResizeFrame(State, rfLanczos); }

} // namespace

BENCHMARK(BM_ArgbToRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RgbToArgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArgbToXrgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArgbToGray8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gray8ToArgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArgbToR5G6B5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArgbToIndex8MedianCut)->Unit(benchmark::kMillisecond);
// One downscale and one upscale to twice the width and height.
BENCHMARK(BM_ResizeBilinear)->Args({1280, 720})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeLanczos)->Args({1280, 720})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// The core's tables (formats, resampling kernels) must exist before the first conversion.
int main(int argc, char** argv) {
  // Called before any benchmark is set up, and freed only after all have run.
  InitImaging();
  benchmark::Initialize(&argc, argv);
  // Unknown arguments end the program with status 1 before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeImaging();
  return 0;
}
