// Shared internals of the pixel conversion module: the rounding rules, the gray weighting and
// the row readers and writers of the four format families. Not part of the public interface;
// the per-pixel family routines of ImagingConversion.h are these row routines with a count of 1,
// so a pixel reads the same whichever way it is reached.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ImagingConversion.h"
#include "ImagingTypes.h"

static_assert(std::endian::native == std::endian::little,
              "pixel memory is little-endian and is accessed with native loads");

namespace PixelRows {

// The gray weights are single-precision constants; the weighted sum is evaluated in double.
constexpr float GrayWeightR = 0.299f;
constexpr float GrayWeightG = 0.587f;
constexpr float GrayWeightB = 0.114f;

// Scale constants held in single precision: x * (1/255) means a multiplication by this float.
constexpr float InvByteMax = 1.0f / 255.0f;
constexpr float InvWordMax = 1.0f / 65535.0f;

// How many pixels a generic converter moves through its working buffer at a time.
constexpr int32_t ChunkPixels = 256;

inline double GrayWeights(double R, double G, double B) {
  return R * double(GrayWeightR) + G * double(GrayWeightG) + B * double(GrayWeightB);
}

// Round to nearest with halves to even, then limit to 0..Max. NaN has no nearest integer; it
// becomes 0 rather than undefined behaviour.
inline uint32_t RoundClamped(double X, uint32_t Max) {
  const double R = std::nearbyint(X); // default rounding mode: to nearest, ties to even
  if (!(R > 0)) return 0;
  if (R >= double(Max)) return Max;
  return uint32_t(R);
}

// Round(GrayWeights(R, G, B)) for bytes without floating point. Every weight is a multiple of
// 2^-27, so the double sum above is exact and this integer form gives identical results.
constexpr uint64_t GrayScaleBits = 27;
constexpr uint64_t GrayIntR = uint64_t(double(GrayWeightR) * double(1ull << GrayScaleBits));
constexpr uint64_t GrayIntG = uint64_t(double(GrayWeightG) * double(1ull << GrayScaleBits));
constexpr uint64_t GrayIntB = uint64_t(double(GrayWeightB) * double(1ull << GrayScaleBits));
static_assert(double(GrayIntR) == double(GrayWeightR) * double(1ull << GrayScaleBits));
static_assert(double(GrayIntG) == double(GrayWeightG) * double(1ull << GrayScaleBits));
static_assert(double(GrayIntB) == double(GrayWeightB) * double(1ull << GrayScaleBits));

inline uint8_t GrayOfBytes(uint32_t R, uint32_t G, uint32_t B) {
  const uint64_t Sum = R * GrayIntR + G * GrayIntG + B * GrayIntB;
  // Adding just under one half, plus one more when the integer part is odd, rounds halves to
  // even without a branch. The weights sum to slightly more than 1, but 255 still gives 255.
  const uint64_t Half = 1ull << (GrayScaleBits - 1);
  return uint8_t((Sum + Half - 1 + ((Sum >> GrayScaleBits) & 1)) >> GrayScaleBits);
}

template <typename T> inline T LoadValue(const uint8_t* P) {
  T V;
  std::memcpy(&V, P, sizeof(T));
  return V;
}
template <typename T> inline void StoreValue(uint8_t* P, T V) { std::memcpy(P, &V, sizeof(T)); }

// Row routines: Count pixels starting at Src/Dst, laid out as Info describes.
void ReadChannelRow(const uint8_t* Src, TChannelWords* Dst, int32_t Count, const TImageFormatInfo& Info);
void WriteChannelRow(const TChannelWords* Src, uint8_t* Dst, int32_t Count, const TImageFormatInfo& Info);
void ReadGrayRow(const uint8_t* Src, TGrayValue* Dst, int32_t Count, const TImageFormatInfo& Info);
void WriteGrayRow(const TGrayValue* Src, uint8_t* Dst, int32_t Count, const TImageFormatInfo& Info);
void ReadFloatRow(const uint8_t* Src, TColorFPRec* Dst, int32_t Count, const TImageFormatInfo& Info);
void WriteFloatRow(const TColorFPRec* Src, uint8_t* Dst, int32_t Count, const TImageFormatInfo& Info);

} // namespace PixelRows
