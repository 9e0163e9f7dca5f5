// The adaptive filter's scores for rows of 4-byte pixels (RGBA, the sheets' format), worked out
// with AVX2 on 32 bytes a step, where the portable loop manages eight.
#pragma once
#include "PngInternalOnly.h"

#include <cstdint>

namespace ImagingNetworkGraphics {

// True when the processor has AVX2.
bool HaveAvx2ForFilterScores();

// Adds to Scores[0..4] (None, Sub, Up, Average, Paeth) the sums of magnitudes (bytes read as
// signed) of Raw's bytes From..Count-1 filtered with each type; From must be at least 4 (every
// byte has a left neighbour). Returns the first byte not scored (fewer than 32 remain after it).
// Call only when HaveAvx2ForFilterScores().
int32_t ScoreRgbaFiltersAvx2(const uint8_t* Raw, const uint8_t* Prior, int32_t From, int32_t Count,
                             uint64_t* Scores);

} // namespace ImagingNetworkGraphics
