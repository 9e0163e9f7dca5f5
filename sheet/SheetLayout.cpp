#include "SheetLayout.h"

#include <cstdint>
#include <limits>

#include "ImagingErrors.h"
#include "ImagingOptions.h"

namespace {

// One side of the sheet: Count cells of CellSize with Spacing between them and Margin on both ends.
// Computed in 64 bits: every operand fits in 31 bits, so the sum cannot overflow before the check.
int64_t SheetSide(int64_t Count, int64_t CellSize, int64_t Spacing, int64_t Margin) {
  return 2 * Margin + Count * CellSize + (Count - 1) * Spacing;
}

} // namespace

TSheetLayout ComputeSheetLayout(int32_t CellWidth, int32_t CellHeight, int32_t FrameCount, int32_t Columns,
                                int32_t Spacing, int32_t Margin) {
  if (CellWidth <= 0 || CellHeight <= 0)
    RaiseImagingError("The frames have an invalid size of %d x %d pixels.", {CellWidth, CellHeight});
  if (FrameCount <= 0) RaiseImagingError("There are no frames to put on the sheet.", {});
  if (Columns <= 0) RaiseImagingError("The number of columns must be at least 1, not %d.", {Columns});
  if (Spacing < 0 || Margin < 0)
    RaiseImagingError("Spacing and margin cannot be negative (spacing %d, margin %d).", {Spacing, Margin});

  TSheetLayout Layout;
  Layout.CellWidth = CellWidth;
  Layout.CellHeight = CellHeight;
  Layout.Columns = Columns;
  Layout.Rows = int32_t((int64_t(FrameCount) + Columns - 1) / Columns);
  Layout.FrameCount = FrameCount;
  Layout.Spacing = Spacing;
  Layout.Margin = Margin;
  const int64_t Width = SheetSide(Columns, CellWidth, Spacing, Margin);
  const int64_t Height = SheetSide(Layout.Rows, CellHeight, Spacing, Margin);
  constexpr int64_t MaxSide = std::numeric_limits<int32_t>::max();
  if (Width > MaxSide || Height > MaxSide)
    RaiseImagingError("The sheet would be %d x %d pixels; a PNG side cannot exceed %d pixels.",
                      {Width, Height, MaxSide});
  Layout.SheetWidth = int32_t(Width);
  Layout.SheetHeight = int32_t(Height);
  return Layout;
}

void CheckSheetPixelLimit(const TSheetLayout& Layout) {
  CheckPixelCountLimit(Layout.SheetWidth, Layout.SheetHeight, "The sprite sheet");
}
