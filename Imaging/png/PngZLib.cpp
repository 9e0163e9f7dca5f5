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
  while (!FEnded) {
    FStream->next_out = Scratch;
    FStream->avail_out = sizeof(Scratch);
    const int Code = inflate(FStream, Z_NO_FLUSH);
    if (Code == Z_STREAM_END)
      FEnded = true;
    else if (Code != Z_OK)
      throw EZDecompressionError(ZLibMessage(Code));
  }
}

void DeflateBuffer(const uint8_t* Data, size_t Size, int32_t Level, int32_t Strategy,
                   std::vector<uint8_t>& Output) {
  // zlib itself would also take its RLE and fixed strategies; the PNG options offer only these.
  if (Strategy < Z_DEFAULT_STRATEGY || Strategy > Z_HUFFMAN_ONLY)
    throw EZCompressionError(ZLibMessage(Z_STREAM_ERROR));
  z_stream Stream{};
  int Code = deflateInit2(&Stream, Level, Z_DEFLATED, 15, 8, Strategy);
  if (Code != Z_OK)
    throw EZCompressionError(ZLibMessage(Code));
  const size_t Start = Output.size();
  try {
    Output.resize(Start + deflateBound(&Stream, static_cast<uLong>(Size)));
  } catch (...) {
    deflateEnd(&Stream);
    throw;
  }
  Stream.next_in = const_cast<Bytef*>(Data);
  Stream.next_out = Output.data() + Start;
  size_t InLeft = Size;
  size_t OutLeft = Output.size() - Start;
  do {
    const uInt InChunk = static_cast<uInt>(InLeft < MaxZLibChunk ? InLeft : MaxZLibChunk);
    const uInt OutChunk = static_cast<uInt>(OutLeft < MaxZLibChunk ? OutLeft : MaxZLibChunk);
    Stream.avail_in = InChunk;
    Stream.avail_out = OutChunk;
    Code = deflate(&Stream, InChunk == InLeft ? Z_FINISH : Z_NO_FLUSH);
    InLeft -= InChunk - Stream.avail_in;
    OutLeft -= OutChunk - Stream.avail_out;
  } while (Code == Z_OK);
  const size_t Written = Stream.total_out;
  deflateEnd(&Stream);
  if (Code != Z_STREAM_END)
    throw EZCompressionError(ZLibMessage(Code));
  Output.resize(Start + Written);
}

} // namespace ImagingNetworkGraphics
