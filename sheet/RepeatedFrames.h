// Frames that repeat an earlier one, found without keeping the frames: a first pass takes a
// print of each frame's kept pixels (its box and two 64-bit hashes of them), frames with equal
// prints are candidates, and each candidate is confirmed byte for byte against the frames
// themselves read again, so two frames that differ are never merged, whatever the hashes say.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "VisibleBox.h"

struct TFramePrint {
  TPixelRect Box; // the kept rectangle of the composed frame
  uint64_t Hash = 0;
  uint64_t Mix = 0; // a second hash of other arithmetic, so unequal pixels rarely share both

  bool operator==(const TFramePrint& O) const { return Box == O.Box && Hash == O.Hash && Mix == O.Mix; }
};

// The print of Pixels, the rectangle Box of a composed frame.
TFramePrint PrintFrame(const TPixelView& Pixels, const TPixelRect& Box);

// Whether the kept pixels of two frames are the same.
bool SamePixels(const TPixelView& A, const TPixelView& B);

// A candidate: frame Later (an index into the prints) may repeat the earlier frame Earlier.
struct TFramePair {
  int32_t Earlier = 0;
  int32_t Later = 0;
};

// Tells for each pair whether the two frames' pixels are the same, given the grouping proposed
// so far (FirstOf, as FindRepeatedFrames returns it).
using TPairConfirmer =
    std::function<std::vector<bool>(const std::vector<int32_t>& FirstOf, const std::vector<TFramePair>& Pairs)>;

// For every frame, the first frame with the same pixels: itself when no earlier frame has them.
// Confirm is asked only about frames whose prints are equal, and only once about each pair.
std::vector<int32_t> FindRepeatedFrames(const std::vector<TFramePrint>& Prints, const TPairConfirmer& Confirm);
