// PNG decoding and encoding of a large RGBA image, ours against libpng on the same data.
//
// The image is 4000 x 3000 pixels of smooth gradients, shapes and mild noise, so that neither
// filtering nor zlib is trivially cheap. Decoding reads one file written by libpng with the
// default settings of our writer (zlib level 5, filtered strategy, Paeth on every row); both
// encoders write with those same settings. libpng is measured with and without its BGR
// transform, since our decoder delivers blue-first pixels.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ImagingFileFormats.h"
#include "ImagingOperations.h"
#include "ImagingStartup.h"
#include "png/ImagingNetworkGraphics.h"

namespace {

// 12,000,000 pixels, 48,000,000 bytes of RGBA.
constexpr int32_t Width = 4000, Height = 3000;

// Blue, green, red, alpha per pixel, as A8R8G8B8 keeps it.
const std::vector<uint8_t>& TestPixels() {
  static const std::vector<uint8_t> Pixels = [] {
    std::vector<uint8_t> P(size_t(Width) * Height * 4);
    // Fixed seed, so the pixels and the libpng file are identical in every run.
    std::mt19937 Random(42);
    for (int32_t Y = 0; Y < Height; ++Y)
      for (int32_t X = 0; X < Width; ++X) {
        uint8_t* Px = &P[(size_t(Y) * Width + X) * 4];
        // Values from -3 to 3.
        const int32_t Noise = int32_t(Random() % 7) - 3;
        // A disc of radius 900 centred on the image, inside which green is lifted by 80 and alpha
        // is opaque.
        const bool InDisc = (X - 2000) * (X - 2000) + (Y - 1500) * (Y - 1500) < 900 * 900;
        // The mask wraps the sum: at X < 16 a noise of -3 gives 253, at the right edge 249 + 3
        // gives 252.
        Px[0] = uint8_t((X / 16 + Noise) & 0xFF);
        Px[1] = uint8_t((Y / 12 + (InDisc ? 80 : 0) + Noise) & 0xFF);
        Px[2] = uint8_t(((X + Y) / 28) & 0xFF);
        // Outside the disc alpha runs from 128 to 255, repeating every 256 columns.
        Px[3] = uint8_t(InDisc ? 255 : 128 + (X % 256) / 2);
      }
    return P;
  }();
  return Pixels;
}

struct TWriteState {
  std::vector<uint8_t> Out;
};

void WriteToVector(png_structp Png, png_bytep Data, png_size_t Length) {
  // The pointer handed to png_set_write_fn, recovered so the callback can append to that vector.
  auto* State = static_cast<TWriteState*>(png_get_io_ptr(Png));
  State->Out.insert(State->Out.end(), Data, Data + Length);
}
void NoFlush(png_structp) {}

// libpng with the settings of our default save; input blue first like ours.
std::vector<uint8_t> EncodeWithLibpng(const std::vector<uint8_t>& Pixels) {
  TWriteState State;
  // Half the raw size, 24,000,000 bytes, so the appends rarely reallocate.
  State.Out.reserve(Pixels.size() / 2);
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  // Row pointers into the caller's pixels; the const_cast only satisfies libpng's non-const row
  // type.
  std::vector<png_bytep> Rows(Height);
  for (int32_t Y = 0; Y < Height; ++Y)
    Rows[size_t(Y)] = const_cast<png_bytep>(&Pixels[size_t(Y) * Width * 4]);
  // setjmp returns 0 on the direct call; a libpng error jumps back here with a nonzero value and
  // takes the else branch.
  if (setjmp(png_jmpbuf(Png)) == 0) {
    png_set_write_fn(Png, &State, WriteToVector, NoFlush);
    png_set_IHDR(Png, Info, Width, Height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Level 5, filtered strategy and Paeth as the only allowed filter, so every row uses Paeth,
    // matching the file header's settings.
    png_set_compression_level(Png, 5);
    png_set_compression_strategy(Png, Z_FILTERED);
    png_set_filter(Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_write_info(Png, Info);
    // Set after the header and before the rows: the input is blue first, so libpng swaps red and
    // blue on the way in.
    png_set_bgr(Png);
    png_write_image(Png, Rows.data());
    png_write_end(Png, nullptr);
  } else {
    // On error the caller gets an empty vector, and BM_EncodeLibpng reports a size of 0.
    State.Out.clear();
  }
  // Runs on both paths, freeing what the two create calls made.
  png_destroy_write_struct(&Png, &Info);
  return State.Out;
}

struct TReadState {
  const std::vector<uint8_t>* Data;
  size_t Position;
};

void ReadFromVector(png_structp Png, png_bytep Out, png_size_t Length) {
  auto* State = static_cast<TReadState*>(png_get_io_ptr(Png));
  // png_error does not return to this function, so a read past the end never reaches the memcpy.
  if (State->Position + Length > State->Data->size())
    png_error(Png, "truncated");
  std::memcpy(Out, State->Data->data() + State->Position, Length);
  State->Position += Length;
}

// Like our loader, libpng decodes into a newly allocated image every time.
bool DecodeWithLibpng(const std::vector<uint8_t>& File, bool BlueFirst) {
  TReadState State{&File, 0};
  png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  // Allocated on every call, like our loader's new image; the size assumes the file is the 4000 x
  // 3000 RGBA image encoded here.
  std::unique_ptr<uint8_t[]> Pixels(new uint8_t[size_t(Width) * Height * 4]);
  std::vector<png_bytep> Rows(Height);
  for (int32_t Y = 0; Y < Height; ++Y)
    Rows[size_t(Y)] = &Pixels[size_t(Y) * Width * 4];
  bool Ok = false;
  if (setjmp(png_jmpbuf(Png)) == 0) {
    png_set_read_fn(Png, &State, ReadFromVector);
    png_read_info(Png, Info);
    // The BGR transform must be requested after png_read_info and before png_read_update_info to
    // apply to the rows.
    if (BlueFirst)
      png_set_bgr(Png);
    png_read_update_info(Png, Info);
    png_read_image(Png, Rows.data());
    png_read_end(Png, nullptr);
    // Reached only when no error jumped back to setjmp.
    Ok = true;
  }
  png_destroy_read_struct(&Png, &Info, nullptr);
  // Keeps the decoded pixels from being treated as unused.
  benchmark::DoNotOptimize(Pixels.get());
  return Ok;
}

const std::vector<uint8_t>& LibpngFile() {
  // Encoded once; main calls this before the benchmarks so no timed loop pays for it.
  static const std::vector<uint8_t> File = EncodeWithLibpng(TestPixels());
  return File;
}

// Called inside the timed loops, so the lookup by extension is part of each iteration's time.
TPNGFileFormat& Handler() { return *dynamic_cast<TPNGFileFormat*>(FindFormatByExtension(".png")); }

void SetPixelCounters(benchmark::State& State, size_t OutputBytes) {
  // Counts the uncompressed 48,000,000 bytes per iteration for both decoding and encoding, so the
  // two rates compare directly.
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Width) * Height * 4);
  State.counters["MPixel/s"] =
      benchmark::Counter(double(State.iterations()) * Width * Height / 1e6, benchmark::Counter::kIsRate);
  State.counters["file_bytes"] = double(OutputBytes);
}

void BM_DecodeOurs(benchmark::State& State) {
  const std::vector<uint8_t>& File = LibpngFile();
  for (auto _ : State) {
    // Declared inside the loop and released before the iteration ends, so each decode fills a new
    // array and the release is timed, as the unique_ptr release is in the libpng decode.
    TDynImageDataArray Images;
    if (!Handler().LoadFromMemory(File.data(), int32_t(File.size()), Images))
      State.SkipWithError("load failed");
    benchmark::DoNotOptimize(Images.data());
    ReleaseImageDataArray(Images);
  }
  SetPixelCounters(State, File.size());
}

void BM_DecodeLibpng(benchmark::State& State) {
  const std::vector<uint8_t>& File = LibpngFile();
  // Argument 0 decodes in libpng's own red-first order, argument 1 adds the BGR transform; ArgName
  // labels these as bgr:0 and bgr:1.
  const bool BlueFirst = State.range(0) != 0;
  for (auto _ : State)
    if (!DecodeWithLibpng(File, BlueFirst))
      State.SkipWithError("libpng failed");
  SetPixelCounters(State, File.size());
}

void BM_EncodeOurs(benchmark::State& State) {
  TDynImageDataArray Images(1);
  CreateImageData(Width, Height, TImageFormat::A8R8G8B8, Images[0]);
  // The copy fits because the frame was created with the same size and 4-byte format as the test
  // pixels.
  std::memcpy(Images[0].Bits, TestPixels().data(), TestPixels().size());
  size_t Size = 0;
  for (auto _ : State) {
    // A new stream per iteration, so Size is the size of one encoded file, taken from the last
    // iteration.
    TMemoryStream Stream;
    if (!Handler().SaveToStream(&Stream, Images))
      State.SkipWithError("save failed");
    Size = size_t(Stream.Size());
  }
  ReleaseImageDataArray(Images);
  SetPixelCounters(State, Size);
}

void BM_EncodeLibpng(benchmark::State& State) {
  size_t Size = 0;
  for (auto _ : State)
    Size = EncodeWithLibpng(TestPixels()).size();
  SetPixelCounters(State, Size);
}

// Each benchmark runs for at least 3 seconds.
BENCHMARK(BM_DecodeOurs)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_DecodeLibpng)->Arg(0)->Arg(1)->ArgName("bgr")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_EncodeLibpng)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv) {
  InitImaging();
  // Builds the pixels and then the libpng file, which depends on them, before any benchmark
  // starts, so the first one timed does not pay for either.
  TestPixels();
  LibpngFile();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeImaging();
  return 0;
}
