// Where each frame goes on a sprite sheet: a grid of equal cells, always Columns cells wide,
// with optional transparent spacing between cells and a margin around the grid.
#pragma once

#include <cstdint>

struct TSheetLayout {
  int32_t CellWidth = 0;
  int32_t CellHeight = 0;
  int32_t Columns = 0;
  int32_t Rows = 0;
  int32_t FrameCount = 0;
  int32_t Spacing = 0;
  int32_t Margin = 0;
  int32_t SheetWidth = 0;
  int32_t SheetHeight = 0;

  int32_t CellLeft(int32_t Cell) const { return Margin + (Cell % Columns) * (CellWidth + Spacing); }
  int32_t CellTop(int32_t Cell) const { return Margin + (Cell / Columns) * (CellHeight + Spacing); }
};

// Rows = ceil(FrameCount / Columns); the sheet keeps all Columns even when there are fewer frames,
// like `montage -tile Nx`. Raises EImagingError for non-positive sizes or counts, negative spacing
// or margin, and for a sheet whose sides do not fit in 31 bits.
TSheetLayout ComputeSheetLayout(int32_t CellWidth, int32_t CellHeight, int32_t FrameCount, int32_t Columns,
                                int32_t Spacing = 0, int32_t Margin = 0);

// Raises EImagingError when the sheet's pixel count is above the core's pixel-count limit
// (option MaxPixelCount), naming the sheet size and the limit.
void CheckSheetPixelLimit(const TSheetLayout& Layout);
