/*
 * Stores frame bitmaps by index in a map, and keeps a queue of the indexes in the order they were
 * put. Put lets go of frames from the front of that queue until the byte total fits the budget.
 */
#include "PreviewFrameCache.h"

#include <algorithm>

const QImage* TPreviewFrameCache::Find(int32_t Index) const {
  const auto Found = FFrames.find(Index);
  return Found == FFrames.end() ? nullptr : &Found->second;
}

void TPreviewFrameCache::Put(int32_t Index, QImage Frame) {
  if (const auto Held = FFrames.find(Index); Held != FFrames.end()) {
    FBytes -= Held->second.sizeInBytes();
    FFrames.erase(Held);
    FOrder.erase(std::find(FOrder.begin(), FOrder.end(), Index));
  }
  FBytes += Frame.sizeInBytes();
  FFrames.emplace(Index, std::move(Frame));
  FOrder.push_back(Index);
  // The size check keeps the frame just put, even when that frame alone is over the budget.
  while (FBytes > FBudget && FOrder.size() > 1) {
    const auto Oldest = FFrames.find(FOrder.front());
    FBytes -= Oldest->second.sizeInBytes();
    FFrames.erase(Oldest);
    FOrder.pop_front();
  }
}
