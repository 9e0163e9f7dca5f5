#include "SheetRenderer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "ImagingErrors.h"
#include "ImagingHugePages.h"
#include "ImagingUtility.h"
#include "png/PngPaletteMap.h"
#include "SheetRendering.h"

namespace {

// The row of cells being filled: SheetWidth x SlotHeight pixels, transparent where no frame is.
// With a palette it holds each pixel's index (a quarter of the memory of colours; on wide sheets
// this row is most of the memory used), otherwise the colours. IndexedFrames: the frames come
// composed as palette indexes (TFrameSource::ComposeSheetIndexes), not as colours to look up.
class TCellRow {
public:
  TCellRow(const TSheetLayout& Layout, const TCellPainter& Painter, const std::vector<uint32_t>& Palette,
           bool IndexedFrames)
      : FLayout(Layout), FPainter(Painter), FIndexedFrames(IndexedFrames) {
    if (!Palette.empty()) {
      FPalette = std::make_unique<ImagingNetworkGraphics::TPngPaletteMap>(Palette);
      FPixelBytes = 1;
      // Spacing and empty cells are transparent black, which every sheet palette holds.
      const int32_t Transparent = FPalette->IndexOf(0);
      if (Transparent < 0) RaiseImagingError("The sheet's palette lacks transparent black.", {});
      FTransparent = uint8_t(Transparent);
    }
    size_t Pixels = 0;
    if (!CheckedMul(size_t(Layout.SheetWidth), size_t(Layout.SlotHeight()), Pixels) ||
        !CheckedMul(Pixels, FPixelBytes, FBytes))
      RaiseImagingError("A row of cells of %d x %d pixels is too large.", {Layout.SheetWidth, Layout.SlotHeight()});
    FStride = size_t(Layout.SheetWidth) * FPixelBytes;
    FPixels.assign(FBytes, FTransparent);
  }

  void Place(const TPixelView& Frame, int32_t Cell) {
    uint8_t* Dest = FPixels.data() + size_t(FLayout.CellLeft(Cell) - FLayout.Extrude) * FPixelBytes;
    const int32_t SlotWidth = FPainter.SlotWidth(Frame);
    if (FPalette) FPainted.resize(size_t(SlotWidth) * 4);
    for (int32_t Y = 0; Y < FLayout.SlotHeight(); ++Y, Dest += FStride) {
      if (!FPalette) {
        FPainter.PaintRow(Frame, Y, Dest);
        continue;
      }
      FPainter.PaintRow(Frame, Y, FPainted.data());
      if (FIndexedFrames) {
        for (int32_t X = 0; X < SlotWidth; ++X) Dest[X] = FPainted[size_t(X) * 4];
        continue;
      }
      if (!FPalette->MapRow(FPainted.data(), SlotWidth, Dest))
        RaiseImagingError("Cell %d has a colour that is not in the sheet's palette.", {Cell});
    }
    FUsed = true;
  }

  bool Used() const { return FUsed; }

