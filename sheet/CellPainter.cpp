/*
 * Paints one row of a cell: it clamps the row into the scaled rows, maps it back to a source row,
 * then writes the left edge copies, the enlarged pixels and the right edge copies, left to right.
 */
#include "CellPainter.h"

#include <cstring>

void TCellPainter::PaintRow(const TPixelView& View, int32_t Row, uint8_t* Dest) const {
  // Rows of the extrusion repeat the first or last scaled row.
  int32_t Inner = Row - Extrude;
  const int32_t ScaledHeight = View.Height * Scale;
  if (Inner < 0) Inner = 0;
  // With Scale 2, Extrude 1 and Height 3, ScaledHeight is 6, so slot rows 0 and 7 clamp to scaled
  // rows 0 and 5, which are source rows 0 and 2.
  if (Inner >= ScaledHeight) Inner = ScaledHeight - 1;
  const uint8_t* Src = View.Bits + size_t(Inner / Scale) * View.Stride;
  if (Scale == 1 && Extrude == 0) {
    std::memcpy(Dest, Src, size_t(View.Width) * 4);
    return;
  }
  uint8_t* Out = Dest;
  for (int32_t I = 0; I < Extrude; ++I, Out += 4) std::memcpy(Out, Src, 4);
  if (Scale == 1) {
    std::memcpy(Out, Src, size_t(View.Width) * 4);
    Out += size_t(View.Width) * 4;
  } else {
    for (int32_t X = 0; X < View.Width; ++X)
      for (int32_t I = 0; I < Scale; ++I, Out += 4) std::memcpy(Out, Src + size_t(X) * 4, 4);
  }
  const uint8_t* Last = Src + size_t(View.Width - 1) * 4;
  for (int32_t I = 0; I < Extrude; ++I, Out += 4) std::memcpy(Out, Last, 4);
}
