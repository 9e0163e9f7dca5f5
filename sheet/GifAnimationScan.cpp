/*
 * Walks a GIF with the codec's block walker without decoding pixels: the header is copied into a
 * TGifScan, and each image block inside the screen appends one record. ReadGifFramePalette later
 * seeks to a record's DataOffset to rebuild that frame's palette.
 */
#include "GifAnimationScan.h"

#include <algorithm>
#include <cstring>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOptions.h"
#include "gif/GifBlockWalker.h"

namespace {

// The walk of the codec's reader; only the places and settings of the frames are kept.
class TGifScanWalker : private TGifBlockWalker {
public:
  TGifScanWalker(const TIOTable& IO, TIOHandle Handle, TGifScan& Scan) : TGifBlockWalker(IO, Handle), FScan(Scan) {}

  void Walk() {
    if (!ReadHeader()) RaiseImagingError("The GIF header is incomplete.", {});
    FScan.ScreenWidth = FScreenWidth;
    FScan.ScreenHeight = FScreenHeight;
    FScan.HasGlobalTable = FHasGlobalTable;
    FScan.GlobalTableSize = FGlobalTableSize;
    std::memcpy(FScan.GlobalPalette, FGlobalPalette.data(), sizeof(FScan.GlobalPalette));
    // Starting from the screen size means OnImage only grows the composition, never below the
    // screen.
    FScan.Width = FScreenWidth;
    FScan.Height = FScreenHeight;
    ReadBlocks();
  }

private:
  void OnLoopCount(int32_t Plays) override { FScan.LoopCount = Plays; }
  void OnImage(const TGifImageBlock& Block) override;

  TGifScan& FScan;
};

void TGifScanWalker::OnImage(const TGifImageBlock& Block) {
  TGifFrameRecord Frame;
  Frame.Left = Block.Left;
  Frame.Top = Block.Top;
  Frame.Width = Block.Width;
  Frame.Height = Block.Height;
  Frame.HasLocalPal = Block.HasLocalPal;
  Frame.Interlaced = Block.Interlaced;
  Frame.LocalTableSize = Block.LocalTableSize;
  Frame.BackIndex = FBackIndex;
  if (Frame.Width <= 0 || Frame.Height <= 0)
    RaiseImagingError("A GIF frame has a size of %d x %d pixels.", {Frame.Width, Frame.Height});
  CheckPixelCountLimit(Frame.Width, Frame.Height, "GIF frame");
  // Taken before the local table is skipped, so DataOffset points at that table when there is one
  // and at the image data otherwise.
  Frame.DataOffset = FIO.Tell(FHandle);
  if (Frame.HasLocalPal) FIO.Seek(FHandle, Frame.LocalTableSize * 3, SeekFromCurrent);
  // Such a block adds no record and does not grow the composition, so it is not counted among the
  // frames.
  if (Block.OutsideScreen) return;

  // A 10 x 10 screen with a frame at Left 8 and Width 5 grows Width to 13.
  FScan.Width = std::max(FScan.Width, Frame.Left + Frame.Width);
  FScan.Height = std::max(FScan.Height, Frame.Top + Frame.Height);
  CheckPixelCountLimit(FScan.Width, FScan.Height, "GIF animation");
  // Without a graphic control extension the record keeps Delay -1, no transparency and
  // dmNoRemoval.
  if (Block.HasGraphicControl) {
    Frame.HasTransparency = Block.HasTransparency;
    Frame.Disposal = Block.Disposal;
    Frame.TransIndex = Block.TransIndex;
    Frame.Delay = Block.DelayMs;
  }
  // The data: its minimum code size byte, then sub-blocks up to the terminator.
  uint8_t CodeSize = 0;
  // When the code size byte cannot be read, nothing is skipped and the frame is still recorded.
  if (ReadBytes(&CodeSize, 1) == 1) SkipSubBlocks();
  FScan.Frames.push_back(Frame);
}

} // namespace

bool IsGifData(const TIOTable& IO, TIOHandle Handle) {
  uint8_t Signature[6];
  const int32_t Got = IO.Read(Handle, Signature, 6);
  // Seeking back by Got bytes restores the position; when nothing was read there is nothing to
  // undo.
  if (Got > 0) IO.Seek(Handle, -Got, SeekFromCurrent);
  return HasGifSignature(Signature, Got);
}

void ScanGifAnimation(const TIOTable& IO, TIOHandle Handle, TGifScan& Scan) {
  IO.Seek(Handle, 0, SeekFromStart);
  if (!IsGifData(IO, Handle)) RaiseImagingError("The data is not a GIF file.", {});
  TGifScanWalker(IO, Handle, Scan).Walk();
}

void ReadGifFramePalette(const TIOTable& IO, TIOHandle Handle, const TGifScan& Scan,
                         const TGifFrameRecord& Frame, TColor32Rec (&Palette)[256]) {
  // Zeroed first, so entries the chosen table does not fill stay zero.
  std::memset(Palette, 0, sizeof(Palette));
  IO.Seek(Handle, Frame.DataOffset, SeekFromStart);
  if (Frame.HasLocalPal) {
    ReadGifColorTable(IO, Handle, Frame.LocalTableSize, Palette);
  } else if (Scan.HasGlobalTable) {
    std::memcpy(Palette, Scan.GlobalPalette, sizeof(Palette));
  } else {
    FillBitFieldPalette(Palette, Scan.GlobalTableSize, 3, 3, 2, 255);
  }
  // Cleared after the table is chosen, so the transparent index applies to local and global tables
  // alike.
  if (Frame.HasTransparency) Palette[Frame.TransIndex].A = 0;
}
