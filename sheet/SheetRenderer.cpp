#include "SheetRenderer.h"

#include <cstring>

#include "ImagingErrors.h"
#include "ImagingUtility.h"

namespace {

// The row of cells being filled: SheetWidth x CellHeight pixels, transparent where no frame is.
class TCellRow {
public:
  explicit TCellRow(const TSheetLayout& Layout) : FLayout(Layout) {
    size_t Pixels = 0;
    if (!CheckedMul(size_t(Layout.SheetWidth), size_t(Layout.CellHeight), Pixels) ||
        !CheckedMul(Pixels, 4, FBytes))
      RaiseImagingError("A row of cells of %d x %d pixels is too large.", {Layout.SheetWidth, Layout.CellHeight});
    FStride = size_t(Layout.SheetWidth) * 4;
    FPixels.assign(FBytes, 0);
  }

  void Place(const TImageData& Frame, int32_t Cell) {
    const size_t FrameStride = size_t(FLayout.CellWidth) * 4;
    uint8_t* Dest = FPixels.data() + size_t(FLayout.CellLeft(Cell)) * 4;
    const auto* Src = static_cast<const uint8_t*>(Frame.Bits);
    for (int32_t Y = 0; Y < FLayout.CellHeight; ++Y, Dest += FStride, Src += FrameStride)
      std::memcpy(Dest, Src, FrameStride);
    FUsed = true;
  }

  bool Used() const { return FUsed; }

  void WriteTo(TPngSheetWriter& Writer) {
    const uint8_t* Row = FPixels.data();
    for (int32_t Y = 0; Y < FLayout.CellHeight; ++Y, Row += FStride) Writer.WriteRow(Row);
    std::memset(FPixels.data(), 0, FBytes);
    FUsed = false;
  }

private:
  const TSheetLayout& FLayout;
  std::vector<uint8_t> FPixels;
  size_t FBytes = 0;
  size_t FStride = 0;
  bool FUsed = false;
};

} // namespace

TSheetResult RenderSpriteSheet(TFrameSource& Source, const TSheetOptions& Options, TStream& Out) {
  const TAnimationInfo& Info = Source.Info();
  const std::vector<int32_t> Selected = ResolveFrameSelection(Options.Frames, Info.FrameCount);
  TSheetResult Result;
  Result.Layout = ComputeSheetLayout(Info.Width, Info.Height, int32_t(Selected.size()), Options.Columns,
                                     Options.Spacing, Options.Margin);
  const TSheetLayout& Layout = Result.Layout;
  CheckSheetPixelLimit(Layout);

  TPngSheetWriter Writer(Out, Layout.SheetWidth, Layout.SheetHeight, Options.Png);
  TCellRow CellRow(Layout);
  Writer.WriteTransparentRows(Layout.Margin);
  int32_t CellRowsWritten = 0;
  auto FlushCellRow = [&] {
    if (CellRowsWritten > 0) Writer.WriteTransparentRows(Layout.Spacing);
    CellRow.WriteTo(Writer);
    ++CellRowsWritten;
  };

  const TImageData* Frame = nullptr;
  size_t Next = 0; // the next selected frame
  for (int32_t Index = 0; Next < Selected.size() && Source.NextFrame(Frame); ++Index) {
    if (Options.AfterFrame) Options.AfterFrame();
    if (Index != Selected[Next]) continue;
    if (Frame->Width != Layout.CellWidth || Frame->Height != Layout.CellHeight)
      RaiseImagingError("Frame %d is %d x %d pixels instead of %d x %d.",
                        {Index, Frame->Width, Frame->Height, Layout.CellWidth, Layout.CellHeight});
    const int32_t Cell = int32_t(Result.PlacedFrames.size());
    CellRow.Place(*Frame, Cell);
    Result.PlacedFrames.push_back(Index);
    ++Next;
    if ((Cell + 1) % Layout.Columns == 0) FlushCellRow();
  }
  if (Result.PlacedFrames.empty())
    RaiseImagingError("None of the frames to place on the sheet could be decoded.", {});
  if (CellRow.Used()) FlushCellRow();

  // A broken frame that the decoder dropped shortens the animation: the sheet then has the
  // frames that were decoded, and the header is corrected to the rows actually written.
  if (Result.PlacedFrames.size() != Selected.size())
    Result.Layout = ComputeSheetLayout(Info.Width, Info.Height, int32_t(Result.PlacedFrames.size()),
                                       Options.Columns, Options.Spacing, Options.Margin);
  Writer.WriteTransparentRows(Layout.Margin);
  Writer.Finish();
  Result.Info = Source.Info();
  return Result;
}
