#include "PngFilters.h"

#include <cstdlib>
#include <cstring>

#include "PngFilterScoresAvx2.h"

// The filters' loops vectorise; on processors with AVX2 a second build of them, picked when the
// program starts, works on twice the bytes per step.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PNG_FILTER_CLONES __attribute__((target_clones("avx2", "default")))
#define PNG_INLINE_IN_CLONES __attribute__((always_inline)) inline
#else
#define PNG_FILTER_CLONES
#define PNG_INLINE_IN_CLONES inline
#endif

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

// |byte read as signed| of a filtered byte, given as the difference it is made of.
inline uint32_t Magnitude(int32_t Difference) {
  const int32_t Signed = static_cast<int8_t>(static_cast<uint8_t>(Difference));
  return static_cast<uint32_t>(Signed < 0 ? -Signed : Signed);
}

// Adds to Scores[type] the sum of magnitudes of bytes From..Count-1 of the row filtered with
// each type, all five in one pass that writes nothing (FixedBpp > 0 makes the pixel size a
// constant so the loop vectorises; 0 takes it from Bpp).
template <int32_t FixedBpp>
PNG_INLINE_IN_CLONES void ScoreFilters(int32_t Bpp, const uint8_t* Raw, const uint8_t* Prior, int32_t From,
                                       int32_t Count, uint64_t* Scores) {
  if constexpr (FixedBpp > 0) Bpp = FixedBpp;
  const int32_t Head = Count < Bpp ? Count : Bpp;
  for (int32_t I = From; I < Head; ++I) { // no left neighbour: a = c = 0
    const int32_t X = Raw[I], B = Prior[I];
    Scores[0] += Magnitude(X);
    Scores[1] += Magnitude(X);
    Scores[2] += Magnitude(X - B);
    Scores[3] += Magnitude(X - (B >> 1));
    Scores[4] += Magnitude(X - B);
  }
  // 32-bit sums cannot overflow within a stretch of 2^24 bytes (each term is at most 128).
  constexpr int32_t Stretch = 1 << 24;
  for (int32_t Start = From > Head ? From : Head; Start < Count; Start += Stretch) {
    const int32_t End = Count - Start > Stretch ? Start + Stretch : Count;
    uint32_t None = 0, Sub = 0, Up = 0, Average = 0, Paeth = 0;
    for (int32_t I = Start; I < End; ++I) {
      const int32_t X = Raw[I], A = Raw[I - Bpp], B = Prior[I], C = Prior[I - Bpp];
      None += Magnitude(X);
      Sub += Magnitude(X - A);
      Up += Magnitude(X - B);
      Average += Magnitude(X - ((A + B) >> 1));
      Paeth += Magnitude(X - FastPaeth(A, B, C));
    }
    Scores[0] += None;
    Scores[1] += Sub;
    Scores[2] += Up;
    Scores[3] += Average;
    Scores[4] += Paeth;
  }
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

PNG_FILTER_CLONES void FilterRow(uint8_t FilterType, int32_t Distance, const uint8_t* Raw, const uint8_t* Prior,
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

PNG_FILTER_CLONES uint8_t ChooseRowFilter(int32_t Distance, const uint8_t* Raw, const uint8_t* Prior, uint8_t* Output,
                        int32_t Count) {
  uint64_t Scores[PngFilterTypeCount] = {};
  switch (Distance) {
  case 1: ScoreFilters<1>(Distance, Raw, Prior, 0, Count, Scores); break;
  case 2: ScoreFilters<2>(Distance, Raw, Prior, 0, Count, Scores); break;
  case 3: ScoreFilters<3>(Distance, Raw, Prior, 0, Count, Scores); break;
  case 4: {
    int32_t From = 0;
    if (Count > 4 && HaveAvx2ForFilterScores()) {
      ScoreFilters<4>(Distance, Raw, Prior, 0, 4, Scores);
      From = ScoreRgbaFiltersAvx2(Raw, Prior, 4, Count, Scores);
    }
    ScoreFilters<4>(Distance, Raw, Prior, From, Count, Scores);
    break;
  }
  case 6: ScoreFilters<6>(Distance, Raw, Prior, 0, Count, Scores); break;
  case 8: ScoreFilters<8>(Distance, Raw, Prior, 0, Count, Scores); break;
  default: ScoreFilters<0>(Distance, Raw, Prior, 0, Count, Scores); break;
  }
  uint8_t Best = FilterNone;
  for (uint8_t Type = 1; Type < PngFilterTypeCount; ++Type)
    if (Scores[Type] < Scores[Best]) Best = Type;
  FilterRow(Best, Distance, Raw, Prior, Output, Count);
  return Best;
}

} // namespace ImagingNetworkGraphics