  void WriteTo(TSheetImageWriter& Writer) {
    const uint8_t* Row = FPixels.data();
    for (int32_t Y = 0; Y < FLayout.SlotHeight(); ++Y, Row += FStride) {
      if (FPalette)
        Writer.WriteIndexRow(Row);
      else
        Writer.WriteRow(Row);
    }
    std::memset(FPixels.data(), FTransparent, FBytes);
    FUsed = false;
  }

private:
  const TSheetLayout& FLayout;
  const TCellPainter& FPainter;
  const bool FIndexedFrames;
  std::unique_ptr<ImagingNetworkGraphics::TPngPaletteMap> FPalette; // in the writer's order of the palette
  size_t FPixelBytes = 4;
  uint8_t FTransparent = 0; // the byte of a transparent pixel
  std::vector<uint8_t, THugePageAllocator<uint8_t>> FPixels;
  std::vector<uint8_t> FPainted; // one painted row of a cell, 4 bytes a pixel
  size_t FBytes = 0;
  size_t FStride = 0;
  bool FUsed = false;
};

// What a first pass over the frames learns before a grid is written: the box every selected
// frame's visible pixels fit in (when trimming), and the colours of the frames (when the source
// cannot tell them beforehand and a palette may be written). Counting colours alone stops at the
// first frame that brings the count past what a palette holds.
struct TFirstPass {
  TPixelRect Box;
  TColorCounter Colors;
  std::vector<int32_t> Frames;     // the selected frames that decode, when printed
  std::vector<TFramePrint> Prints; // of each of them whole, when duplicates are merged
};

TFirstPass ReadFirstPass(TFrameSource& Source, const std::vector<int32_t>& Selected, const TSheetOptions& Options,
                         bool MeasureBox, bool CountColors, bool Print) {
  TFirstPass Pass;
  TSheetOptions Measuring = Options;
  Measuring.AfterFrame = Options.AfterMeasuredFrame; // progress counts the frames written only
  ForEachSelectedFrame(Source, Selected, Measuring, [&](int32_t Index, const TImageData& Frame) {
    if (MeasureBox) Pass.Box = UniteBoxes(Pass.Box, FindVisibleBox(ViewOf(Frame)));
    if (CountColors && Pass.Colors.Fits()) Pass.Colors.Add(ViewOf(Frame));
    if (Print) {
      Pass.Frames.push_back(Index);
      Pass.Prints.push_back(PrintFrame(ViewOf(Frame), {0, 0, Frame.Width, Frame.Height}));
    }
    return MeasureBox || Print || Pass.Colors.Fits();
  });
  Pass.Box = NonEmptyBox(Pass.Box);
  return Pass;
}

// The cell of each frame read for a grid whose duplicates are merged: frames with the same pixels
// share the cell of the first of them, and cells are numbered in the order their first frames
// come, so the grid is still written while the frames are read. Candidates are confirmed holding
// up to 64 MiB of earlier frames (one row of cells where that is more) at a time: a row alone
// would hold a few frames and ask for a read of the animation for every few of them.
std::vector<int32_t> MergedCells(const TFrameSourceOpener& Reopen, const TFirstPass& Pass, const TPixelRect& Crop,
                                 const TSheetOptions& Options, const TAnimationInfo& Info) {
  const std::vector<TPixelRect> Boxes(Pass.Frames.size(), TPixelRect{0, 0, Info.Width, Info.Height});
  const std::vector<int32_t> FirstOf = FindRepeatedFrames(
      Pass.Prints, [&](const std::vector<int32_t>& Proposed, const std::vector<TFramePair>& Pairs) {
        int32_t Cells = 0;
        for (size_t Frame = 0; Frame < Proposed.size(); ++Frame) Cells += Proposed[Frame] == int32_t(Frame);
        const TSheetLayout Layout =
            PlanSheetGrid(Crop.Width * Options.Scale, Crop.Height * Options.Scale, Cells, GridRequestOf(Options));
        const size_t Budget = std::max(size_t(64) << 20, size_t(Layout.SheetWidth) * size_t(Layout.SlotHeight()) * 4);
        return ComparePairsByReading(Reopen, Pass.Frames, Boxes, Pairs, Budget, Options);
      });
  std::vector<int32_t> CellOf;
  int32_t Cells = 0;
  for (size_t Frame = 0; Frame < FirstOf.size(); ++Frame)
    CellOf.push_back(FirstOf[Frame] == int32_t(Frame) ? Cells++ : CellOf[size_t(FirstOf[Frame])]);
  return CellOf;
}

// The group of cells each cell belongs to (Options.RowStarts): Cells names the frame each cell
// first shows.
std::vector<int32_t> CellGroups(const std::vector<int32_t>& Cells, const TSheetOptions& Options) {
  std::vector<int32_t> Groups;
  for (const int32_t Frame : Cells)
    Groups.push_back(int32_t(std::upper_bound(Options.RowStarts.begin(), Options.RowStarts.end(), Frame) -
                             Options.RowStarts.begin()));
  return Groups;
}

// The grid of cells showing Cells (the frame each first shows), every group of rows begun anew.
TSheetLayout PlanCellGrid(const TPixelRect& Crop, const TSheetOptions& Options, const std::vector<int32_t>& Cells) {
  std::vector<int32_t> Sizes;
  const std::vector<int32_t> Groups = CellGroups(Cells, Options);
  for (size_t Cell = 0; Cell < Groups.size(); ++Cell)
    if (Cell == 0 || Groups[Cell] != Groups[Cell - 1])
      Sizes.push_back(1);
    else
      ++Sizes.back();
  return PlanGroupedSheetGrid(Crop.Width * Options.Scale, Crop.Height * Options.Scale, Sizes, GridRequestOf(Options));
}

// A grid written while the frames are read, one row of cells in memory, one sheet after another.
// Cells: the frame each cell first shows, in the order of the cells. CellOf: the cell of each
// frame read, when duplicates share one; empty: a cell for every frame.
TSheetResult StreamGridSheets(TFrameSource& Source, const std::vector<int32_t>& Selected, const TPixelRect& Crop,
                              const std::vector<uint32_t>& Palette, bool IndexedFrames,
                              const TSheetOptions& Options, const TSheetStreams& Streams,
                              const std::vector<int32_t>& Cells, const std::vector<int32_t>& CellOf) {
  const TAnimationInfo& Info = Source.Info();
  TSheetResult Result;
  const TSheetLayout Planned = PlanCellGrid(Crop, Options, Cells);
  // Where each cell goes: a group's first cell begins a row.
  const std::vector<int32_t> Places = GroupedCellPlaces(CellGroups(Cells, Options), Planned.Columns);
  // The first sheet is the largest.
  CheckSheetPixelLimit(Planned);

  const TCellPainter Painter{Options.Scale, Options.Extrude};
  TCellRow CellRow(Planned, Painter, Palette, IndexedFrames);
  std::unique_ptr<TSheetImageWriter> Writer;
  int32_t Sheet = -1;
  int32_t CellRowsWritten = 0;
  auto FlushCellRow = [&] {
    if (CellRowsWritten > 0) Writer->WriteTransparentRows(Planned.Spacing);
    CellRow.WriteTo(*Writer);
    ++CellRowsWritten;
  };
  // Ends the current sheet at the height it has with FrameCount cells placed in all.
  auto FinishSheet = [&](int32_t FrameCount) {
    if (CellRow.Used()) FlushCellRow();
    Writer->WriteTransparentRows(Planned.Margin);
    const TSheetSize Size = ShrinkSheetLayout(Planned, FrameCount).SheetSize(Sheet);
    Writer->WriteTransparentRows(Size.Height - Writer->RowsWritten());
    Writer->Finish();
    Result.Sheets.push_back(Size);
  };

  int32_t CellsPlaced = 0;
  int32_t PlacesUsed = 0; // the places before the next cell's, empty ones that end a group's row included
  ForEachSelectedFrame(Source, Selected, Options, [&](int32_t Index, const TImageData& Frame) {
    const size_t Read = Result.PlacedFrames.size();
    if ((!CellOf.empty() && (Read >= CellOf.size() || CellOf[Read] > CellsPlaced)) ||
        (CellOf.empty() && Read >= Places.size()))
      RaiseImagingError("The frames could not be read again as they were measured.", {});
    const int32_t Cell = CellOf.empty() ? int32_t(Read) : CellOf[Read];
    const int32_t Place = Places[size_t(Cell)];
    Result.PlacedFrames.push_back(Index);
    Result.Placements.push_back(PlaceFrame(Info, Options, Index, Cell, Planned.CellSheet(Place),
                                           Planned.CellLeft(Place), Planned.CellTop(Place), Crop));
    if (Cell < CellsPlaced) return true; // a repeat, shown by the cell of the frame it repeats
    ++CellsPlaced;
    if (Planned.CellSheet(Place) != Sheet) {
      if (Writer) FinishSheet(Place);
      Sheet = Planned.CellSheet(Place);
      Writer = StartSheetImage(Streams, Sheet, Planned.SheetCount, Planned.SheetSize(Sheet), Options, Palette);
      Writer->WriteTransparentRows(Planned.Margin);
      CellRowsWritten = 0;
    } else if (CellRow.Used() && Place / Planned.Columns != (PlacesUsed - 1) / Planned.Columns) {
      FlushCellRow(); // a group's last row, not full
    }
    PlacesUsed = Place + 1;
    CellRow.Place(ViewOf(Frame).Crop(Crop.X, Crop.Y, Crop.Width, Crop.Height), Place);
    if ((Place % Planned.CellsPerSheet + 1) % Planned.Columns == 0) FlushCellRow();
    return true;
  });
  if (Result.PlacedFrames.empty())
    RaiseImagingError("None of the frames to place on the sheet could be decoded.", {});
  // A broken frame that the decoder dropped shortens the animation: the last sheet then has the
  // frames that were decoded, and its header is corrected to the rows actually written.
  FinishSheet(PlacesUsed);
  Result.Layout = ShrinkSheetLayout(Planned, PlacesUsed);
  return Result;
}

} // namespace

