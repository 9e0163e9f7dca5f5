/*
 * Finds the smallest rectangle of a B, G, R, A frame holding every pixel with nonzero alpha,
 * unites two such rectangles, and turns an empty box into a one-pixel one. FindVisibleBox finds
 * the top and bottom visible rows, then searches each row only outside the columns found so far.
 */
#include "VisibleBox.h"

#include <algorithm>

namespace {

constexpr size_t AlphaByte = 3; // A8R8G8B8 is stored B, G, R, A

bool RowHasVisible(const uint8_t* Row, int32_t Width) {
  for (int32_t X = 0; X < Width; ++X)
    if (Row[size_t(X) * 4 + AlphaByte] != 0) return true;
  return false;
}

} // namespace

TPixelRect FindVisibleBox(const TPixelView& View) {
  int32_t Top = 0;
  while (Top < View.Height && !RowHasVisible(View.Bits + size_t(Top) * View.Stride, View.Width)) ++Top;
  if (Top == View.Height) return {};
  // Row Top has a visible pixel, so this scan stops at Top at the latest and needs no bound check.
  int32_t Bottom = View.Height - 1;
  while (!RowHasVisible(View.Bits + size_t(Bottom) * View.Stride, View.Width)) --Bottom;
  int32_t Left = View.Width;
  int32_t Right = -1;
  for (int32_t Y = Top; Y <= Bottom; ++Y) {
    const uint8_t* Row = View.Bits + size_t(Y) * View.Stride;
    // Only the parts outside the columns already known can widen the box.
    for (int32_t X = 0; X < Left; ++X)
      if (Row[size_t(X) * 4 + AlphaByte] != 0) {
        Left = X;
        break;
      }
    // Example: width 10, Right already 7, so later rows check only columns 9 and 8.
    for (int32_t X = View.Width - 1; X > Right; --X)
      if (Row[size_t(X) * 4 + AlphaByte] != 0) {
        Right = X;
        break;
      }
  }
  // Left and Right are inclusive columns, hence the +1.
  return {Left, Top, Right - Left + 1, Bottom - Top + 1};
}

TPixelRect UniteBoxes(const TPixelRect& A, const TPixelRect& B) {
  if (A.Empty()) return B;
  if (B.Empty()) return A;
  const int32_t Left = std::min(A.X, B.X);
  const int32_t Top = std::min(A.Y, B.Y);
  // These edges are exclusive, so the sizes need no +1.
  const int32_t Right = std::max(A.X + A.Width, B.X + B.Width);
  const int32_t Bottom = std::max(A.Y + A.Height, B.Y + B.Height);
  return {Left, Top, Right - Left, Bottom - Top};
}

TPixelRect NonEmptyBox(const TPixelRect& Box) { return Box.Empty() ? TPixelRect{0, 0, 1, 1} : Box; }
