#include "SheetLayout.h"

#include <cstdint>
#include <limits>
#include <algorithm>
#include <numeric>
#include <tuple>

#include "ImagingErrors.h"
#include "ImagingOptions.h"

namespace {

constexpr int64_t MaxSide = std::numeric_limits<int32_t>::max();

// One side of the sheet: Count slots of SlotSize with Spacing between them and Margin on both ends.
// Computed in 64 bits: every operand fits in 31 bits, so the sum cannot overflow before the check.
int64_t SheetSide(int64_t Count, int64_t SlotSize, int64_t Spacing, int64_t Margin) {
  return 2 * Margin + Count * SlotSize + (Count - 1) * Spacing;
}

// The most slots whose side stays within Limit (0 when not even one does).
int64_t SlotsWithin(int64_t Limit, int64_t SlotSize, int64_t Spacing, int64_t Margin) {
  const int64_t Room = Limit - 2 * Margin + Spacing;
  return Room <= 0 ? 0 : Room / (SlotSize + Spacing);
}

int64_t LargestPowerOfTwoWithin(int64_t Limit) {
  int64_t Power = 1;
  while (Power * 2 <= Limit) Power *= 2;
  return Power;
}

int64_t CeilDiv(int64_t A, int64_t B) { return (A + B - 1) / B; }

// Cells of a sheet, held in 31 bits: a count above any frame count works the same.
int32_t CellCount(int64_t Columns, int64_t Rows) {
  return Rows > MaxSide / Columns ? int32_t(MaxSide) : int32_t(Columns * Rows);
}

void CheckGridValues(int32_t CellWidth, int32_t CellHeight, int32_t FrameCount, int32_t Spacing, int32_t Margin,
                     int32_t Extrude) {
  if (CellWidth <= 0 || CellHeight <= 0)
    RaiseImagingError("The frames have an invalid size of %d x %d pixels.", {CellWidth, CellHeight});
  if (FrameCount <= 0) RaiseImagingError("There are no frames to put on the sheet.", {});
  if (Spacing < 0 || Margin < 0)
    RaiseImagingError("Spacing and margin cannot be negative (spacing %d, margin %d).", {Spacing, Margin});
  if (Extrude < 0) RaiseImagingError("The extrusion cannot be negative (%d).", {Extrude});
}

// Fills the derived sizes of a layout whose cells, columns and cells per sheet are set.
TSheetLayout Finished(TSheetLayout Layout) {
  Layout.SheetCount = int32_t(CeilDiv(Layout.FrameCount, Layout.CellsPerSheet));
  Layout.Rows = Layout.SheetRows(0);
  // Slots in 64 bits: a large extrusion must reach the size check instead of wrapping around.
  const int64_t Width = SheetSide(Layout.Columns, int64_t(Layout.CellWidth) + 2 * int64_t(Layout.Extrude),
                                  Layout.Spacing, Layout.Margin);
  const int64_t Height = SheetSide(Layout.Rows, int64_t(Layout.CellHeight) + 2 * int64_t(Layout.Extrude),
                                   Layout.Spacing, Layout.Margin);
  const int64_t RoundedWidth = Layout.PowerOfTwo ? RoundUpToPowerOfTwo(Width) : Width;
  const int64_t RoundedHeight = Layout.PowerOfTwo ? RoundUpToPowerOfTwo(Height) : Height;
  if (RoundedWidth > MaxSide || RoundedHeight > MaxSide)
    RaiseImagingError("The sheet would be %d x %d pixels; a PNG side cannot exceed %d pixels.",
                      {RoundedWidth, RoundedHeight, MaxSide});
  Layout.SheetWidth = int32_t(RoundedWidth);
  Layout.SheetHeight = int32_t(RoundedHeight);
  return Layout;
}

} // namespace

int64_t RoundUpToPowerOfTwo(int64_t Side) {
  int64_t Power = 1;
  while (Power < Side) Power *= 2;
  return Power;
}

int32_t TSheetLayout::SheetRows(int32_t Sheet) const {
  const int64_t CellsBefore = int64_t(Sheet) * CellsPerSheet;
  const int64_t Cells = FrameCount - CellsBefore < CellsPerSheet ? FrameCount - CellsBefore : CellsPerSheet;
  return int32_t(CeilDiv(Cells, Columns));
}

TSheetSize TSheetLayout::SheetSize(int32_t Sheet) const {
  // Every sheet is as wide as the first; only the last may have fewer rows.
  int64_t Height = SheetSide(SheetRows(Sheet), SlotHeight(), Spacing, Margin);
  if (PowerOfTwo) Height = RoundUpToPowerOfTwo(Height);
  return {SheetWidth, int32_t(Height)};
}

