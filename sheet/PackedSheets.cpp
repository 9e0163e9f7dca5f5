// Packed sheets in two passes over the frames, so memory holds one sheet's pixels and one frame
// instead of every frame: the first pass measures each selected frame's visible box (and counts
// colours when a palette may be written and the source cannot tell them, and prints the pixels
// when duplicates are merged), the packer places the boxes, and then each sheet is painted from a
// fresh read of the frames and written row by row. The rows written are those of the sheets of
// kept frames, so the files are the same.
#include <algorithm>
#include <cstring>
#include <numeric>

#include "ImagingErrors.h"
#include "ImagingHugePages.h"
#include "PackedSheetLayout.h"
#include "RepeatedFrames.h"
#include "SheetRendering.h"

namespace {

// What the first pass learns of the selected frames that decode.
struct TMeasuredFrames {
  std::vector<int32_t> Frames; // their animation indexes
  std::vector<TPixelRect> Boxes;
  std::vector<TFramePrint> Prints; // when duplicates are merged
  TColorCounter Colors;
};

// Where the measured frames go: a cell (a slot of the packed sheets) for each frame that is no
// repeat of an earlier one, shared by its repeats.
struct TFrameCells {
  std::vector<int32_t> CellOf;     // per measured frame
  std::vector<int32_t> CellFrames; // per cell, the measured frame painted in it
};

TFrameCells CellsOf(const std::vector<int32_t>& FirstOf) {
  TFrameCells Cells;
  for (size_t Frame = 0; Frame < FirstOf.size(); ++Frame) {
    if (FirstOf[Frame] == int32_t(Frame)) {
      Cells.CellOf.push_back(int32_t(Cells.CellFrames.size()));
      Cells.CellFrames.push_back(int32_t(Frame));
    } else {
      Cells.CellOf.push_back(Cells.CellOf[size_t(FirstOf[Frame])]);
    }
  }
  return Cells;
}

TPackedSheets PackCells(const TMeasuredFrames& Measured, const TFrameCells& Cells, const TSheetOptions& Options) {
  std::vector<TSheetSize> SlotSizes;
  for (int32_t Frame : Cells.CellFrames) {
    const TPixelRect& Box = Measured.Boxes[size_t(Frame)];
    SlotSizes.push_back({Box.Width * Options.Scale + 2 * Options.Extrude, Box.Height * Options.Scale + 2 * Options.Extrude});
  }
  return PackSheets(SlotSizes, {Options.Spacing, Options.Margin, Options.MaxSize, Options.PowerOfTwo});
}

TMeasuredFrames MeasureFrames(TFrameSource& Source, const std::vector<int32_t>& Selected, const TSheetOptions& Options,
                              bool CountColors) {
  const bool Print = Options.MergeDuplicates;
  TMeasuredFrames Measured;
  TSheetOptions Measuring = Options;
  Measuring.AfterFrame = Options.AfterMeasuredFrame; // progress counts the frames written only
  ForEachSelectedFrame(Source, Selected, Measuring, [&](int32_t Index, const TImageData& Frame) {
    const TPixelView Whole = ViewOf(Frame);
    const TPixelRect Box = NonEmptyBox(FindVisibleBox(Whole));
    Measured.Frames.push_back(Index);
    Measured.Boxes.push_back(Box);
    const TPixelView Kept = Whole.Crop(Box.X, Box.Y, Box.Width, Box.Height);
    if (CountColors && Measured.Colors.Fits()) Measured.Colors.Add(Kept);
    if (Print) Measured.Prints.push_back(PrintFrame(Kept, Box));
    return true;
  });
  if (Measured.Frames.empty()) RaiseImagingError("None of the frames to place on the sheet could be decoded.", {});
  return Measured;
}

// The cells of the measured frames: each its own, or with duplicates merged, one for every set of
// frames with the same pixels, confirmed while holding no more pixels than one sheet of the
// proposed packing.
TFrameCells PlaceInCells(const TFrameSourceOpener& Reopen, const TMeasuredFrames& Measured,
                         const TSheetOptions& Options) {
  std::vector<int32_t> FirstOf(Measured.Frames.size());
  std::iota(FirstOf.begin(), FirstOf.end(), 0);
  if (!Options.MergeDuplicates) return CellsOf(FirstOf);
  FirstOf = FindRepeatedFrames(Measured.Prints, [&](const std::vector<int32_t>& Proposed,
                                                    const std::vector<TFramePair>& Pairs) {
    size_t Budget = 0;
    for (const TSheetSize& Size : PackCells(Measured, CellsOf(Proposed), Options).Sheets)
      Budget = std::max(Budget, size_t(Size.Width) * size_t(Size.Height) * 4);
    return ComparePairsByReading(Reopen, Measured.Frames, Measured.Boxes, Pairs, Budget, Options);
  });
  return CellsOf(FirstOf);
}

// Paints the cells placed on sheet Sheet into Pixels (its rows, A8R8G8B8) from one read of Source;
// ReadAll: every measured frame is read (the source's problems are then all known), not only up
// to the sheet's last.
void PaintSheet(TFrameSource& Source, const TMeasuredFrames& Measured, const TFrameCells& Cells,
                const TPackedSheets& Packed, int32_t Sheet, bool ReadAll, const TSheetOptions& Options, uint8_t* Pixels,
                size_t Stride) {
  const TCellPainter Painter{Options.Scale, Options.Extrude};
  size_t Left = 0; // cells of this sheet still to paint
  for (const TPackedSlot& Slot : Packed.Slots) Left += Slot.Sheet == Sheet;
  size_t Next = 0; // the next measured frame
  ForEachSelectedFrame(Source, Measured.Frames, Options, [&](int32_t, const TImageData& Frame) {
    const size_t Current = Next++;
    const int32_t Cell = Cells.CellOf[Current];
    const TPackedSlot& Slot = Packed.Slots[size_t(Cell)];
    if (Cells.CellFrames[size_t(Cell)] != int32_t(Current) || Slot.Sheet != Sheet) return Left > 0 || ReadAll;
    ImagingAssert(Left > 0);
    const TPixelRect& Box = Measured.Boxes[Current];
    const TPixelView View = ViewOf(Frame).Crop(Box.X, Box.Y, Box.Width, Box.Height);
    uint8_t* Row = Pixels + size_t(Slot.Y) * Stride + size_t(Slot.X) * 4;
    for (int32_t Y = 0; Y < Painter.SlotHeight(View); ++Y, Row += Stride) Painter.PaintRow(View, Y, Row);
    --Left;
    return Left > 0 || ReadAll;
  });
  if (Left > 0) RaiseImagingError("The frames could not be read again as they were measured.", {});
}

} // namespace

