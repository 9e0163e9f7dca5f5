// Block-compressed and 1-bit formats (DXT1, DXT3, DXT5, BTC, ATI1N, ATI2N, Binary). They have no
// pixel accessors: their pixels are reached only by decoding the whole image into its nearest
// ordinary format (SpecialNearestFormat of the description) and encoding it back.
#pragma once

#include "ImagingTypes.h"

// Decodes the special-format Image into Dst, the pixel buffer of an image of the same Width and
// Height in the format's nearest ordinary format. Only pixels inside that image are written.
void DecodeSpecialImage(const TImageData& Image, void* Dst, TImageFormat Format);
// Encodes Src (pixels of an image of Image's size in the nearest ordinary format) into the
// freshly created special-format Image. Every byte of every block is written.
void EncodeSpecialImage(const void* Src, TImageData& Image, TImageFormat Format);

// Stretches Image (nearest sampling, no padding) to the size DstInfo's dimension rule asks for.
// True when the size had to change.
bool FitToBlockSize(TImageData& Image, const TImageFormatInfo& DstInfo);

// The conversion ConvertImageData takes when the source or the destination format is special:
// decode, convert through the nearest ordinary formats, fit to whole blocks, encode. Image is
// replaced (Tag zero). Faults propagate to the caller, which reports them.
void ConvertSpecialFormat(TImageData& Image, const TImageFormatInfo& SrcInfo, const TImageFormatInfo& DstInfo);
