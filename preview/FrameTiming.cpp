/*
 * Maps a moment of playback to a frame index, either with equal shares per frame or from
 * cumulative frame end times that are searched by binary search.
 */
#include "FrameTiming.h"

#include <algorithm>
#include <cmath>

int FrameIndexAt(int FrameCount, float NormalizedTime) {
  if (FrameCount <= 1 || !(NormalizedTime > 0.0f)) // also a NaN time
    return 0;
  // With 4 frames, T = 0.6 gives 2.4 and so frame 2, while T = 1 gives 4, which is clamped to
  // frame 3.
  const float Value = static_cast<float>(FrameCount) * NormalizedTime;
  // Clamped while still a float, so that no time converts to an out-of-range integer.
  return static_cast<int>(std::min(std::trunc(Value), static_cast<float>(FrameCount - 1)));
}

int32_t PlayedDelayMs(int32_t DelayMs) { return DelayMs <= 10 ? 100 : DelayMs; }

std::vector<int64_t> FrameEndTimes(const std::vector<int32_t>& Delays) {
  std::vector<int64_t> Ends;
  Ends.reserve(Delays.size());
  int64_t Time = 0;
  for (int32_t Delay : Delays)
    Ends.push_back(Time += PlayedDelayMs(Delay));
  return Ends;
}

int FrameIndexAtTime(const std::vector<int64_t>& EndTimes, double NormalizedTime) {
  if (EndTimes.empty() || !(NormalizedTime > 0))
    return 0;
  const double Elapsed = std::min(NormalizedTime, 1.0) * double(EndTimes.back());
  // Finds the first end strictly after Elapsed, so a moment exactly at a frame's end shows the
  // next frame; delays {5, 200} give ends {100, 300}.
  const auto Current = std::upper_bound(EndTimes.begin(), EndTimes.end(), Elapsed,
                                        [](double Time, int64_t End) { return Time < double(End); });
  return int(std::min<std::ptrdiff_t>(Current - EndTimes.begin(), std::ptrdiff_t(EndTimes.size()) - 1));
}
