// Sheets written from frames kept in memory, where the frames cannot be read twice: packed
// sheets, whose layout depends on every frame's size, and merged duplicates, which must be
// compared with every frame stored before; and grids with merged duplicates.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "ImagingErrors.h"
#include "ImagingOptions.h"
#include "PackedSheetLayout.h"
#include "SheetRendering.h"

namespace {

// One stored cell: the kept rectangle of a composed frame.
struct TKeptCell {
  TPixelRect Box;              // in the composed frame
  TPixelRect Visible;          // its visible pixels, in the composed frame
  std::vector<uint8_t> Pixels; // Box.Width x Box.Height, A8R8G8B8

  TPixelView View() const { return {Pixels.data(), size_t(Box.Width) * 4, Box.Width, Box.Height}; }
};

uint64_t HashPixels(const TPixelView& View) {
  // FNV-1a over 64-bit words: only a first sieve, equal hashes are compared byte for byte.
  uint64_t Hash = 0xcbf29ce484222325ull ^ (uint64_t(View.Width) << 32 | uint32_t(View.Height));
  const size_t RowBytes = size_t(View.Width) * 4;
  for (int32_t Y = 0; Y < View.Height; ++Y) {
    const uint8_t* Row = View.Bits + size_t(Y) * View.Stride;
    size_t I = 0;
    for (; I + 8 <= RowBytes; I += 8) {
      uint64_t Word;
      std::memcpy(&Word, Row + I, 8);
      Hash = (Hash ^ Word) * 0x100000001b3ull;
    }
    for (; I < RowBytes; ++I) Hash = (Hash ^ Row[I]) * 0x100000001b3ull;
  }
  return Hash;
}

// The selected frames read once: the cells to store, and the cell of each frame.
struct TKeptFrames {
  std::vector<TKeptCell> Cells;
  std::vector<int32_t> Frames;    // animation index of each placed frame
  std::vector<int32_t> CellOfFrame;
};

TKeptFrames KeepFrames(TFrameSource& Source, const std::vector<int32_t>& Selected, const TSheetOptions& Options) {
  const bool Packed = Options.Type == TSheetType::Packed;
  TKeptFrames Kept;
  std::unordered_multimap<uint64_t, int32_t> CellsByHash;
  int64_t KeptPixels = 0;
  ForEachSelectedFrame(Source, Selected, Options, [&](int32_t Index, const TImageData& Frame) {
    const TPixelView Whole = ViewOf(Frame);
    const TPixelRect Visible = FindVisibleBox(Whole);
    const TPixelRect Box = Packed ? NonEmptyBox(Visible) : TPixelRect{0, 0, Frame.Width, Frame.Height};
    const TPixelView View = Whole.Crop(Box.X, Box.Y, Box.Width, Box.Height);

    int32_t Cell = -1;
    uint64_t Hash = 0;
    if (Options.MergeDuplicates) {
      Hash = HashPixels(View);
      const auto Range = CellsByHash.equal_range(Hash);
      for (auto It = Range.first; It != Range.second && Cell < 0; ++It) {
        const TKeptCell& Candidate = Kept.Cells[size_t(It->second)];
        if (Candidate.Box == Box && SamePixels(Candidate.View(), View)) Cell = It->second;
      }
    }
    if (Cell < 0) {
      // What is kept is bounded like the frames of one animation load.
      if (int64_t(Box.Width) * Box.Height > int64_t(MaxPixelCount) - KeptPixels)
        RaiseImagingError("The frames to keep for this sheet hold more than %d pixels (the pixel-count limit); "
                          "use a grid without merging duplicates, or fewer frames.",
                          {MaxPixelCount});
      KeptPixels += int64_t(Box.Width) * Box.Height;
      Cell = int32_t(Kept.Cells.size());
      TKeptCell& Stored = Kept.Cells.emplace_back();
      Stored.Box = Box;
      Stored.Visible = Visible;
      Stored.Pixels.resize(size_t(Box.Width) * size_t(Box.Height) * 4);
      for (int32_t Y = 0; Y < Box.Height; ++Y)
        std::memcpy(Stored.Pixels.data() + size_t(Y) * size_t(Box.Width) * 4, View.Bits + size_t(Y) * View.Stride,
                    size_t(Box.Width) * 4);
      if (Options.MergeDuplicates) CellsByHash.emplace(Hash, Cell);
    }
    Kept.Frames.push_back(Index);
    Kept.CellOfFrame.push_back(Cell);
    return true;
  });
  if (Kept.Frames.empty()) RaiseImagingError("None of the frames to place on the sheet could be decoded.", {});
  return Kept;
}

// The sheets' palette: from the colours the source tells, or else from the kept cells themselves.
std::vector<uint32_t> KeptSheetPalette(const TFrameSource& Source, const TKeptFrames& Kept,
                                       const TSheetOptions& Options) {
  std::vector<uint32_t> Colors;
  bool Known = Options.ColorMode == TSheetColorMode::Rgba || Source.PossibleColors(Colors);
  if (!Known) {
    TColorCounter Counter;
    for (const TKeptCell& Cell : Kept.Cells)
      if (!Counter.Add(Cell.View())) break;
    Known = true; // past 256 when they do not fit
    Colors = Counter.Colors();
  }
  return ChooseSheetPalette(Options.ColorMode, Known, Colors);
}

// Where each stored cell goes: its pixels (inside the extrusion) on its sheet, and what part of
// the kept pixels it shows.
struct TCellSpot {
  int32_t Sheet = 0;
  int32_t X = 0;
  int32_t Y = 0;
  TPixelRect Crop; // in the composed frame
};

// Writes every sheet row by row, each row painted from the cells that cross it.
void WriteSheets(const TKeptFrames& Kept, const std::vector<TCellSpot>& Spots, const std::vector<TSheetSize>& Sheets,
                 const std::vector<uint32_t>& Palette, const TSheetOptions& Options, const TSheetStreams& Streams) {
  const TCellPainter Painter{Options.Scale, Options.Extrude};
  for (const TSheetSize& Size : Sheets) CheckSheetPixelLimit(Size);
  for (int32_t Sheet = 0; Sheet < int32_t(Sheets.size()); ++Sheet) {
    const TSheetSize& Size = Sheets[size_t(Sheet)];
    struct TSlot {
      TPixelView View;
      int32_t Left, Top, Height;
    };
    std::vector<TSlot> Slots;
    for (size_t Cell = 0; Cell < Spots.size(); ++Cell) {
      const TCellSpot& Spot = Spots[Cell];
      if (Spot.Sheet != Sheet) continue;
      const TKeptCell& Stored = Kept.Cells[Cell];
      const TPixelView View = Stored.View().Crop(Spot.Crop.X - Stored.Box.X, Spot.Crop.Y - Stored.Box.Y,
                                                 Spot.Crop.Width, Spot.Crop.Height);
      Slots.push_back({View, Spot.X - Options.Extrude, Spot.Y - Options.Extrude, Painter.SlotHeight(View)});
    }
    std::sort(Slots.begin(), Slots.end(), [](const TSlot& A, const TSlot& B) { return A.Top < B.Top; });

    std::unique_ptr<TSheetImageWriter> Writer =
        StartSheetImage(Streams, Sheet, int32_t(Sheets.size()), Size, Options, Palette);
    std::vector<uint8_t> Row(size_t(Size.Width) * 4);
    std::vector<const TSlot*> Active;
    size_t NextSlot = 0;
    for (int32_t Y = 0; Y < Size.Height; ++Y) {
      Active.erase(std::remove_if(Active.begin(), Active.end(),
                                  [Y](const TSlot* S) { return Y >= S->Top + S->Height; }),
                   Active.end());
      while (NextSlot < Slots.size() && Slots[NextSlot].Top <= Y) Active.push_back(&Slots[NextSlot++]);
      std::fill(Row.begin(), Row.end(), 0);
      for (const TSlot* S : Active) Painter.PaintRow(S->View, Y - S->Top, Row.data() + size_t(S->Left) * 4);
      Writer->WriteRow(Row.data());
    }
    Writer->Finish();
  }
}

} // namespace

