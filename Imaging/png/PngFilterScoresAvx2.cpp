#include "PngFilterScoresAvx2.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace ImagingNetworkGraphics {

namespace {

#define AVX2_FUNCTION __attribute__((target("avx2"))) inline

// Unsigned X <= Y per byte, as a mask.
AVX2_FUNCTION __m256i LessOrEqual(__m256i X, __m256i Y) { return _mm256_cmpeq_epi8(_mm256_min_epu8(X, Y), X); }

AVX2_FUNCTION __m256i AbsoluteDifference(__m256i X, __m256i Y) {
  return _mm256_or_si256(_mm256_subs_epu8(X, Y), _mm256_subs_epu8(Y, X));
}

// The Paeth predictor of 32 bytes at once, in bytes: pa = |b - c|, pb = |a - c|, and
// pc = |(b - c) + (a - c)|, which is pa + pb when both differences have one sign and |pa - pb|
// otherwise. The sum may saturate at 255, but only where the true pc exceeds both pa and pb, so
// every comparison comes out as with exact values.
AVX2_FUNCTION __m256i PaethPredictor(__m256i A, __m256i B, __m256i C) {
  const __m256i Zero = _mm256_setzero_si256();
  const __m256i PA = AbsoluteDifference(B, C);
  const __m256i PB = AbsoluteDifference(A, C);
  const __m256i BNotBelowC = _mm256_cmpeq_epi8(_mm256_subs_epu8(C, B), Zero);
  const __m256i ANotBelowC = _mm256_cmpeq_epi8(_mm256_subs_epu8(C, A), Zero);
  const __m256i SameSign = _mm256_cmpeq_epi8(BNotBelowC, ANotBelowC);
  const __m256i PC = _mm256_blendv_epi8(AbsoluteDifference(PA, PB), _mm256_adds_epu8(PA, PB), SameSign);
  const __m256i UseA = _mm256_and_si256(LessOrEqual(PA, PB), LessOrEqual(PA, PC));
  const __m256i BOrC = _mm256_blendv_epi8(C, B, LessOrEqual(PB, PC));
  return _mm256_blendv_epi8(BOrC, A, UseA);
}

// The magnitudes of X - Prediction (bytes read as signed), summed in four 64-bit lanes.
AVX2_FUNCTION __m256i Magnitudes(__m256i X, __m256i Prediction) {
  return _mm256_sad_epu8(_mm256_abs_epi8(_mm256_sub_epi8(X, Prediction)), _mm256_setzero_si256());
}

AVX2_FUNCTION uint64_t LaneSum(__m256i Sums) {
  const __m128i Half = _mm_add_epi64(_mm256_castsi256_si128(Sums), _mm256_extracti128_si256(Sums, 1));
  return uint64_t(_mm_cvtsi128_si64(Half)) + uint64_t(_mm_extract_epi64(Half, 1));
}

} // namespace

bool HaveAvx2ForFilterScores() {
  static const bool Have = __builtin_cpu_supports("avx2");
  return Have;
}

__attribute__((target("avx2"))) int32_t ScoreRgbaFiltersAvx2(const uint8_t* Raw, const uint8_t* Prior,
                                                             int32_t From, int32_t Count, uint64_t* Scores) {
  const __m256i Zero = _mm256_setzero_si256();
  const __m256i One = _mm256_set1_epi8(1);
  __m256i None = Zero, Sub = Zero, Up = Zero, Average = Zero, Paeth = Zero;
  int32_t I = From;
  for (; I + 32 <= Count; I += 32) {
    const __m256i X = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Raw + I));
    const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Raw + I - 4));
    const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Prior + I));
    const __m256i C = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Prior + I - 4));
    // (a + b) >> 1: the byte average rounds up, so take back the odd bit.
    const __m256i Mean = _mm256_sub_epi8(_mm256_avg_epu8(A, B), _mm256_and_si256(_mm256_xor_si256(A, B), One));
    None = _mm256_add_epi64(None, Magnitudes(X, Zero));
    Sub = _mm256_add_epi64(Sub, Magnitudes(X, A));
    Up = _mm256_add_epi64(Up, Magnitudes(X, B));
    Average = _mm256_add_epi64(Average, Magnitudes(X, Mean));
    Paeth = _mm256_add_epi64(Paeth, Magnitudes(X, PaethPredictor(A, B, C)));
  }
  Scores[0] += LaneSum(None);
  Scores[1] += LaneSum(Sub);
  Scores[2] += LaneSum(Up);
  Scores[3] += LaneSum(Average);
  Scores[4] += LaneSum(Paeth);
  return I;
}

} // namespace ImagingNetworkGraphics

#else

namespace ImagingNetworkGraphics {

bool HaveAvx2ForFilterScores() { return false; }

int32_t ScoreRgbaFiltersAvx2(const uint8_t*, const uint8_t*, int32_t From, int32_t, uint64_t*) { return From; }

} // namespace ImagingNetworkGraphics

#endif
