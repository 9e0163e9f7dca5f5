// Median-cut colour reduction: builds a palette of at most MaxColors entries for the pixels of
// an ordinary (non-indexed, non-special) image and maps those pixels to palette indices.
#pragma once

#include <cstdint>

#include "ImagingTypes.h"

// The steps of MedianCutReduce, combinable as a bit set. The histogram, the boxes and the box
// count persist between calls on one thread, so a caller may count several images with
// rsCountColors before a single rsBuildPalette.
enum TReduceStep : uint32_t {
  rsNewHistogram = 1u << 0, // forget every counted colour
  rsCountColors = 1u << 1,  // add the PixelCount pixels at Src to the histogram
  rsBuildPalette = 1u << 2, // split the histogram into boxes and write DstPalette
  rsMapPixels = 1u << 3,    // write the box index of every pixel at Src to Dst
};
using TReduceSteps = uint32_t;
constexpr TReduceSteps AllReduceSteps = rsNewHistogram | rsCountColors | rsBuildPalette | rsMapPixels;

// MaxColors is limited to 2..4096; DstPalette receives MaxColors entries. ChannelMask is ANDed
// into every channel before counting, so colours differing only in masked-out bits merge.
// Src is read with SrcInfo's layout; Dst receives indices written with DstInfo's index writer.
void MedianCutReduce(int64_t PixelCount, const void* Src, void* Dst, PImageFormatInfo SrcInfo, PImageFormatInfo DstInfo,
                     int32_t MaxColors, uint8_t ChannelMask, PPalette32 DstPalette, TReduceSteps Steps);

// Releases the histogram nodes and boxes kept between calls (shutdown).
void FreeColorReductionState();
