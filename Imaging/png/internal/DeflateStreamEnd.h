// Continuing a raw deflate stream that an engine has ended. Engines that compress a whole buffer
// at a time (libdeflate) always mark their last block final; to join such pieces into one
// stream, the final block is found by walking the blocks (decoding their symbols without
// producing output), its final bit is cleared and an empty stored block after it brings the
// stream to a byte boundary, as a sync flush would.
#pragma once
#include "PngInternalOnly.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ImagingNetworkGraphics {

// Bit positions, counted from the first bit of the stream (bits are read lowest first).
struct TDeflateFinalBlock {
  uint64_t Header = 0; // the block's final bit
  uint64_t End = 0;    // just after its end-of-block code
};

// Raises EZCompressionError when Data is not one complete deflate stream.
TDeflateFinalBlock FindFinalDeflateBlock(const uint8_t* Data, size_t Length);

// Makes the complete raw deflate stream in Stream[Start..] one that goes on: the final block no
// longer final and the data ending at a byte boundary, so another piece can follow it.
void ContinueDeflateStream(std::vector<uint8_t>& Stream, size_t Start);

} // namespace ImagingNetworkGraphics
