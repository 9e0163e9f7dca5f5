// libwebp's own animation decoder, run on its own as the reference the WebP tests compare with.
#pragma once

#include <cstdint>
#include <vector>

// What libwebp makes of a file: canvases in RGBA (straight alpha, rows top to bottom) and each
// frame's delay from the timestamps it gives. Canvases stops short of Frames when a frame fails.
struct TLibwebpAnimation {
  int32_t Width = 0, Height = 0, LoopCount = 0, Frames = 0;
  std::vector<std::vector<uint8_t>> Canvases;
  std::vector<int32_t> Delays;
};

// False when libwebp cannot open the file as a whole.
bool DecodeWithLibwebp(const std::vector<uint8_t>& Bytes, TLibwebpAnimation& Animation);
