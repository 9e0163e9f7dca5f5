// Block codecs of the block-compressed formats, over whole images. Internal to the special
// format module; ImagingSpecialFormats.h is the interface.
//
// Blocks cover 4 x 4 pixels and are stored block row by block row. The images normally have
// sizes that are multiples of 4; when they do not, decoders write only pixels inside the image
// and encoders repeat the last column and row to fill the outer blocks.
#pragma once

#include <cstdint>

#include "ImagingTypes.h"

namespace SpecialBlocks {

// DXT1 (8-byte blocks, optional 1-bit transparency), DXT3 (explicit 4-bit alpha) and DXT5
// (interpolated alpha), to and from A8R8G8B8 pixels.
void DecodeDXT(const uint8_t* Src, TColor32Rec* Dst, int32_t Width, int32_t Height, TImageFormat Format);
void EncodeDXT(const TColor32Rec* Src, uint8_t* Dst, int32_t Width, int32_t Height, TImageFormat Format);

// BTC: two gray levels and a 16-bit selection mask per block, to and from Gray8 pixels.
void DecodeBTC(const uint8_t* Src, uint8_t* Dst, int32_t Width, int32_t Height);
void EncodeBTC(const uint8_t* Src, uint8_t* Dst, int32_t Width, int32_t Height);

// ATI1N: one interpolated-value block per 4 x 4 gray pixels (Gray8).
void DecodeATI1N(const uint8_t* Src, uint8_t* Dst, int32_t Width, int32_t Height);
void EncodeATI1N(const uint8_t* Src, uint8_t* Dst, int32_t Width, int32_t Height);

// ATI2N: two such blocks, red then green; decodes to A8R8G8B8 with blue 0 and alpha 255.
void DecodeATI2N(const uint8_t* Src, TColor32Rec* Dst, int32_t Width, int32_t Height);
void EncodeATI2N(const TColor32Rec* Src, uint8_t* Dst, int32_t Width, int32_t Height);

} // namespace SpecialBlocks