TSheetLayout ComputeSheetLayout(int32_t CellWidth, int32_t CellHeight, int32_t FrameCount, int32_t Columns,
                                int32_t Spacing, int32_t Margin) {
  CheckGridValues(CellWidth, CellHeight, FrameCount, Spacing, Margin, 0);
  if (Columns <= 0) RaiseImagingError("The number of columns must be at least 1, not %d.", {Columns});
  TSheetLayout Layout;
  Layout.CellWidth = CellWidth;
  Layout.CellHeight = CellHeight;
  Layout.Columns = Columns;
  Layout.FrameCount = FrameCount;
  Layout.Spacing = Spacing;
  Layout.Margin = Margin;
  Layout.CellsPerSheet = CellCount(Columns, CeilDiv(FrameCount, Columns));
  return Finished(Layout);
}

TSheetLayout PlanSheetGrid(int32_t CellWidth, int32_t CellHeight, int32_t FrameCount, const TGridRequest& Request) {
  CheckGridValues(CellWidth, CellHeight, FrameCount, Request.Spacing, Request.Margin, Request.Extrude);
  if (Request.Columns < 0 || Request.Rows < 0)
    RaiseImagingError("The number of columns or rows cannot be negative.", {});
  TSheetLayout Layout;
  Layout.CellWidth = CellWidth;
  Layout.CellHeight = CellHeight;
  Layout.FrameCount = FrameCount;
  Layout.Spacing = Request.Spacing;
  Layout.Margin = Request.Margin;
  Layout.Extrude = Request.Extrude;
  Layout.PowerOfTwo = Request.PowerOfTwo;
  const int64_t SlotWidth = int64_t(CellWidth) + 2 * int64_t(Request.Extrude);
  const int64_t SlotHeight = int64_t(CellHeight) + 2 * int64_t(Request.Extrude);

  // The most columns and rows one sheet may have; a rounded-up side must stay within the
  // limit too, so with powers of two the usable side is the largest power within it.
  int64_t Limit = Request.MaxSize > 0 ? Request.MaxSize : MaxSide;
  if (Request.PowerOfTwo) Limit = LargestPowerOfTwoWithin(Limit);
  const int64_t FitColumns = SlotsWithin(Limit, SlotWidth, Request.Spacing, Request.Margin);
  const int64_t FitRows = SlotsWithin(Limit, SlotHeight, Request.Spacing, Request.Margin);
  if (FitColumns == 0 || FitRows == 0)
    RaiseImagingError("A frame of %d x %d pixels with its margin and extrusion does not fit a sheet side of at "
                      "most %d pixels.",
                      {SlotWidth, SlotHeight, Limit});

  auto Shape = [&](int64_t Columns, int64_t RowsPerSheet) {
    Layout.Columns = int32_t(Columns < FitColumns ? Columns : FitColumns);
    const int64_t Rows = RowsPerSheet < FitRows ? RowsPerSheet : FitRows;
    Layout.CellsPerSheet = CellCount(Layout.Columns, Rows);
  };
  if (Request.Rows > 0) {
    Shape(CeilDiv(FrameCount, Request.Rows), Request.Rows);
  } else if (Request.Columns > 0) {
    int64_t Columns = Request.Columns;
    if (Request.ColumnsUpToFrames && Columns > FrameCount) Columns = FrameCount;
    const int64_t Fitting = Columns < FitColumns ? Columns : FitColumns;
    Shape(Columns, CeilDiv(FrameCount, Fitting));
  } else {
    // Fewest sheets first, then the smallest longest side, then the fewest empty cells.
    std::tuple<int64_t, int64_t, int64_t> Best{MaxSide, MaxSide, MaxSide};
    int64_t BestColumns = 1;
    const int64_t MostColumns = FrameCount < FitColumns ? FrameCount : FitColumns;
    for (int64_t Columns = 1; Columns <= MostColumns; ++Columns) {
      const int64_t Rows = CeilDiv(FrameCount, Columns);
      const int64_t SheetRows = Rows < FitRows ? Rows : FitRows;
      const int64_t Sheets = CeilDiv(FrameCount, Columns * SheetRows);
      const int64_t Width = SheetSide(Columns, SlotWidth, Request.Spacing, Request.Margin);
      const int64_t Height = SheetSide(SheetRows, SlotHeight, Request.Spacing, Request.Margin);
      const std::tuple<int64_t, int64_t, int64_t> Score{Sheets, Width > Height ? Width : Height,
                                                        Columns * Rows - FrameCount};
      if (Score < Best) {
        Best = Score;
        BestColumns = Columns;
      }
    }
    Shape(BestColumns, CeilDiv(FrameCount, BestColumns));
  }
  return Finished(Layout);
}

namespace {

// Cells of groups laid out Columns to a row, each group from a row of its own: all but the last
// group end with the empty cells of their last row.
int64_t GroupedCellCount(const std::vector<int32_t>& GroupSizes, int64_t Columns) {
  int64_t Cells = 0;
  for (size_t G = 0; G + 1 < GroupSizes.size(); ++G) Cells += CeilDiv(GroupSizes[G], Columns) * Columns;
  return Cells + GroupSizes.back();
}

} // namespace

