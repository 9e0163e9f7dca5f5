// The RIFF container around WebP's chunks, read only as far as libwebp cannot: where the whole
// chunks of a file that was cut short end, so that the frames which did arrive can be decoded.
#pragma once
#include "WebPInternalOnly.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ImagingWebP {

// The file's first bytes up to the end of its Frames-th whole frame chunk (ANMF), with the
// chunks before it, and its RIFF size made to say so: a complete file of those frames. Empty
// when Data holds fewer whole frame chunks.
std::vector<uint8_t> WholeFramesPrefix(const uint8_t* Data, size_t Size, int32_t Frames);

} // namespace ImagingWebP
