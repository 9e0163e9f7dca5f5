#include "PngChunkedDeflate.h"

#include <pthread.h>
#include <signal.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#ifdef TESSARY_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "ImagingHugePages.h"
#include "PngChunkCompressors.h"
#include "PngZLib.h"

namespace ImagingNetworkGraphics {

namespace {

using TInputBuffer = std::vector<uint8_t, THugePageAllocator<uint8_t>>;

struct TDeflateJob {
  TInputBuffer Input; // the dictionary (the bytes before the chunk), then the chunk
  size_t DictionaryLength = 0;
  TChunkRows Rows = TChunkRows::Filtered;
  bool Last = false;
  std::vector<uint8_t> Output;
  uint32_t Adler = 1; // of the chunk alone
  bool Done = false;
  std::exception_ptr Error;

  size_t Length() const { return Input.size() - DictionaryLength; }
};

uint32_t Adler32(const uint8_t* Data, size_t Length) {
#ifdef TESSARY_HAVE_LIBDEFLATE
  return libdeflate_adler32(1, Data, Length); // vectorised: a third of zlib's time
#else
  return uint32_t(adler32_z(1, Data, Length));
#endif
}

void RunJob(TDeflateJob& Job, TChunkCompressor& Compressor) {
  const uint8_t* Data = Job.Input.data() + Job.DictionaryLength;
  Job.Adler = Adler32(Data, Job.Length());
  Compressor.Compress(Job.Input.data(), Job.DictionaryLength, Data, Job.Length(), Job.Last, Job.Rows, Job.Output);
}

} // namespace

struct TChunkedDeflater::TState {
  TCompressorMaker MakeCompressor;
  uint8_t HeaderLevel = 0;
  size_t WorkerCount;
  size_t ChunkSize;
  TOutput Output;
  std::unique_ptr<TDeflateJob> Current = std::make_unique<TDeflateJob>();
  std::unique_ptr<TChunkCompressor> Local; // for chunks compressed on the caller's thread
  uint32_t Adler = 1;
  bool HeaderWritten = false;
  bool Finished = false;

  std::mutex Mutex;
  std::condition_variable WorkReady;
  std::condition_variable JobDone;
  std::deque<std::shared_ptr<TDeflateJob>> Waiting;  // not yet taken by a worker
  std::deque<std::shared_ptr<TDeflateJob>> InFlight; // every job handed to the workers, in stream order
  std::vector<std::thread> Workers;
  bool Stopping = false;
  // Buffers of jobs already written out, reused by later jobs: a fresh buffer of megabytes is
  // faulted in page by page on first touch, which cost a quarter of a sheet's processor time.
  // Only the caller's thread takes and returns them.
  std::vector<TInputBuffer> SpareInputs;
  std::vector<std::vector<uint8_t>> SpareOutputs;

  template <typename TBuffer>
  static TBuffer TakeSpare(std::vector<TBuffer>& Spares) {
    if (Spares.empty()) return {};
    TBuffer Buffer = std::move(Spares.back());
    Spares.pop_back();
    Buffer.clear();
    return Buffer;
  }
  std::unique_ptr<TDeflateJob> NewJob() {
    auto Job = std::make_unique<TDeflateJob>();
    Job->Input = TakeSpare(SpareInputs);
    Job->Output = TakeSpare(SpareOutputs);
    return Job;
  }
  void Recycle(TDeflateJob& Job) {
    SpareInputs.push_back(std::move(Job.Input));
    SpareOutputs.push_back(std::move(Job.Output));
  }

  void Work() {
    std::unique_ptr<TChunkCompressor> Compressor;
    for (;;) {
      std::shared_ptr<TDeflateJob> Job;
      {
        std::unique_lock<std::mutex> Lock(Mutex);
        WorkReady.wait(Lock, [&] { return Stopping || !Waiting.empty(); });
        if (Stopping) return;
        Job = Waiting.front();
        Waiting.pop_front();
      }
      try {
        if (!Compressor) Compressor = MakeCompressor();
        RunJob(*Job, *Compressor);
      } catch (...) {
        Job->Error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> Lock(Mutex);
        Job->Done = true;
      }
      JobDone.notify_all();
    }
  }

  void Emit(TDeflateJob& Job) {
    if (Job.Error) std::rethrow_exception(Job.Error);
    if (!HeaderWritten) {
      // CMF: deflate with a 32 KiB window; FLG: the level, then the check bits that make the
      // two bytes a multiple of 31.
      const uint8_t Cmf = 0x78;
      uint8_t Flg = uint8_t(HeaderLevel << 6);
      Flg = uint8_t(Flg + (31 - (Cmf * 256 + Flg) % 31) % 31);
      const uint8_t Header[2] = {Cmf, Flg};
      Output(Header, 2);
      HeaderWritten = true;
    }
    Adler = uint32_t(adler32_combine(Adler, Job.Adler, z_off_t(Job.Length())));
    if (!Job.Output.empty()) Output(Job.Output.data(), Job.Output.size());
  }

