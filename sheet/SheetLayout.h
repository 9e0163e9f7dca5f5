// Where each frame goes on a sprite sheet laid out as a grid: equal cells, Columns cells wide,
// with optional transparent spacing between cells and a margin around the grid. Each cell may be
// surrounded by Extrude copies of its edge pixels; spacing is counted between those borders.
// When a size limit cannot hold every cell, the cells continue on further sheets of the same
// grid; every sheet but the last holds CellsPerSheet cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TSheetSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

struct TSheetLayout {
  int32_t CellWidth = 0;  // a frame's pixels on the sheet, extrusion not included
  int32_t CellHeight = 0;
  int32_t Columns = 0;
  int32_t Rows = 0;       // of the first sheet
  int32_t FrameCount = 0; // cells on all sheets together
  int32_t Spacing = 0;
  int32_t Margin = 0;
  int32_t Extrude = 0;
  int32_t SheetWidth = 0; // of the first sheet
  int32_t SheetHeight = 0;
  int32_t CellsPerSheet = 0;
  int32_t SheetCount = 1;
  bool PowerOfTwo = false; // sheet sides rounded up to powers of two

  int32_t SlotWidth() const { return CellWidth + 2 * Extrude; }
  int32_t SlotHeight() const { return CellHeight + 2 * Extrude; }
  int32_t CellSheet(int32_t Cell) const { return Cell / CellsPerSheet; }
  // The cell's own pixels (inside the extrusion) on its sheet.
  int32_t CellLeft(int32_t Cell) const {
    return Margin + Extrude + (Cell % CellsPerSheet % Columns) * (SlotWidth() + Spacing);
  }
  int32_t CellTop(int32_t Cell) const {
    return Margin + Extrude + (Cell % CellsPerSheet / Columns) * (SlotHeight() + Spacing);
  }
  // Rows of cells on sheet Sheet, and its size in pixels.
  int32_t SheetRows(int32_t Sheet) const;
  TSheetSize SheetSize(int32_t Sheet) const;
  // The grid as an engine that cuts equal frames sees it: the extrusion belongs to the margin
  // and the spacing.
  int32_t GridMargin() const { return Margin + Extrude; }
  int32_t GridSpacing() const { return Spacing + 2 * Extrude; }
};

// Rows = ceil(FrameCount / Columns); the sheet keeps all Columns even when there are fewer frames,
// like `montage -tile Nx`. Raises EImagingError for non-positive sizes or counts, negative spacing
// or margin, and for a sheet whose sides do not fit in 31 bits.
TSheetLayout ComputeSheetLayout(int32_t CellWidth, int32_t CellHeight, int32_t FrameCount, int32_t Columns,
                                int32_t Spacing = 0, int32_t Margin = 0);

// How the grid's shape is chosen.
struct TGridRequest {
  int32_t Columns = 3;             // 0: the columns that make the sheet most nearly square
  int32_t Rows = 0;                // above 0: this many rows per sheet, the columns following
  bool ColumnsUpToFrames = false;  // no empty columns when there are fewer frames than columns
  int32_t Spacing = 0;
  int32_t Margin = 0;
  int32_t Extrude = 0;
  int32_t MaxSize = 0;             // above 0: no sheet side exceeds it (fewer columns or rows, more sheets)
  bool PowerOfTwo = false;
};

// The grid for FrameCount cells of CellWidth x CellHeight. Raises EImagingError for invalid
// values, for a cell that does not fit MaxSize, and for a sheet whose sides do not fit in 31 bits.
TSheetLayout PlanSheetGrid(int32_t CellWidth, int32_t CellHeight, int32_t FrameCount, const TGridRequest& Request);

// A grid whose cells come in groups that each begin a row of their own (the animations of an
// atlas): GroupSizes cells in turn, a group longer than a row taking a block of rows. The layout
// counts the empty cells that end a group's last row among its cells (FrameCount), so every sheet
// keeps the grid's shape. Columns as PlanSheetGrid chooses them, but from the longest group
// where it would count all the frames: with ColumnsUpToFrames, never more than the longest
// group; for Columns 0, the most nearly square sheet of the groups' rows; for Rows, the fewest
// columns that fit the groups in those rows (a row a group when they cannot). One group is
// PlanSheetGrid's grid.
TSheetLayout PlanGroupedSheetGrid(int32_t CellWidth, int32_t CellHeight, const std::vector<int32_t>& GroupSizes,
                                  const TGridRequest& Request);

// The place of each cell in such a grid of Columns (its cell number in the layout's terms),
// from the group of each cell in order.
std::vector<int32_t> GroupedCellPlaces(const std::vector<int32_t>& CellGroups, int32_t Columns);

// The same grid holding only FrameCount cells (frames dropped while decoding): the columns and
// the cells per sheet stay, the rows and sheets shrink.
TSheetLayout ShrinkSheetLayout(const TSheetLayout& Layout, int32_t FrameCount);

// Raises EImagingError when a sheet's pixel count is above the core's pixel-count limit
// (option MaxPixelCount), naming the sheet size and the limit.
void CheckSheetPixelLimit(const TSheetLayout& Layout);
void CheckSheetPixelLimit(const TSheetSize& Size);

// The side above which many GPUs cannot load a texture.
constexpr int32_t CommonTextureSizeLimit = 16384;

// The smallest power of two not below Side (Side > 0).
int64_t RoundUpToPowerOfTwo(int64_t Side);
