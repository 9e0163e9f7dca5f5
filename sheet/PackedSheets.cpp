// Packed sheets in two passes over the frames, so memory holds one sheet's pixels and one frame
// instead of every frame: the first pass measures each selected frame's visible box (and counts
// colours when a palette may be written and the source cannot tell them), the packer places the
// boxes, and then each sheet is painted from a fresh read of the frames and written row by row.
// The rows written are those of the sheets of kept frames, so the files are the same.
#include <algorithm>
#include <cstring>

#include "ImagingErrors.h"
#include "ImagingHugePages.h"
#include "PackedSheetLayout.h"
#include "SheetRendering.h"

namespace {

// What the first pass learns of the selected frames that decode.
struct TMeasuredFrames {
  std::vector<int32_t> Frames; // their animation indexes
  std::vector<TPixelRect> Boxes;
  TColorCounter Colors;
};

TMeasuredFrames MeasureFrames(TFrameSource& Source, const std::vector<int32_t>& Selected, const TSheetOptions& Options,
                              bool CountColors) {
  TMeasuredFrames Measured;
  TSheetOptions Measuring = Options;
  Measuring.AfterFrame = Options.AfterMeasuredFrame; // progress counts the frames written only
  ForEachSelectedFrame(Source, Selected, Measuring, [&](int32_t Index, const TImageData& Frame) {
    const TPixelView Whole = ViewOf(Frame);
    const TPixelRect Box = NonEmptyBox(FindVisibleBox(Whole));
    Measured.Frames.push_back(Index);
    Measured.Boxes.push_back(Box);
    if (CountColors && Measured.Colors.Fits()) Measured.Colors.Add(Whole.Crop(Box.X, Box.Y, Box.Width, Box.Height));
    return true;
  });
  if (Measured.Frames.empty()) RaiseImagingError("None of the frames to place on the sheet could be decoded.", {});
  return Measured;
}

// Paints the frames placed on sheet Sheet into Pixels (its rows, A8R8G8B8) from one read of Source;
// ReadAll: every measured frame is read (the source's problems are then all known), not only up
// to the sheet's last.
void PaintSheet(TFrameSource& Source, const TMeasuredFrames& Measured, const TPackedSheets& Packed, int32_t Sheet,
                bool ReadAll, const TSheetOptions& Options, uint8_t* Pixels, size_t Stride) {
  const TCellPainter Painter{Options.Scale, Options.Extrude};
  size_t Left = 0; // frames of this sheet still to paint
  for (const TPackedSlot& Slot : Packed.Slots) Left += Slot.Sheet == Sheet;
  size_t Next = 0; // the next measured frame
  ForEachSelectedFrame(Source, Measured.Frames, Options, [&](int32_t, const TImageData& Frame) {
    const TPackedSlot& Slot = Packed.Slots[Next];
    const TPixelRect& Box = Measured.Boxes[Next];
    ++Next;
    if (Slot.Sheet != Sheet) return true;
    ImagingAssert(Left > 0);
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

  std::vector<TSheetSize> SlotSizes;
  for (const TPixelRect& Box : Measured.Boxes)
    SlotSizes.push_back({Box.Width * Options.Scale + 2 * Options.Extrude, Box.Height * Options.Scale + 2 * Options.Extrude});
  const TPackedSheets Packed = PackSheets(SlotSizes, {Options.Spacing, Options.Margin, Options.MaxSize, Options.PowerOfTwo});
  for (const TSheetSize& Size : Packed.Sheets) CheckSheetPixelLimit(Size);

  const TAnimationInfo& Info = Source.Info();
  TSheetResult Result;
  Result.Sheets = Packed.Sheets;
  Result.Layout.Spacing = Options.Spacing;
  Result.Layout.Margin = Options.Margin;
  Result.Layout.Extrude = Options.Extrude;
  Result.Layout.FrameCount = int32_t(Measured.Frames.size());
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
      PaintSheet(Source, Measured, Packed, Sheet, true, Options, Pixels.data(), Stride);
    } else {
      // The frames are read once more for every further sheet: progress counts them once.
      TSheetOptions Again = Options;
      Again.AfterFrame = Options.AfterMeasuredFrame;
      PaintSheet(*Reopen(), Measured, Packed, Sheet, false, Again, Pixels.data(), Stride);
    }
    std::unique_ptr<TPngRowWriter> Writer =
        StartSheetImage(Streams, Sheet, int32_t(Packed.Sheets.size()), Size, Options, Palette);
    for (int32_t Y = 0; Y < Size.Height; ++Y) Writer->WriteRow(Pixels.data() + size_t(Y) * Stride);
    Writer->Finish();
  }
  for (size_t Cell = 0; Cell < Measured.Frames.size(); ++Cell) {
    const TPackedSlot& Slot = Packed.Slots[Cell];
    Result.PlacedFrames.push_back(Measured.Frames[Cell]);
    Result.Placements.push_back(PlaceFrame(Info, Options, Measured.Frames[Cell], int32_t(Cell), Slot.Sheet,
                                           Slot.X + Options.Extrude, Slot.Y + Options.Extrude, Measured.Boxes[Cell]));
  }
  return Result;
}
