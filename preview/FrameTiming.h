// Which frame of an animation belongs to a moment of its playback. One pass of the animation
// runs over normalized time 0 to 1; with the file's delays each frame holds its own share of it.
#pragma once

#include <cstdint>
#include <vector>

// The frame shown at normalized time T (0 to 1) of an animation of FrameCount frames: each
// frame gets an equal share of the time, and the last one is also shown at T = 1. The
// product is formed in single precision, as the animation's interpolation does.
int FrameIndexAt(int FrameCount, float NormalizedTime);

// How long the preview shows a frame whose file gives DelayMs (-1: no delay stored). Browsers
// play delays of 10 ms or less, and missing ones, at 100 ms; the preview shows what they show.
int32_t PlayedDelayMs(int32_t DelayMs);

// The end of every frame in milliseconds from the start of a pass, from the file's delays.
std::vector<int64_t> FrameEndTimes(const std::vector<int32_t>& Delays);

// The frame shown at normalized time T of a pass whose frames end at EndTimes: the first frame
// that has not ended yet, the last one at T = 1. Frame 0 for an empty list.
int FrameIndexAtTime(const std::vector<int64_t>& EndTimes, double NormalizedTime);