TPixelView ViewOf(const TImageData& Frame) {
  return {static_cast<const uint8_t*>(Frame.Bits), size_t(Frame.Width) * 4, Frame.Width, Frame.Height};
}

void ForEachSelectedFrame(TFrameSource& Source, const std::vector<int32_t>& Selected, const TSheetOptions& Options,
                          const std::function<bool(int32_t Index, const TImageData& Frame)>& Use) {
  const TAnimationInfo& Info = Source.Info();
  const TImageData* Frame = nullptr;
  size_t Next = 0; // the next selected frame
  for (int32_t Index = 0; Next < Selected.size() && Source.NextFrame(Frame); ++Index) {
    if (Options.AfterFrame) Options.AfterFrame();
    if (Index != Selected[Next]) continue;
    if (Frame->Width != Info.Width || Frame->Height != Info.Height)
      RaiseImagingError("Frame %d is %d x %d pixels instead of %d x %d.",
                        {Index, Frame->Width, Frame->Height, Info.Width, Info.Height});
    if (!Use(Index, *Frame)) return;
    ++Next;
  }
}

std::unique_ptr<TSheetImageWriter> StartSheetImage(const TSheetStreams& Streams, int32_t Sheet, int32_t SheetCount,
                                                   const TSheetSize& Size, const TSheetOptions& Options,
                                                   const std::vector<uint32_t>& Palette) {
  TSheetImageOptions Image;
  Image.Format = Options.ImageFormat;
  Image.Compression = Options.Compression;
  Image.Palette = Palette;
  Image.CompressionChunkSize = Options.CompressionChunkSize;
  return std::make_unique<TSheetImageWriter>(Streams(Sheet, SheetCount), Size.Width, Size.Height, Image);
}

