/*
 * Places rectangles in a fixed bin by keeping a list of free rectangles that may overlap one
 * another. Insert picks the free rectangle with the best short-side fit and puts the new rectangle
 * at its top-left corner. It then calls SplitFreeRects, which replaces every free rectangle the
 * placed one touches with the parts left around it, and then DropContainedFreeRects, which removes
 * free rectangles lying wholly inside another. Both run after each placement and in that order,
 * because splitting creates the nested pieces that the second pass removes.
 */
#include "MaxRectsPacker.h"

#include <algorithm>
#include <limits>

namespace {

// Edges are computed in 64 bits, so X + Width cannot overflow for sides up to the int32 maximum.
int64_t Right(const TPixelRect& R) { return int64_t(R.X) + R.Width; }
int64_t Bottom(const TPixelRect& R) { return int64_t(R.Y) + R.Height; }

// Edges are half-open: A at X 0 with width 10 and B at X 10 only touch, because 10 < 10 fails, so
// B is not split.
bool Overlap(const TPixelRect& A, const TPixelRect& B) {
  return A.X < Right(B) && B.X < Right(A) && A.Y < Bottom(B) && B.Y < Bottom(A);
}

bool Contains(const TPixelRect& Outer, const TPixelRect& Inner) {
  return Inner.X >= Outer.X && Inner.Y >= Outer.Y && Right(Inner) <= Right(Outer) && Bottom(Inner) <= Bottom(Outer);
}

} // namespace

// The free list starts as the whole bin.
TMaxRectsPacker::TMaxRectsPacker(int32_t Width, int32_t Height) { FFree.push_back({0, 0, Width, Height}); }

bool TMaxRectsPacker::Insert(int32_t Width, int32_t Height, int32_t& X, int32_t& Y) {
  int32_t BestShort = std::numeric_limits<int32_t>::max();
  int32_t BestLong = std::numeric_limits<int32_t>::max();
  const TPixelRect* Best = nullptr;
  for (const TPixelRect& Free : FFree) {
    // A rectangle is never rotated, so a free rectangle must be at least as wide and as tall as
    // the request.
    if (Free.Width < Width || Free.Height < Height) continue;
    const int32_t LeftoverX = Free.Width - Width;
    const int32_t LeftoverY = Free.Height - Height;
    const int32_t Short = std::min(LeftoverX, LeftoverY);
    const int32_t Long = std::max(LeftoverX, LeftoverY);
    // Example: for a 6x6 request, a 10x8 free rectangle leaves 4 and 2 (Short 2), while a 7x20 one
    // leaves 1 and 14 (Short 1) and wins. Ties on Short go to the smaller Long, and full ties keep
    // the earliest rectangle.
    if (Short < BestShort || (Short == BestShort && Long < BestLong)) {
      BestShort = Short;
      BestLong = Long;
      Best = &Free;
    }
  }
  // FFree is untouched on failure.
  if (!Best) return false;
  X = Best->X;
  Y = Best->Y;
  // X and Y are copied before the split because Best points into FFree, which SplitFreeRects swaps
  // out.
  SplitFreeRects({X, Y, Width, Height});
  DropContainedFreeRects();
  return true;
}

// Example: splitting free 0,0,10,10 around used 0,0,4,3 keeps right 4,0,6,10 and bottom 0,3,10,7,
// and no left or top part.
void TMaxRectsPacker::SplitFreeRects(const TPixelRect& Used) {
  std::vector<TPixelRect> Kept;
  Kept.reserve(FFree.size() + 4);
  for (const TPixelRect& Free : FFree) {
    if (!Overlap(Free, Used)) {
      Kept.push_back(Free);
      continue;
    }
    // The parts of Free on each side of Used; they may overlap each other, which MaxRects allows.
    if (Used.X > Free.X) Kept.push_back({Free.X, Free.Y, Used.X - Free.X, Free.Height});
    // The 64-bit edges narrow back safely here because both lie within Free.
    if (Right(Used) < Right(Free))
      Kept.push_back({int32_t(Right(Used)), Free.Y, int32_t(Right(Free) - Right(Used)), Free.Height});
    if (Used.Y > Free.Y) Kept.push_back({Free.X, Free.Y, Free.Width, Used.Y - Free.Y});
    if (Bottom(Used) < Bottom(Free))
      Kept.push_back({Free.X, int32_t(Bottom(Used)), Free.Width, int32_t(Bottom(Free) - Bottom(Used))});
  }
  FFree.swap(Kept);
}

// Each pair is compared, which is quadratic in the free count. Rectangles already dropped are
// skipped both as the inner and as the outer side.
void TMaxRectsPacker::DropContainedFreeRects() {
  std::vector<bool> Dropped(FFree.size(), false);
  for (size_t I = 0; I < FFree.size(); ++I) {
    if (Dropped[I]) continue;
    for (size_t J = 0; J < FFree.size(); ++J) {
      if (I == J || Dropped[J]) continue;
      // Of two equal rectangles the later one goes.
      if (Contains(FFree[J], FFree[I]) && !(FFree[I] == FFree[J] && I < J)) {
        Dropped[I] = true;
        break;
      }
    }
  }
  // Survivors are compacted in place and keep their order, which keeps the Insert tie-breaks
  // stable.
  size_t Out = 0;
  for (size_t I = 0; I < FFree.size(); ++I)
    if (!Dropped[I]) FFree[Out++] = FFree[I];
  FFree.resize(Out);
}
