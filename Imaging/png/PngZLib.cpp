#include "png/PngZLib.h"

#include <zlib.h>

#include <climits>
#include <string>

namespace ImagingNetworkGraphics {

namespace {

std::string ZLibMessage(int Code) { return std::string("zlib: ") + zError(Code); }

// zlib counts in uInt; hand over at most this much per call.
constexpr size_t MaxZLibChunk = UINT_MAX;

} // namespace

TZLibInflater::TZLibInflater(const uint8_t* Data, size_t Size) : FStream(new z_stream{}) {
  FStream->next_in = const_cast<Bytef*>(Data);
  FStream->avail_in = 0;
  const int Code = inflateInit(FStream);
  if (Code != Z_OK) {
    delete FStream;
    throw EZDecompressionError(ZLibMessage(Code));
  }
  // Sizes above 4 GiB cannot come from a 32-bit I/O layer.
  FStream->avail_in = static_cast<uInt>(Size < MaxZLibChunk ? Size : MaxZLibChunk);
}

TZLibInflater::~TZLibInflater() {
  inflateEnd(FStream);
  delete FStream;
}

void TZLibInflater::Read(uint8_t* Buffer, size_t Count) {
  while (Count > 0) {
    if (FEnded)
      RaiseImagingError("Compressed image data ends before the last image row.", {});
    const uInt Chunk = static_cast<uInt>(Count < MaxZLibChunk ? Count : MaxZLibChunk);
    FStream->next_out = Buffer;
    FStream->avail_out = Chunk;
    const int Code = inflate(FStream, Z_NO_FLUSH);
    const size_t Produced = Chunk - FStream->avail_out;
    Buffer += Produced;
    Count -= Produced;
    if (Code == Z_STREAM_END)
      FEnded = true;
    else if (Code != Z_OK)
      // Z_BUF_ERROR here means the input ran out: the stream was cut short.
      throw EZDecompressionError(ZLibMessage(Code));
  }
}

void TZLibInflater::Finish() {
  uint8_t Scratch[4096];
  size_t Discarded = 0;
  while (!FEnded && Discarded < MaxTrailingBytes) {
    FStream->next_out = Scratch;
    FStream->avail_out = sizeof(Scratch);
    const int Code = inflate(FStream, Z_NO_FLUSH);
    Discarded += sizeof(Scratch) - FStream->avail_out;
    if (Code == Z_STREAM_END)
      FEnded = true;
    else if (Code != Z_OK)
      throw EZDecompressionError(ZLibMessage(Code));
  }
}

TZLibDeflater::TZLibDeflater(int32_t Level, int32_t Strategy, std::vector<uint8_t>& Output)
    : FStream(new z_stream{}), FOutput(Output) {
  // zlib itself would also take its RLE and fixed strategies; the PNG options offer only these.
  int Code = Z_STREAM_ERROR;
  if (Strategy >= Z_DEFAULT_STRATEGY && Strategy <= Z_HUFFMAN_ONLY)
    Code = deflateInit2(FStream, Level, Z_DEFLATED, 15, 8, Strategy);
  if (Code != Z_OK) {
    delete FStream;
    throw EZCompressionError(ZLibMessage(Code));
  }
}

TZLibDeflater::~TZLibDeflater() {
  deflateEnd(FStream);
  delete FStream;
}

void TZLibDeflater::Deflate(const uint8_t* Data, size_t Size, int Flush) {
  // Output goes through a small block appended as it fills, which costs less than clearing and
  // mapping a buffer for deflate's worst case.
  uint8_t Block[1 << 16];
  FStream->next_in = const_cast<Bytef*>(Data);
  for (;;) {
    const uInt InChunk = static_cast<uInt>(Size < MaxZLibChunk ? Size : MaxZLibChunk);
    const int ChunkFlush = InChunk == Size ? Flush : Z_NO_FLUSH;
    FStream->avail_in = InChunk;
    int Code;
    do {
      FStream->next_out = Block;
      FStream->avail_out = sizeof(Block);
      Code = deflate(FStream, ChunkFlush);
      if (Code != Z_OK && Code != Z_STREAM_END && Code != Z_BUF_ERROR)
        throw EZCompressionError(ZLibMessage(Code));
      FOutput.insert(FOutput.end(), Block, Block + (sizeof(Block) - FStream->avail_out));
    } while (FStream->avail_out == 0 || (ChunkFlush == Z_FINISH && Code != Z_STREAM_END));
    Size -= InChunk;
    if (Size == 0)
      return;
  }
}

void TZLibDeflater::Write(const uint8_t* Data, size_t Size) { Deflate(Data, Size, Z_NO_FLUSH); }

void TZLibDeflater::Finish() { Deflate(nullptr, 0, Z_FINISH); }

} // namespace ImagingNetworkGraphics