TSheetResult RenderPackedSheets(TFrameSource& Source, const std::vector<int32_t>& Selected,
                                const TSheetOptions& Options, const TSheetStreams& Streams,
                                const TFrameSourceOpener& Reopen) {
  std::vector<uint32_t> Colors;
  bool ColorsKnown = Options.ColorMode == TSheetColorMode::Rgba || Source.PossibleColors(Colors);
  const TMeasuredFrames Measured = MeasureFrames(*Reopen(), Selected, Options, !ColorsKnown);
  if (!ColorsKnown) {
    ColorsKnown = true; // past 256 when they do not fit
    Colors = Measured.Colors.Colors();
  }
  const std::vector<uint32_t> Palette = ChooseSheetPalette(Options.ColorMode, ColorsKnown, Colors);

  const TFrameCells Cells = PlaceInCells(Reopen, Measured, Options);
  const TPackedSheets Packed = PackCells(Measured, Cells, Options);
  for (const TSheetSize& Size : Packed.Sheets) CheckSheetPixelLimit(Size);

  const TAnimationInfo& Info = Source.Info();
  TSheetResult Result;
  Result.Sheets = Packed.Sheets;
  Result.Layout.Spacing = Options.Spacing;
  Result.Layout.Margin = Options.Margin;
  Result.Layout.Extrude = Options.Extrude;
  Result.Layout.FrameCount = int32_t(Cells.CellFrames.size());
  Result.Layout.CellsPerSheet = Result.Layout.FrameCount;
  Result.Layout.SheetCount = int32_t(Packed.Sheets.size());
  Result.Layout.SheetWidth = Packed.Sheets[0].Width;
  Result.Layout.SheetHeight = Packed.Sheets[0].Height;
  Result.Layout.PowerOfTwo = Options.PowerOfTwo;

  for (int32_t Sheet = 0; Sheet < int32_t(Packed.Sheets.size()); ++Sheet) {
    const TSheetSize& Size = Packed.Sheets[size_t(Sheet)];
    const size_t Stride = size_t(Size.Width) * 4;
    std::vector<uint8_t, THugePageAllocator<uint8_t>> Pixels(Stride * size_t(Size.Height), 0);
    if (Sheet == 0) {
      PaintSheet(Source, Measured, Cells, Packed, Sheet, true, Options, Pixels.data(), Stride);
    } else {
      // The frames are read once more for every further sheet: progress counts them once.
      TSheetOptions Again = Options;
      Again.AfterFrame = Options.AfterMeasuredFrame;
      PaintSheet(*Reopen(), Measured, Cells, Packed, Sheet, false, Again, Pixels.data(), Stride);
    }
    std::unique_ptr<TSheetImageWriter> Writer =
        StartSheetImage(Streams, Sheet, int32_t(Packed.Sheets.size()), Size, Options, Palette);
    for (int32_t Y = 0; Y < Size.Height; ++Y) Writer->WriteRow(Pixels.data() + size_t(Y) * Stride);
    Writer->Finish();
  }
  for (size_t Frame = 0; Frame < Measured.Frames.size(); ++Frame) {
    const int32_t Cell = Cells.CellOf[Frame];
    const TPackedSlot& Slot = Packed.Slots[size_t(Cell)];
    Result.PlacedFrames.push_back(Measured.Frames[Frame]);
    Result.Placements.push_back(PlaceFrame(Info, Options, Measured.Frames[Frame], Cell, Slot.Sheet,
                                           Slot.X + Options.Extrude, Slot.Y + Options.Extrude, Measured.Boxes[Frame]));
  }
  return Result;
}
