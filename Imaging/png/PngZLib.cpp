#include "PngZLib.h"

#include <zlib.h>

#ifdef TESSARY_ISAL_SONAME
#include <isa-l/igzip_lib.h>
#endif

#include <climits>
#include <string>

#include "png/IsalInflate.h"

namespace ImagingNetworkGraphics {

namespace {

std::string ZLibMessage(int Code) { return std::string("zlib: ") + zError(Code); }

// zlib counts in uInt; hand over at most this much per call.
constexpr size_t MaxZLibChunk = UINT_MAX;

} // namespace

TZLibInflater::TZLibInflater(const uint8_t* Data, size_t Size, TInflateEngine Engine) {
  // Sizes above 4 GiB cannot come from a 32-bit I/O layer.
  const size_t Available = Size < MaxZLibChunk ? Size : MaxZLibChunk;
#ifdef TESSARY_ISAL_SONAME
  if (Engine == TInflateEngine::Fastest) FIsalEntries = IsalInflate();
  if (FIsalEntries) {
    FIsal = new inflate_state;
    FIsalEntries->Init(FIsal);
    FIsal->crc_flag = ISAL_ZLIB; // the zlib header and the Adler-32 after the data are checked
    FIsal->next_in = const_cast<uint8_t*>(Data);
    FIsal->avail_in = uint32_t(Available);
    return;
  }
#else
  (void)Engine;
#endif
  FStream = new z_stream{};
  FStream->next_in = const_cast<Bytef*>(Data);
  FStream->avail_in = 0;
  const int Code = inflateInit(FStream);
  if (Code != Z_OK) {
    delete FStream;
    throw EZDecompressionError(ZLibMessage(Code));
  }
  FStream->avail_in = static_cast<uInt>(Available);
}

TZLibInflater::~TZLibInflater() {
  if (FStream) inflateEnd(FStream);
  delete FStream;
#ifdef TESSARY_ISAL_SONAME
  delete FIsal;
#endif
}

size_t TZLibInflater::Step(uint8_t* Buffer, size_t Count) {
  const uInt Chunk = static_cast<uInt>(Count < MaxZLibChunk ? Count : MaxZLibChunk);
#ifdef TESSARY_ISAL_SONAME
  if (FIsal) {
    FIsal->next_out = Buffer;
    FIsal->avail_out = Chunk;
    const int Code = FIsalEntries->Inflate(FIsal);
    const size_t Produced = Chunk - FIsal->avail_out;
    // Corrupt data, a wrong header or checksum all read as zlib's "data error", a preset
    // dictionary (which PNG does not allow) as its "need dictionary".
    if (Code == ISAL_NEED_DICT) throw EZDecompressionError(ZLibMessage(Z_NEED_DICT));
    if (Code < 0) throw EZDecompressionError(ZLibMessage(Z_DATA_ERROR));
    if (FIsal->block_state == ISAL_BLOCK_FINISH)
      FEnded = true;
    else if (Produced == 0 && FIsal->avail_in == 0)
      // The input ran out: the stream was cut short.
      throw EZDecompressionError(ZLibMessage(Z_BUF_ERROR));
    return Produced;
  }
#endif
  FStream->next_out = Buffer;
  FStream->avail_out = Chunk;
  const int Code = inflate(FStream, Z_NO_FLUSH);
  const size_t Produced = Chunk - FStream->avail_out;
  if (Code == Z_STREAM_END)
    FEnded = true;
  else if (Code != Z_OK)
    // Z_BUF_ERROR here means the input ran out: the stream was cut short.
    throw EZDecompressionError(ZLibMessage(Code));
  return Produced;
}

void TZLibInflater::Read(uint8_t* Buffer, size_t Count) {
  while (Count > 0) {
    if (FEnded)
      RaiseImagingError("Compressed image data ends before the last image row.", {});
    const size_t Produced = Step(Buffer, Count);
    Buffer += Produced;
    Count -= Produced;
  }
}

void TZLibInflater::Finish() {
  uint8_t Scratch[4096];
  size_t Discarded = 0;
  while (!FEnded && Discarded < MaxTrailingBytes) Discarded += Step(Scratch, sizeof(Scratch));
}

} // namespace ImagingNetworkGraphics
