// IEEE 754 half floats (binary16) for the R16F and A16*16F formats.
#include <bit>
#include <cstdint>

#include "ImagingConversion.h"

float HalfToSingle(uint16_t Half) {
  const uint32_t Sign = uint32_t(Half & 0x8000) << 16;
  uint32_t Exponent = (Half >> 10) & 0x1F;
  uint32_t Mantissa = Half & 0x3FF;
  uint32_t Bits;
  if (Exponent == 0) {
    if (Mantissa == 0) {
      Bits = Sign;
    } else {
      // Subnormal half: every half subnormal is a normal single, so shift the leading one up.
      int32_t E = 1;
      while (!(Mantissa & 0x400)) {
        Mantissa <<= 1;
        --E;
      }
      Mantissa &= 0x3FF;
      Bits = Sign | (uint32_t(E - 15 + 127) << 23) | (Mantissa << 13);
    }
  } else if (Exponent == 31) {
    Bits = Sign | 0x7F800000u | (Mantissa << 13); // infinity, or NaN keeping its payload bits
  } else {
    Bits = Sign | ((Exponent - 15 + 127) << 23) | (Mantissa << 13);
  }
  return std::bit_cast<float>(Bits);
}

// Rounds the dropped 13 mantissa bits half up. Values below the smallest half subnormal lose
// their sign too, so -0.0 and tiny negatives become +0. NaNs keep only their top 10 payload bits.
uint16_t SingleToHalf(float Single) {
  const uint32_t Bits = std::bit_cast<uint32_t>(Single);
  const uint32_t Sign = (Bits >> 16) & 0x8000;
  int32_t E = int32_t((Bits >> 23) & 0xFF) - 127 + 15;
  uint32_t M = Bits & 0x7FFFFF;

  if (E >= 1 && E <= 29) {
    // A carry out of the rounded mantissa runs into the exponent field, which is what we want.
    return uint16_t(Sign | ((uint32_t(E) << 10) + ((M + 0x1000) >> 13)));
  }
  if (Bits == 0) return 0;
  if (E <= 0) {
    if (E < -10) return 0;
    uint32_t Sub = (M | 0x800000) >> (1 - E);
    if (Sub & 0x1000) Sub += 0x2000;
    return uint16_t(Sign | (Sub >> 13));
  }
  if (E == 143) return uint16_t(Sign | 0x7C00 | (M >> 13));
  // 30 <= E < 143: the largest half exponent, or too large for a half.
  if (M & 0x1000) {
    M += 0x2000;
    if (M & 0x800000) {
      M = 0;
      E += 1;
    }
  }
  if (E > 30) return uint16_t(Sign | 0x7C00);
  return uint16_t(Sign | (uint32_t(E) << 10) | (M >> 13));
}
