// What the 16 KiB window of the file I/O table buys: codecs read and write in 1- to 8-byte
// pieces, which through the window cost a memory copy and without it a system call each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ImagingIO.h"

namespace {

// Every benchmark here covers the whole 1,048,576 bytes per iteration, and its bytes-processed
// figure is iterations times this value.
constexpr int32_t DataSize = 1 << 20;

// A 1 MiB scratch file, removed at exit.
const std::string& ScratchFile() {
  // Built on the first call, so creating the file falls outside every timed loop, and all four
  // benchmarks share the one file.
  static const std::string Name = [] {
    char Template[] = "/tmp/tessary-bench-io-XXXXXX";
    // mkstemp overwrites the XXXXXX in Template, which is why Template is a writable array and its
    // final text becomes the name.
    const int Fd = ::mkstemp(Template);
    std::string Bytes(size_t(DataSize), '\x5A');
    // A failed create or a short write ends the run instead of timing reads of an incomplete file.
    if (Fd < 0 || ::write(Fd, Bytes.data(), Bytes.size()) != ssize_t(Bytes.size())) std::abort();
    ::close(Fd);
    // The handler calls ScratchFile again, which by exit time just returns the already built name.
    std::atexit([] { std::remove(ScratchFile().c_str()); });
    return std::string(Template);
  }();
  return Name;
}

void BM_FileTableReads(benchmark::State& State) {
  InitIOTables();
  const int32_t Piece = int32_t(State.range(0));
  char Buffer[8];
  for (auto _ : State) {
    TIOHandle Handle = BuiltInFileIOTable.Open(ScratchFile().c_str(), OpenRead);
    while (BuiltInFileIOTable.Read(Handle, Buffer, Piece) == Piece) benchmark::DoNotOptimize(Buffer);
    BuiltInFileIOTable.Close(Handle);
  }
  State.SetBytesProcessed(State.iterations() * DataSize);
}
BENCHMARK(BM_FileTableReads)->Arg(1)->Arg(4)->Arg(8);

void BM_UnbufferedFileStreamReads(benchmark::State& State) {
  const int64_t Piece = State.range(0);
  char Buffer[8];
  for (auto _ : State) {
    TFileStream Stream(ScratchFile(), fmOpenRead);
    while (Stream.Read(Buffer, Piece) == Piece) benchmark::DoNotOptimize(Buffer);
  }
  State.SetBytesProcessed(State.iterations() * DataSize);
}
BENCHMARK(BM_UnbufferedFileStreamReads)->Arg(4)->Arg(8);

void BM_MemoryTableReads(benchmark::State& State) {
  InitIOTables();
  std::string Block(size_t(DataSize), '\x5A');
  const int32_t Piece = int32_t(State.range(0));
  char Buffer[8];
  for (auto _ : State) {
    // A new handle each iteration restarts reading at the block's start; the block itself is
    // filled once, outside timing.
    TMemoryBlockHandle Handle = MakeMemoryHandle(Block.data(), DataSize);
    while (MemoryIOTable.Read(&Handle, Buffer, Piece) == Piece) benchmark::DoNotOptimize(Buffer);
  }
  State.SetBytesProcessed(State.iterations() * DataSize);
}
BENCHMARK(BM_MemoryTableReads)->Arg(4);

void BM_FileTableWrites(benchmark::State& State) {
  InitIOTables();
  const std::string Name = ScratchFile() + ".out";
  const int32_t Piece = int32_t(State.range(0));
  const char Buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (auto _ : State) {
    TIOHandle Handle = BuiltInFileIOTable.Open(Name.c_str(), OpenCreate);
    // With Piece 4 this is 262,144 Write calls per iteration, into a file that each Open with
    // OpenCreate starts again.
    for (int32_t Written = 0; Written < DataSize; Written += Piece) BuiltInFileIOTable.Write(Handle, Buffer, Piece);
    BuiltInFileIOTable.Close(Handle);
  }
  // Removed once, after all iterations, not inside the timed loop.
  std::remove(Name.c_str());
  State.SetBytesProcessed(State.iterations() * DataSize);
}
BENCHMARK(BM_FileTableWrites)->Arg(4);

} // namespace

BENCHMARK_MAIN();
