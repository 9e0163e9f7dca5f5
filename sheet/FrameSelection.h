// Which frames of an animation go on the sheet: a comma-separated list of indices and inclusive
// ranges counted from 0, such as "0-9" or "0,2,4" or "0-3,8,10-12". The animation plays them in
// the order the list names them, a frame named twice playing twice ("5,0-2" plays 5, 0, 1, 2);
// the sheet stores each once, in animation order, as it is built while the animation is composed
// front to back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TFrameRange {
  int32_t First = 0;
  int32_t Last = 0;
};

// Raises EImagingError describing what is wrong with Text (empty parts, letters, a range whose end
// is before its start, numbers too large).
std::vector<TFrameRange> ParseFrameSelection(const std::string& Text);

// The selected indices in ascending order without repeats; all frames when Ranges is empty.
// Raises EImagingError when a range reaches past the last of FrameCount frames.
std::vector<int32_t> ResolveFrameSelection(const std::vector<TFrameRange>& Ranges, int32_t FrameCount);

// The selected indices in the order the list names them, repeats included; all frames when
// Ranges is empty. Raises EImagingError as ResolveFrameSelection does.
std::vector<int32_t> FramePlayingOrder(const std::vector<TFrameRange>& Ranges, int32_t FrameCount);
