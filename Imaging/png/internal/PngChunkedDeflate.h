// One zlib stream compressed in chunks, on worker threads when there is more than one chunk.
// Input is cut into chunks of a given size; each is deflated on its own (primed with the 32 KiB
// before it, see PngChunkCompressors.h) while the caller goes on producing rows, and the
// compressed chunks are handed out in order with the zlib header before them and the combined
// Adler-32 after them. At most a few chunks per worker are in flight, so memory stays bounded
// however long the stream is; a stream of one chunk is compressed on the caller's thread and
// starts no thread at all.
#pragma once
#include "PngInternalOnly.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "PngChunkCompressors.h"

namespace ImagingNetworkGraphics {

class TChunkedDeflater {
public:
  using TOutput = std::function<void(const uint8_t* Data, size_t Length)>;
  // Makes the engine for one thread; called on the workers, so it must be safe to call at once.
  using TCompressorMaker = std::function<std::unique_ptr<TChunkCompressor>()>;
  // HeaderLevel: FLEVEL of the zlib header; Threads: workers to use, 0 for one per core;
  // ChunkSize: input bytes per chunk; ExpectedLength: the bytes that will be written, as far as
  // known (memory is set aside for them up to a chunk). The caller's engine is made at once, so
  // settings the engine refuses raise here.
  TChunkedDeflater(TCompressorMaker MakeCompressor, uint8_t HeaderLevel, int32_t Threads, size_t ChunkSize,
                   size_t ExpectedLength, TOutput Output);
  // Stops the workers; output not yet handed out is dropped.
  ~TChunkedDeflater();
  TChunkedDeflater(const TChunkedDeflater&) = delete;
  TChunkedDeflater& operator=(const TChunkedDeflater&) = delete;

  // Rows of another kind than the bytes before them start a new chunk.
  void Write(const uint8_t* Data, size_t Length, TChunkRows Rows = TChunkRows::Filtered);
  // Compresses what is left, hands out everything and ends the stream. Raises EZCompressionError
  // (also for a failure on a worker).
  void Finish();

private:
  struct TState;
  std::unique_ptr<TState> F;
};

} // namespace ImagingNetworkGraphics