TSheetLayout PlanGroupedSheetGrid(int32_t CellWidth, int32_t CellHeight, const std::vector<int32_t>& GroupSizes,
                                  const TGridRequest& Request) {
  if (GroupSizes.size() <= 1) return PlanSheetGrid(CellWidth, CellHeight, GroupSizes.empty() ? 0 : GroupSizes[0], Request);
  for (const int32_t Size : GroupSizes)
    if (Size <= 0) RaiseImagingError("A group of cells cannot be empty.", {});
  const int64_t Longest = *std::max_element(GroupSizes.begin(), GroupSizes.end());
  // Every group padded to whole rows of one column still fits in 31 bits when each group's rows
  // do; the checks of PlanSheetGrid below then hold for the padded count.
  if (GroupedCellCount(GroupSizes, Longest) > MaxSide)
    RaiseImagingError("There are too many cells to lay out in rows.", {});
  // Raises as PlanSheetGrid does for invalid values and for a cell that fits no sheet.
  TGridRequest OneCell = Request;
  OneCell.Columns = 1;
  OneCell.Rows = 0;
  PlanSheetGrid(CellWidth, CellHeight, 1, OneCell);
  int64_t Limit = Request.MaxSize > 0 ? Request.MaxSize : MaxSide;
  if (Request.PowerOfTwo) Limit = LargestPowerOfTwoWithin(Limit);
  const int64_t SlotWidth = int64_t(CellWidth) + 2 * int64_t(Request.Extrude);
  const int64_t FitColumns = SlotsWithin(Limit, SlotWidth, Request.Spacing, Request.Margin);
  const int64_t MostColumns = std::min(Longest, FitColumns);

  int64_t Columns = MostColumns;
  if (Request.Rows > 0) {
    for (int64_t C = 1; C <= MostColumns; ++C)
      if (CeilDiv(GroupedCellCount(GroupSizes, C), C) <= Request.Rows) {
        Columns = C;
        break;
      }
  } else if (Request.Columns > 0) {
    Columns = Request.ColumnsUpToFrames ? std::min<int64_t>(Request.Columns, MostColumns)
                                        : std::min<int64_t>(Request.Columns, FitColumns);
  } else {
    // As PlanSheetGrid scores its shapes, over the groups' padded cells.
    std::tuple<int64_t, int64_t, int64_t> Best{MaxSide, MaxSide, MaxSide};
    for (int64_t C = 1; C <= MostColumns; ++C) {
      TGridRequest Fixed = Request;
      Fixed.Columns = int32_t(C);
      Fixed.ColumnsUpToFrames = false;
      const int64_t Cells = GroupedCellCount(GroupSizes, C);
      const TSheetLayout Shape = PlanSheetGrid(CellWidth, CellHeight, int32_t(Cells), Fixed);
      const std::tuple<int64_t, int64_t, int64_t> Score{
          Shape.SheetCount, std::max(Shape.SheetWidth, Shape.SheetHeight),
          CeilDiv(Cells, C) * C - std::accumulate(GroupSizes.begin(), GroupSizes.end(), int64_t(0))};
      if (Score < Best) {
        Best = Score;
        Columns = C;
      }
    }
  }
  TGridRequest Fixed = Request;
  Fixed.Columns = int32_t(Columns);
  Fixed.Rows = 0;
  Fixed.ColumnsUpToFrames = false;
  TSheetLayout Layout = PlanSheetGrid(CellWidth, CellHeight, int32_t(GroupedCellCount(GroupSizes, Columns)), Fixed);
  if (Request.Rows > 0 && int64_t(Request.Rows) * Layout.Columns < Layout.CellsPerSheet) {
    // More groups than the rows asked for: the rows go on on further sheets.
    Layout.CellsPerSheet = CellCount(Layout.Columns, Request.Rows);
    Layout = Finished(Layout);
  }
  return Layout;
}

std::vector<int32_t> GroupedCellPlaces(const std::vector<int32_t>& CellGroups, int32_t Columns) {
  std::vector<int32_t> Places;
  int64_t Place = 0;
  for (size_t Cell = 0; Cell < CellGroups.size(); ++Cell) {
    if (Cell > 0 && CellGroups[Cell] != CellGroups[Cell - 1]) Place = CeilDiv(Place, Columns) * Columns;
    Places.push_back(int32_t(Place++));
  }
  return Places;
}

TSheetLayout ShrinkSheetLayout(const TSheetLayout& Layout, int32_t FrameCount) {
  TSheetLayout Shrunk = Layout;
  Shrunk.FrameCount = FrameCount;
  return Finished(Shrunk);
}

void CheckSheetPixelLimit(const TSheetLayout& Layout) {
  CheckPixelCountLimit(Layout.SheetWidth, Layout.SheetHeight, "The sprite sheet");
}

void CheckSheetPixelLimit(const TSheetSize& Size) {
  CheckPixelCountLimit(Size.Width, Size.Height, "The sprite sheet");
}

