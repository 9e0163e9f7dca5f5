/*
 * Cuts a partly received WebP file down to a complete file of its whole animation frames, walking
 * the RIFF chunks by their little-endian sizes without decoding any of them.
 */
#include "WebPContainer.h"

#include <cstring>

namespace ImagingWebP {

namespace {

constexpr size_t RiffHeaderSize = 12; // "RIFF", size, "WEBP"
constexpr size_t ChunkHeaderSize = 8; // FourCC, size

uint32_t LittleEndian32(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

} // namespace

std::vector<uint8_t> WholeFramesPrefix(const uint8_t* Data, size_t Size, int32_t Frames) {
  if (Frames <= 0 || Size < RiffHeaderSize) return {};
  size_t At = RiffHeaderSize;
  int32_t Seen = 0;
  // Each step needs the chunk's 8-byte header in range; a header or payload that runs past Size
  // ends the walk with an empty result.
  while (At + ChunkHeaderSize <= Size) {
    const uint8_t* Chunk = Data + At;
    const uint64_t Payload = LittleEndian32(Chunk + 4);
    // Chunks are padded to an even size.
    const uint64_t End = uint64_t(At) + ChunkHeaderSize + Payload + (Payload & 1);
    if (End > Size) break;
    At = size_t(End);
    // Chunks other than ANMF are stepped over but stay in the prefix, which is copied from byte 0;
    // Seen counts ANMF chunks only.
    if (std::memcmp(Chunk, "ANMF", 4) != 0 || ++Seen < Frames) continue;
    std::vector<uint8_t> Prefix(Data, Data + At);
    // The RIFF size counts the bytes after its own field: a 1000-byte prefix stores 992.
    const uint32_t RiffSize = uint32_t(At - 8);
    for (size_t Byte = 0; Byte < 4; ++Byte) Prefix[4 + Byte] = uint8_t(RiffSize >> (8 * Byte));
    return Prefix;
  }
  return {};
}

} // namespace ImagingWebP