TSheetResult RenderKeptFrameSheets(TFrameSource& Source, const std::vector<int32_t>& Selected,
                                   const TSheetOptions& Options, const TSheetStreams& Streams) {
  const TKeptFrames Kept = KeepFrames(Source, Selected, Options);
  const TAnimationInfo& Info = Source.Info();
  const int32_t CellCount = int32_t(Kept.Cells.size());
  std::vector<TCellSpot> Spots(Kept.Cells.size());
  TSheetResult Result;

  if (Options.Type == TSheetType::Packed) {
    std::vector<TSheetSize> SlotSizes;
    for (const TKeptCell& Cell : Kept.Cells)
      SlotSizes.push_back({Cell.Box.Width * Options.Scale + 2 * Options.Extrude,
                           Cell.Box.Height * Options.Scale + 2 * Options.Extrude});
    const TPackedSheets Packed =
        PackSheets(SlotSizes, {Options.Spacing, Options.Margin, Options.MaxSize, Options.PowerOfTwo});
    for (int32_t Cell = 0; Cell < CellCount; ++Cell) {
      const TPackedSlot& Slot = Packed.Slots[size_t(Cell)];
      Spots[size_t(Cell)] = {Slot.Sheet, Slot.X + Options.Extrude, Slot.Y + Options.Extrude,
                             Kept.Cells[size_t(Cell)].Box};
    }
    Result.Sheets = Packed.Sheets;
    Result.Layout.Spacing = Options.Spacing;
    Result.Layout.Margin = Options.Margin;
    Result.Layout.Extrude = Options.Extrude;
    Result.Layout.FrameCount = CellCount;
    Result.Layout.CellsPerSheet = CellCount;
    Result.Layout.SheetCount = int32_t(Packed.Sheets.size());
    Result.Layout.SheetWidth = Packed.Sheets[0].Width;
    Result.Layout.SheetHeight = Packed.Sheets[0].Height;
    Result.Layout.PowerOfTwo = Options.PowerOfTwo;
  } else {
    // A grid cuts every cell to the border all frames share.
    TPixelRect Crop{0, 0, Info.Width, Info.Height};
    if (Options.Trim) {
      TPixelRect Shared;
      for (const TKeptCell& Cell : Kept.Cells) Shared = UniteBoxes(Shared, Cell.Visible);
      Crop = NonEmptyBox(Shared);
    }
    const TSheetLayout Layout =
        PlanSheetGrid(Crop.Width * Options.Scale, Crop.Height * Options.Scale, CellCount, GridRequestOf(Options));
    for (int32_t Cell = 0; Cell < CellCount; ++Cell)
      Spots[size_t(Cell)] = {Layout.CellSheet(Cell), Layout.CellLeft(Cell), Layout.CellTop(Cell), Crop};
    for (int32_t Sheet = 0; Sheet < Layout.SheetCount; ++Sheet) Result.Sheets.push_back(Layout.SheetSize(Sheet));
    Result.Layout = Layout;
  }

  WriteSheets(Kept, Spots, Result.Sheets, KeptSheetPalette(Source, Kept, Options), Options, Streams);
  for (size_t I = 0; I < Kept.Frames.size(); ++I) {
    const int32_t Cell = Kept.CellOfFrame[I];
    const TCellSpot& Spot = Spots[size_t(Cell)];
    Result.PlacedFrames.push_back(Kept.Frames[I]);
    Result.Placements.push_back(PlaceFrame(Info, Options, Kept.Frames[I], Cell, Spot.Sheet, Spot.X, Spot.Y, Spot.Crop));
  }
  return Result;
}
