// Copying image records of the imaging core into display bitmaps. A display bitmap is a
// QImage of Format_ARGB32: 4 bytes per pixel, blue, green, red, alpha in memory (on the
// little-endian machines this program runs on), alpha straight, not premultiplied.
#pragma once

#include <QImage>
#include <cstdint>

#include "ImagingTypes.h"

// Makes Bitmap the size of Image and copies the whole image into it.
// Precondition: IsImageDataValid(Image).
void ImageDataToDisplayBitmap(const TImageData& Image, QImage& Bitmap);

// Copies the Width x Height rectangle at (SrcX, SrcY) of Image to (DstX, DstY) of Bitmap,
// clipped to both. Preconditions: IsImageDataValid(Image) and Bitmap is not null. A bitmap
// of another QImage format is converted to Format_ARGB32 first.
void CopyRegionToDisplayBitmap(const TImageData& Image, QImage& Bitmap, int32_t SrcX, int32_t SrcY,
                               int32_t Width, int32_t Height, int32_t DstX, int32_t DstY);

// Writes the display pixel (B, G, R, A) for one source pixel of a format that is not special
// (block-compressed and 1-bit formats have no addressable pixels).
void FetchDisplayPixel(const uint8_t* Src, uint8_t* Dst, const TImageFormatInfo& Info,
                       PPalette32 Palette);
