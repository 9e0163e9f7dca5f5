#include "png/PngFilters.h"

#include <cstdlib>
#include <cstring>

namespace ImagingNetworkGraphics {

namespace {

// Branch-free form of PaethPredictor for the hot loops: the distances are computed from the
// neighbours directly (|p - a| = |b - c| and so on), with the same tie order.
inline uint8_t FastPaeth(int32_t A, int32_t B, int32_t C) {
  const int32_t PA = std::abs(B - C);
  const int32_t PB = std::abs(A - C);
  const int32_t PC = std::abs(A + B - 2 * C);
  const int32_t BOrC = PB <= PC ? B : C;
  return static_cast<uint8_t>((PA <= PB && PA <= PC) ? A : BOrC);
}

// The left-neighbour filters are specialised per pixel size so that the inner loop over one
// pixel's bytes is unrolled; the first pixel has no left neighbour and is handled apart.
template <int32_t Bpp>
void UnfilterSub(const uint8_t* F, int32_t Count, uint8_t* Out) {
  const int32_t Head = Count < Bpp ? Count : Bpp;
  for (int32_t I = 0; I < Head; ++I)
    Out[I] = F[I];
  for (int32_t I = Bpp; I < Count; ++I)
    Out[I] = static_cast<uint8_t>(F[I] + Out[I - Bpp]);
}

template <int32_t Bpp>
void UnfilterAverage(const uint8_t* F, int32_t Count, uint8_t* Out, const uint8_t* Prior) {
  const int32_t Head = Count < Bpp ? Count : Bpp;
  for (int32_t I = 0; I < Head; ++I)
    Out[I] = static_cast<uint8_t>(F[I] + (Prior[I] >> 1));
  for (int32_t I = Bpp; I < Count; ++I)
    Out[I] = static_cast<uint8_t>(F[I] + ((Out[I - Bpp] + Prior[I]) >> 1));
}

template <int32_t Bpp>
void UnfilterPaeth(const uint8_t* F, int32_t Count, uint8_t* Out, const uint8_t* Prior) {
  // With a and c zero the predictor always picks b.
  const int32_t Head = Count < Bpp ? Count : Bpp;
  for (int32_t I = 0; I < Head; ++I)
    Out[I] = static_cast<uint8_t>(F[I] + Prior[I]);
  // Whole pixels: Bpp is a constant, so this inner loop unrolls.
  int32_t I = Bpp;
  for (; I + Bpp <= Count; I += Bpp)
    for (int32_t K = 0; K < Bpp; ++K)
      Out[I + K] = static_cast<uint8_t>(
          F[I + K] + FastPaeth(Out[I + K - Bpp], Prior[I + K], Prior[I + K - Bpp]));
  for (; I < Count; ++I)
    Out[I] = static_cast<uint8_t>(F[I] + FastPaeth(Out[I - Bpp], Prior[I], Prior[I - Bpp]));
}

template <int32_t Bpp>
void UnfilterWithLeft(uint8_t FilterType, const uint8_t* F, int32_t Count, uint8_t* Out,
                      const uint8_t* Prior) {
  switch (FilterType) {
  case FilterSub:
    UnfilterSub<Bpp>(F, Count, Out);
    break;
  case FilterAverage:
    UnfilterAverage<Bpp>(F, Count, Out, Prior);
    break;
  default:
    UnfilterPaeth<Bpp>(F, Count, Out, Prior);
    break;
  }
}

inline int32_t SignedMagnitude(uint8_t Value) {
  const int32_t Signed = static_cast<int8_t>(Value);
  return Signed < 0 ? -Signed : Signed;
}

} // namespace

bool UnfilterRow(uint8_t FilterType, int32_t BytesPerPixel, const uint8_t* Filtered, int32_t Count,
                 uint8_t* Output, const uint8_t* Prior) {
  switch (FilterType) {
  case FilterNone:
    if (Output != Filtered)
      std::memcpy(Output, Filtered, static_cast<size_t>(Count));
    return true;
  case FilterUp:
    for (int32_t I = 0; I < Count; ++I)
      Output[I] = static_cast<uint8_t>(Filtered[I] + Prior[I]);
    return true;
  case FilterSub:
  case FilterAverage:
  case FilterPaeth:
    break;
  default:
    return false;
  }
  // Pixel sizes that PNG rows can have: 1 (also sub-byte depths), 2, 3, 4, 6 and 8 bytes.
  switch (BytesPerPixel) {
  case 1: UnfilterWithLeft<1>(FilterType, Filtered, Count, Output, Prior); break;
  case 2: UnfilterWithLeft<2>(FilterType, Filtered, Count, Output, Prior); break;
  case 3: UnfilterWithLeft<3>(FilterType, Filtered, Count, Output, Prior); break;
  case 4: UnfilterWithLeft<4>(FilterType, Filtered, Count, Output, Prior); break;
  case 6: UnfilterWithLeft<6>(FilterType, Filtered, Count, Output, Prior); break;
  default: UnfilterWithLeft<8>(FilterType, Filtered, Count, Output, Prior); break;
  }
  return true;
}

void FilterRow(uint8_t FilterType, int32_t Distance, const uint8_t* Raw, const uint8_t* Prior,
               uint8_t* Output, int32_t Count) {
  const int32_t Head = Count < Distance ? Count : Distance;
  switch (FilterType) {
  case FilterSub:
    std::memcpy(Output, Raw, static_cast<size_t>(Head));
    for (int32_t I = Distance; I < Count; ++I)
      Output[I] = static_cast<uint8_t>(Raw[I] - Raw[I - Distance]);
    break;
  case FilterUp:
    for (int32_t I = 0; I < Count; ++I)
      Output[I] = static_cast<uint8_t>(Raw[I] - Prior[I]);
    break;
  case FilterAverage:
    for (int32_t I = 0; I < Head; ++I)
      Output[I] = static_cast<uint8_t>(Raw[I] - (Prior[I] >> 1));
    for (int32_t I = Distance; I < Count; ++I)
      Output[I] = static_cast<uint8_t>(Raw[I] - ((Raw[I - Distance] + Prior[I]) >> 1));
    break;
  case FilterPaeth:
    for (int32_t I = 0; I < Head; ++I)
      Output[I] = static_cast<uint8_t>(Raw[I] - Prior[I]);
    // Unlike unfiltering, every predictor input is known in advance, so this loop vectorises.
    for (int32_t I = Distance; I < Count; ++I)
      Output[I] = static_cast<uint8_t>(Raw[I] - FastPaeth(Raw[I - Distance], Prior[I],
                                                          Prior[I - Distance]));
    break;
  default:
    std::memcpy(Output, Raw, static_cast<size_t>(Count));
    break;
  }
}

uint8_t ChooseRowFilter(int32_t Distance, const uint8_t* Raw, const uint8_t* Prior, uint8_t* Output,
                        int32_t Count, uint8_t* Scratch) {
  uint8_t Best = FilterNone;
  int64_t BestScore = INT64_MAX;
  for (uint8_t Type = 0; Type < PngFilterTypeCount; ++Type) {
    uint8_t* Candidate = Scratch + static_cast<size_t>(Type) * static_cast<size_t>(Count);
    FilterRow(Type, Distance, Raw, Prior, Candidate, Count);
    int64_t Score = 0;
    for (int32_t I = 0; I < Count; ++I)
      Score += SignedMagnitude(Candidate[I]);
    if (Score < BestScore) {
      BestScore = Score;
      Best = Type;
    }
  }
  std::memcpy(Output, Scratch + static_cast<size_t>(Best) * static_cast<size_t>(Count),
              static_cast<size_t>(Count));
  return Best;
}

} // namespace ImagingNetworkGraphics
