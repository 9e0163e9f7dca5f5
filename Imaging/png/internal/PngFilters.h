// The five scanline filters of PNG, in both directions. Every filter works on each byte
// position separately, with the left neighbour one pixel ("distance" bytes) back and the byte
// above taken from the prior row; neighbours left of the row start count as zero.
#pragma once
#include "PngInternalOnly.h"

#include <cstdint>

namespace ImagingNetworkGraphics {

enum TPngFilterType : uint8_t {
  FilterNone = 0,
  FilterSub = 1,
  FilterUp = 2,
  FilterAverage = 3,
  FilterPaeth = 4,
};
constexpr int32_t PngFilterTypeCount = 5;

// The predictor of the PNG standard: the neighbour (left a, up b, upper-left c) closest to
// a + b - c, ties going to a, then b.
inline uint8_t PaethPredictor(int32_t A, int32_t B, int32_t C) {
  const int32_t P = A + B - C;
  const int32_t PA = P > A ? P - A : A - P;
  const int32_t PB = P > B ? P - B : B - P;
  const int32_t PC = P > C ? P - C : C - P;
  if (PA <= PB && PA <= PC)
    return static_cast<uint8_t>(A);
  return static_cast<uint8_t>(PB <= PC ? B : C);
}

// Reconstructs Count bytes of one row into Output. Output may be the same memory as Filtered
// (interlaced rows are unfiltered in place). Returns false for an unknown filter type, in which
// case Output is left untouched.
bool UnfilterRow(uint8_t FilterType, int32_t BytesPerPixel, const uint8_t* Filtered, int32_t Count,
                 uint8_t* Output, const uint8_t* Prior);

// Filters Count raw bytes with one type; Output must not overlap Raw or Prior.
void FilterRow(uint8_t FilterType, int32_t Distance, const uint8_t* Raw, const uint8_t* Prior,
               uint8_t* Output, int32_t Count);

// Adaptive choice: the filter type whose output has the lowest sum of absolute values (bytes
// read as signed), ties to the lower type. Returns the chosen type; the row filtered with it is
// in Output.
uint8_t ChooseRowFilter(int32_t Distance, const uint8_t* Raw, const uint8_t* Prior, uint8_t* Output,
                        int32_t Count);

} // namespace ImagingNetworkGraphics
