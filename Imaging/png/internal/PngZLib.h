// The zlib side of the PNG decoder: inflating a frame's IDAT stream piece by piece as its rows
// are needed. (Deflating is in PngChunkedDeflate.)
#pragma once
#include "PngInternalOnly.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ImagingErrors.h"

struct z_stream_s;
struct inflate_state;

namespace ImagingNetworkGraphics {

struct TIsalInflate;

// zlib failures; the message is "zlib: " and zlib's own text ("data error", "buffer error").
class EZDecompressionError : public EBaseException {
public:
  using EBaseException::EBaseException;
};
class EZCompressionError : public EBaseException {
public:
  using EBaseException::EBaseException;
};

// Which library inflates: ISA-L where the build and the system have it (about 2.5 times zlib's
// speed), else zlib; or zlib in any case.
enum class TInflateEngine { Fastest, ZLib };

// Inflates one complete zlib stream (with its Adler-32 check) held in memory. The image rows are
// pulled out with Read in the order they are stored, so no buffer for the whole decompressed
// stream is needed; Finish then checks that the rest of the stream is intact.
class TZLibInflater {
public:
  TZLibInflater(const uint8_t* Data, size_t Size, TInflateEngine Engine = TInflateEngine::Fastest);
  ~TZLibInflater();
  TZLibInflater(const TZLibInflater&) = delete;
  TZLibInflater& operator=(const TZLibInflater&) = delete;

  // Fills Buffer with exactly Count bytes; raises EZDecompressionError for corrupt or truncated
  // data and EImagingError when the stream ends before Count bytes came out.
  void Read(uint8_t* Buffer, size_t Count);
  // Decompresses what follows the rows (and discards it) so that a damaged stream end or a
  // wrong checksum is still reported. Extra data beyond MaxTrailingBytes is left unread: a
  // stream that goes on long after the rows (a few bytes of header over a zlib bomb) would
  // otherwise cost time out of all proportion to the image.
  void Finish();
  static constexpr size_t MaxTrailingBytes = 64 * 1024;

private:
  // One step of inflating into Buffer (Count bytes at most); returns the bytes produced.
  size_t Step(uint8_t* Buffer, size_t Count);
  z_stream_s* FStream = nullptr;
  inflate_state* FIsal = nullptr;
  const TIsalInflate* FIsalEntries = nullptr;
  bool FEnded = false;
};

} // namespace ImagingNetworkGraphics
