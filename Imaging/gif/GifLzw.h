// LZW coding of GIF image data: collecting an image's data sub-blocks, decoding them into an
// 8-bit index buffer and encoding an index buffer back into sub-blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "ImagingIO.h"

// One image's data exactly as stored in the file: the minimum code size byte, then the
// length-prefixed sub-blocks up to and including the zero-length terminator.
using TGifDataBlocks = std::vector<uint8_t>;

// Copies one image's data from Handle (through CurrentIO) into Dest. Stops after the terminator
// or at the end of the input, so a truncated file yields a shorter copy.
void CollectImageDataBlocks(TIOHandle Handle, TGifDataBlocks& Dest);

// Decodes Source into Dest (Width * Height bytes, rows of Width bytes), which comes zero-filled
// as a newly created frame does. Interlaced selects the four-pass row order. Raises
// EImagingError "Error when decoding GIF LZW data" on bad data; a stream that ends early with
// an end code leaves the pixels it did not reach at 0.
void DecodeLzwData(const TGifDataBlocks& Source, int32_t Width, int32_t Height, bool Interlaced,
                   uint8_t* Dest);

// Writes the minimum code size byte, the code stream in 255-byte sub-blocks and the terminator.
void EncodeLzwData(const TIOTable& IO, TIOHandle Handle, const uint8_t* Data, int32_t Width,
                   int32_t Height, int32_t BitsPerPixel, bool Interlaced);

// The row that follows Row in GIF interlaced order; Pass (0..3, start at 0) is updated. After the
// last row of the last pass the result is at or beyond Height.
int32_t AdvanceInterlacedRow(int32_t Row, int32_t Height, int32_t& Pass);
