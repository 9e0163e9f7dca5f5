// The MaxRects bin packer (Jukka Jylänki, "A Thousand Ways to Pack the Bin"), best short side
// fit, without rotation: the bin keeps every maximal free rectangle, each new rectangle goes
// where it leaves the least room on its shorter side, and the free rectangles it overlaps are
// split around it.
#pragma once

#include <cstdint>
#include <vector>

#include "VisibleBox.h"

class TMaxRectsPacker {
public:
  TMaxRectsPacker(int32_t Width, int32_t Height);
  // Places a Width x Height rectangle at X, Y; false (nothing changed) when it fits nowhere.
  bool Insert(int32_t Width, int32_t Height, int32_t& X, int32_t& Y);

private:
  void SplitFreeRects(const TPixelRect& Used);
  void DropContainedFreeRects();

  std::vector<TPixelRect> FFree;
};