TGridRequest GridRequestOf(const TSheetOptions& Options) {
  TGridRequest Request;
  Request.Columns = Options.Columns;
  Request.Rows = Options.Rows;
  Request.ColumnsUpToFrames = Options.ColumnsUpToFrames;
  Request.Spacing = Options.Spacing;
  Request.Margin = Options.Margin;
  Request.Extrude = Options.Extrude;
  Request.MaxSize = Options.MaxSize;
  Request.PowerOfTwo = Options.PowerOfTwo;
  return Request;
}

TPlacedFrame PlaceFrame(const TAnimationInfo& Info, const TSheetOptions& Options, int32_t Frame, int32_t Cell,
                        int32_t Sheet, int32_t X, int32_t Y, const TPixelRect& Crop) {
  TPlacedFrame Placed;
  Placed.Frame = Frame;
  Placed.Sheet = Sheet;
  Placed.Cell = Cell;
  Placed.X = X;
  Placed.Y = Y;
  Placed.Width = Crop.Width * Options.Scale;
  Placed.Height = Crop.Height * Options.Scale;
  Placed.Trimmed = !(Crop == TPixelRect{0, 0, Info.Width, Info.Height});
  Placed.SourceX = Crop.X * Options.Scale;
  Placed.SourceY = Crop.Y * Options.Scale;
  Placed.SourceWidth = Info.Width * Options.Scale;
  Placed.SourceHeight = Info.Height * Options.Scale;
  return Placed;
}

