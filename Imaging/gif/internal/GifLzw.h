// LZW coding of GIF image data: collecting an image's data sub-blocks, decoding them into an
// 8-bit index buffer and encoding an index buffer back into sub-blocks.
#pragma once
#include "GifInternalOnly.h"

#include <cstdint>
#include <vector>

#include "ImagingIO.h"

// One image's data exactly as stored in the file: the minimum code size byte, then the
// length-prefixed sub-blocks up to and including the zero-length terminator.
using TGifDataBlocks = std::vector<uint8_t>;

// Copies one image's data from Handle (through IO) into Dest. Stops after the terminator or at
// the end of the input, so a truncated file yields a shorter copy.
void CollectImageDataBlocks(const TIOTable& IO, TIOHandle Handle, TGifDataBlocks& Dest);

// How a decoder reads a code stream. The format allows minimum code sizes of 2 to 8 and this
// library has always read up to 9 (codes are at most 12 bits either way). Chromium reads 0 to 8
// (0 has the single literal 0) and ends a frame at a code its table does not have yet; the
// product's browser rules also read 9 to 11, which Chromium shows nothing of, and warn about them.
struct TLzwCodeSizes {
  uint32_t Smallest;
  uint32_t Largest;
  // A code past the next free table entry ends the frame (otherwise it reads as that entry), as
  // does a first code after a clear code that is no literal; an end code right after a clear
  // code ends it too (otherwise it reads as the literal 1, an old quirk of this library's).
  bool StopAtInvalidCode = false;
};
constexpr TLzwCodeSizes LibraryCodeSizes{2, 9, false};
constexpr TLzwCodeSizes BrowserCodeSizes{0, 11, true};
// The largest minimum code size Chromium decodes.
constexpr uint32_t BrowserLargestDecodedCodeSize = 8;

// How far a code stream got.
struct TLzwDecodeResult {
  int64_t Decoded = 0;         // pixels written, in stored order (interlaced: pass by pass)
  bool EndedByEndCode = false; // an end code came before the frame was full
  bool CodeSizeRejected = false;
  bool InvalidCode = false;    // StopAtInvalidCode: decoding ended at a code the table lacks
};

// Decodes as much of Source into Dest (Width * Height bytes, rows of Width bytes) as it holds,
// never raising for bad data. Interlaced selects the four-pass row order, and then every row is
// written (0 where the data did not reach); otherwise the pixels not reached are left as they
// were, so Dest should come zero-filled as a newly created frame does.
TLzwDecodeResult DecodeLzwPixels(const TGifDataBlocks& Source, int32_t Width, int32_t Height,
                                 bool Interlaced, uint8_t* Dest, TLzwCodeSizes CodeSizes);

// The library's decoding: DecodeLzwPixels with LibraryCodeSizes, raising EImagingError "Error
// when decoding GIF LZW data" unless the frame is complete. A stream that ends early with an end
// code is complete: the pixels it did not reach stay 0.
void DecodeLzwData(const TGifDataBlocks& Source, int32_t Width, int32_t Height, bool Interlaced,
                   uint8_t* Dest);

// Writes the minimum code size byte, the code stream in 255-byte sub-blocks and the terminator.
void EncodeLzwData(const TIOTable& IO, TIOHandle Handle, const uint8_t* Data, int32_t Width,
                   int32_t Height, int32_t BitsPerPixel, bool Interlaced);

// The row that follows Row in GIF interlaced order; Pass (0..3, start at 0) is updated. After the
// last row of the last pass the result is at or beyond Height.
int32_t AdvanceInterlacedRow(int32_t Row, int32_t Height, int32_t& Pass);