  void EmitFront(std::unique_lock<std::mutex>& Lock) {
    JobDone.wait(Lock, [&] { return InFlight.front()->Done; });
    const std::shared_ptr<TDeflateJob> Job = InFlight.front();
    InFlight.pop_front();
    Lock.unlock();
    Emit(*Job);
    Recycle(*Job);
    Lock.lock();
  }

  void CompressHere(TDeflateJob& Job) {
    RunJob(Job, *Local);
    Emit(Job);
    Recycle(Job);
  }

  void Submit(std::unique_ptr<TDeflateJob> Job) {
    if (WorkerCount <= 1 || (Job->Last && Workers.empty())) {
      CompressHere(*Job);
      return;
    }
    if (Workers.empty()) StartWorkers();
    std::unique_lock<std::mutex> Lock(Mutex);
    std::shared_ptr<TDeflateJob> Shared(std::move(Job));
    Waiting.push_back(Shared);
    InFlight.push_back(Shared);
    WorkReady.notify_one();
    // One chunk waiting beyond those at work keeps the workers busy while the first in line is
    // written out; more would only hold memory.
    while (InFlight.size() > WorkerCount + 1) EmitFront(Lock);
  }

  // Workers start with every signal blocked, so signals reach the thread that makes the rows:
  // a program's handler (which may remove unfinished outputs) never runs beside it.
  void StartWorkers() {
    sigset_t All, Saved;
    sigfillset(&All);
    pthread_sigmask(SIG_BLOCK, &All, &Saved);
    try {
      for (size_t I = 0; I < WorkerCount; ++I) Workers.emplace_back([this] { Work(); });
    } catch (...) {
      pthread_sigmask(SIG_SETMASK, &Saved, nullptr);
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &Saved, nullptr);
  }

  // Hands the chunk being filled to compression and starts the next, primed with the window of
  // input before it.
  void StartNextChunk(TChunkRows Rows) {
    std::unique_ptr<TDeflateJob> Next = NewJob();
    const size_t Dictionary = std::min(DeflateWindowSize, Current->Input.size());
    Next->Input.reserve(Dictionary + ChunkSize);
    Next->Input.assign(Current->Input.end() - ptrdiff_t(Dictionary), Current->Input.end());
    Next->DictionaryLength = Dictionary;
    Next->Rows = Rows;
    Submit(std::exchange(Current, std::move(Next)));
  }

  void Drain() {
    std::unique_lock<std::mutex> Lock(Mutex);
    while (!InFlight.empty()) EmitFront(Lock);
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> Lock(Mutex);
      Stopping = true;
    }
    WorkReady.notify_all();
    for (std::thread& Worker : Workers) Worker.join();
    Workers.clear();
  }
};

TChunkedDeflater::TChunkedDeflater(TCompressorMaker MakeCompressor, uint8_t HeaderLevel, int32_t Threads,
                                   size_t ChunkSize, size_t ExpectedLength, TOutput Output)
    : F(std::make_unique<TState>()) {
  F->MakeCompressor = std::move(MakeCompressor);
  F->HeaderLevel = HeaderLevel;
  F->Local = F->MakeCompressor();
  F->WorkerCount = Threads > 0 ? size_t(Threads) : std::max(1u, std::thread::hardware_concurrency());
  F->Output = std::move(Output);
  F->ChunkSize = std::max(ChunkSize, size_t(64 * 1024));
  // Grown by doubling, a chunk's buffer would be copied and faulted in again and again; a whole
  // chunk for a small image would cost a huge page for every image of a batch.
  F->Current->Input.reserve(std::min(F->ChunkSize, ExpectedLength));
}

TChunkedDeflater::~TChunkedDeflater() { F->Stop(); }

void TChunkedDeflater::Write(const uint8_t* Data, size_t Length, TChunkRows Rows) {
  if (!F->Current) throw EZCompressionError("The compressed stream was broken off by an earlier failure.");
  if (Length == 0) return;
  if (F->Current->Length() == 0) F->Current->Rows = Rows;
  else if (F->Current->Rows != Rows) F->StartNextChunk(Rows);
  while (Length > 0) {
    TDeflateJob& Job = *F->Current;
    const size_t Room = F->ChunkSize - Job.Length();
    const size_t Take = std::min(Room, Length);
    Job.Input.insert(Job.Input.end(), Data, Data + Take);
    Data += Take;
    Length -= Take;
    if (Job.Length() < F->ChunkSize) break;
    F->StartNextChunk(Rows);
  }
}

void TChunkedDeflater::Finish() {
  if (F->Finished) return;
  // A failed hand-over leaves no chunk to fill: the stream cannot be ended any more.
  if (!F->Current) throw EZCompressionError("The compressed stream was broken off by an earlier failure.");
  F->Current->Last = true;
  F->Submit(std::move(F->Current));
  F->Drain();
  F->Stop();
  const uint8_t Trailer[4] = {uint8_t(F->Adler >> 24), uint8_t(F->Adler >> 16), uint8_t(F->Adler >> 8),
                              uint8_t(F->Adler)};
  F->Output(Trailer, 4);
  F->Finished = true;
}

} // namespace ImagingNetworkGraphics