TSheetResult RenderSpriteSheets(TFrameSource& Source, const TSheetOptions& Asked, const TSheetStreams& Streams,
                                const TFrameSourceOpener& Reopen) {
  TSheetOptions Options = Asked;
  if (Options.ImageFormat == TSheetImageFormat::WebP) Options.ColorMode = TSheetColorMode::Rgba;
  const TAnimationInfo& Info = Source.Info();
  if (Options.Scale < 1) RaiseImagingError("The scale must be at least 1, not %d.", {Options.Scale});
  if (Options.Extrude < 0) RaiseImagingError("The extrusion cannot be negative (%d).", {Options.Extrude});
  // Scaled and extruded cells must keep within 31 bits, as every sheet side does.
  const int64_t Largest = int64_t(Info.Width > Info.Height ? Info.Width : Info.Height) * Options.Scale +
                          2 * int64_t(Options.Extrude);
  if (Largest > std::numeric_limits<int32_t>::max())
    RaiseImagingError("Frames of %d x %d pixels scaled %d times with %d pixels of extrusion are too large.",
                      {Info.Width, Info.Height, Options.Scale, Options.Extrude});
  const std::vector<int32_t> Selected = ResolveFrameSelection(Options.Frames, Info.FrameCount);
  TSheetResult Result;
  if (Options.Type == TSheetType::Packed && Reopen) {
    Result = RenderPackedSheets(Source, Selected, Options, Streams, Reopen);
  } else if (Options.Type == TSheetType::Packed || (Options.MergeDuplicates && !Reopen)) {
    Result = RenderKeptFrameSheets(Source, Selected, Options, Streams);
  } else {
    TPixelRect Crop{0, 0, Info.Width, Info.Height};
    if (Options.Trim && !Reopen) RaiseImagingError("Trimming a grid needs a second pass over the frames.", {});
    // A sheet above the limit is refused before any pass reads every frame; a trimmed one may
    // still fit once measured.
    const bool Merge = Options.MergeDuplicates;
    if (!Options.Trim && !Merge) CheckSheetPixelLimit(PlanCellGrid(Crop, Options, Selected));
    std::vector<uint32_t> Colors;
    bool ColorsKnown = Options.ColorMode != TSheetColorMode::Rgba && Source.PossibleColors(Colors);
    const bool CountColors = !ColorsKnown && Options.ColorMode != TSheetColorMode::Rgba && Reopen;
    std::vector<int32_t> CellOf;
    std::vector<int32_t> Cells = Selected;
    if (Options.Trim || CountColors || Merge) {
      const TFirstPass Pass = ReadFirstPass(*Reopen(), Selected, Options, Options.Trim, CountColors, Merge);
      if (Options.Trim) Crop = Pass.Box;
      if (CountColors) {
        ColorsKnown = true; // past 256 when they do not fit
        Colors = Pass.Colors.Colors();
      }
      if (Merge) {
        if (Pass.Frames.empty()) RaiseImagingError("None of the frames to place on the sheet could be decoded.", {});
        CellOf = MergedCells(Reopen, Pass, Crop, Options, Info);
        Cells.clear();
        for (size_t Read = 0; Read < CellOf.size(); ++Read)
          if (CellOf[Read] == int32_t(Cells.size())) Cells.push_back(Pass.Frames[Read]);
      }
    }
    const std::vector<uint32_t> Palette = ChooseSheetPalette(Options.ColorMode, ColorsKnown, Colors);
    const bool IndexedFrames = !Palette.empty() && Source.ComposeSheetIndexes(Palette);
    Result = StreamGridSheets(Source, Selected, Crop, Palette, IndexedFrames, Options, Streams, Cells, CellOf);
  }
  Result.Info = Source.Info();
  if (Options.MaxSize <= 0)
    for (const TSheetSize& Size : Result.Sheets)
      if (const std::optional<TSheetWarning> Warning = OversizedSheetWarning(Size)) Result.Warnings.push_back(*Warning);
  return Result;
}

TSheetResult RenderSpriteSheet(TFrameSource& Source, const TSheetOptions& Options, TStream& Out) {
  bool Opened = false;
  const TSheetStreams Streams = [&](int32_t, int32_t SheetCount) -> TStream& {
    if (Opened || SheetCount > 1) RaiseImagingError("These frames need more than one sheet.", {});
    Opened = true;
    return Out;
  };
  return RenderSpriteSheets(Source, Options, Streams, nullptr);
}
