// The smallest rectangle of a frame holding every pixel that is not fully transparent: what
// trimming keeps.
#pragma once

#include <cstdint>

#include "CellPainter.h"

struct TPixelRect {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0; // 0: nothing visible
  int32_t Height = 0;

  bool Empty() const { return Width <= 0 || Height <= 0; }
  bool operator==(const TPixelRect& O) const {
    return X == O.X && Y == O.Y && Width == O.Width && Height == O.Height;
  }
};

TPixelRect FindVisibleBox(const TPixelView& View);
// The smallest rectangle holding both (an empty one holds nothing).
TPixelRect UniteBoxes(const TPixelRect& A, const TPixelRect& B);
// A box to store for a frame with nothing visible: its top-left pixel, so every frame keeps a
// cell engines can show.
TPixelRect NonEmptyBox(const TPixelRect& Box);
