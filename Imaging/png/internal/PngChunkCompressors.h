// The deflate engines behind the PNG writers. Each compresses one chunk of a longer stream as raw
// deflate: zlib primed with the bytes that precede the chunk (up to the 32 KiB window) so matches
// reach back across the chunk boundary, libdeflate afresh; each chunk ends byte-aligned (a sync
// flush, or an empty stored block) but the last, which ends the stream, so chunks compressed
// apart join into one valid stream.
#pragma once
#include "PngInternalOnly.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "png/ImagingNetworkGraphics.h"

namespace ImagingNetworkGraphics {

// Deflate's window: the most a chunk can refer back to.
constexpr size_t DeflateWindowSize = 32 * 1024;

// What a chunk's rows hold: engines may compress each kind at its own level.
enum class TChunkRows : uint8_t {
  Filtered,   // rows each with the filter that suits it, or palette indexes
  Unfiltered, // RGBA rows left as they are (see TPngRowWriter)
};

class TChunkCompressor {
public:
  virtual ~TChunkCompressor() = default;
  // Appends the raw deflate data of Data (Length bytes, preceded in the stream by the
  // DictionaryLength bytes at Dictionary) to Output.
  virtual void Compress(const uint8_t* Dictionary, size_t DictionaryLength, const uint8_t* Data, size_t Length,
                        bool Last, TChunkRows Rows, std::vector<uint8_t>& Output) = 0;
};

// The engine and settings for a compression choice, the kind of rows (palette indexes or
// filtered RGBA) and the length of the whole stream.
std::unique_ptr<TChunkCompressor> CreateChunkCompressor(TPngCompression Compression, bool IndexedRows,
                                                        size_t StreamLength);

// About how many bytes Data deflates to, found by compressing it at the fastest level: enough to
// tell which of two encodings of the same rows compresses better, at a small part of the cost.
size_t TrialDeflatedSize(const uint8_t* Data, size_t Length);

// zlib at a level (0-9) and strategy (0 default, 1 filtered, 2 Huffman only) as a caller names
// them; others raise EZCompressionError "zlib: stream error".
std::unique_ptr<TChunkCompressor> CreateZLibChunkCompressor(int32_t Level, int32_t Strategy);

// FLEVEL of the zlib header (0 fastest .. 3 maximum), as zlib itself writes it; it only
// informs readers.
uint8_t ZLibHeaderLevel(TPngCompression Compression);
uint8_t ZLibHeaderLevel(int32_t Level, int32_t Strategy);

} // namespace ImagingNetworkGraphics
