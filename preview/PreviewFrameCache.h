// Display bitmaps of composed frames kept within a budget of bytes. Frames are let go in the
// order they came in: a preview plays forward and steps back a frame or two, so the frames
// decoded last are those most likely asked for again, and an animation that fits stays whole.
#pragma once

#include <QImage>
#include <cstdint>
#include <deque>
#include <map>

class TPreviewFrameCache {
public:
  // Budget: bytes of pixels held at most; the frame put last is held whatever its size.
  explicit TPreviewFrameCache(int64_t Budget) : FBudget(Budget) {}

  // Frame Index, or null when it is not held.
  const QImage* Find(int32_t Index) const;
  // Holds Frame as frame Index (replacing one held under that index), letting the oldest frames
  // go while the budget is exceeded.
  void Put(int32_t Index, QImage Frame);

  int64_t Budget() const { return FBudget; }
  int64_t Bytes() const { return FBytes; }
  int32_t Count() const { return int32_t(FFrames.size()); }

private:
  int64_t FBudget;
  int64_t FBytes = 0;
  std::map<int32_t, QImage> FFrames;
  std::deque<int32_t> FOrder; // indexes held, oldest first
};
