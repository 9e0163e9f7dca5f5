#include "GifScan.h"

#include <algorithm>
#include <cstring>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOptions.h"
#include "GifBlockWalker.h"

namespace {

class TGifScanWalker : private TGifBlockWalker {
public:
  TGifScanWalker(const TIOTable& IO, TIOHandle Handle, TGifScan& Scan)
      : TGifBlockWalker(IO, Handle), FScan(Scan) {}

  void Walk() {
    if (!ReadHeader()) RaiseImagingError("The GIF header is incomplete.", {});
    FScan.ScreenWidth = FScreenWidth;
    FScan.ScreenHeight = FScreenHeight;
    FScan.HasGlobalTable = FHasGlobalTable;
    FScan.GlobalTableSize = FGlobalTableSize;
    std::memcpy(FScan.GlobalPalette, FGlobalPalette.data(), sizeof(FScan.GlobalPalette));
    FScan.Width = FScreenWidth;
    FScan.Height = FScreenHeight;
    ReadBlocks();
    FScan.StrayBytes = FStrayBytes;
  }

private:
  void OnLoopCount(uint16_t StoredRepeats) override {
    FScan.HasLoopCount = true;
    FScan.StoredRepeats = StoredRepeats;
  }
  void OnImage(const TGifImageBlock& Block) override;
  // Library rules: the frame's settings and the canvas grown to hold it; false when the frame
  // lies so far outside the screen that it marks a damaged file.
  bool PlaceLibraryFrame(const TGifImageBlock& Block, TGifFrameRecord& Frame);
  void PlaceBrowserFrame(const TGifImageBlock& Block, TGifFrameRecord& Frame);

  TGifScan& FScan;
  int32_t FBlocks = 0;
};

bool TGifScanWalker::PlaceLibraryFrame(const TGifImageBlock& Block, TGifFrameRecord& Frame) {
  TFrameInfo& Info = Frame.Info;
  Info.Width = Block.Width;
  Info.Height = Block.Height;
  if (Info.Width <= 0 || Info.Height <= 0)
    RaiseImagingError("GIF frame %d has no pixels: its size and the logical screen size are both %d x %d.",
                      {Frame.BlockIndex, Info.Width, Info.Height});
  CheckPixelCountLimit(Info.Width, Info.Height, "GIF frame");
  if (Block.OutsideScreen) return false;
  FScan.Width = std::max(FScan.Width, Info.Left + Info.Width);
  FScan.Height = std::max(FScan.Height, Info.Top + Info.Height);
  return true;
}

void TGifScanWalker::PlaceBrowserFrame(const TGifImageBlock& Block, TGifFrameRecord& Frame) {
  TFrameInfo& Info = Frame.Info;
  Info.Width = Block.StoredWidth;
  Info.Height = Block.StoredHeight;
  CheckPixelCountLimit(Info.Width, Info.Height, "GIF frame");
  // A broken header often states a screen smaller than the first frame (or none at all);
  // browsers then show the first frame whole. Later frames are clipped to the canvas.
  if (FScan.Frames.empty()) {
    FScan.Width = std::max(FScan.Width, Info.Left + Info.Width);
    FScan.Height = std::max(FScan.Height, Info.Top + Info.Height);
  }
}

void TGifScanWalker::OnImage(const TGifImageBlock& Block) {
  TGifFrameRecord Frame;
  TFrameInfo& Info = Frame.Info;
  Frame.BlockIndex = FBlocks++;
  Info.Left = Block.Left;
  Info.Top = Block.Top;
  Info.HasLocalPal = Block.HasLocalPal;
  Info.Interlaced = Block.Interlaced;
  Info.BackIndex = FBackIndex;
  Frame.LocalTableSize = Block.LocalTableSize;
  Frame.DataOffset = FIO.Tell(FHandle);
  if (Block.HasLocalPal) FIO.Seek(FHandle, Block.LocalTableSize * 3, SeekFromCurrent);
  if (FScan.Rules == TGifRules::Browser) {
    PlaceBrowserFrame(Block, Frame);
  } else if (!PlaceLibraryFrame(Block, Frame)) {
    // Its data is not read: the byte after the colour table is taken as the next block's id.
    FScan.Problems.push_back({Frame.BlockIndex, TProblemKind::BadData, "was dropped: it lies outside the logical screen"});
    return;
  }
  if (Block.HasGraphicControl) {
    Info.HasTransparency = Block.HasTransparency;
    // Chromium reads the reserved value 4 as "restore previous" and 5 to 7 as "leave in place".
    Info.Disposal = Block.Disposal;
    if (FScan.Rules == TGifRules::Browser && Block.Disposal > dmRestorePrevious)
      Info.Disposal = Block.Disposal == dmReserved4 ? dmRestorePrevious : dmLeave;
    Info.TransIndex = Block.TransIndex;
    Frame.Delay = Block.DelayMs;
  }
  if (Info.Disposal == dmRestorePrevious) FScan.AnyRestorePrevious = true;
  // The data: its minimum code size byte, then sub-blocks up to the terminator.
  uint8_t CodeSize = 0;
  if (ReadBytes(&CodeSize, 1) == 1) SkipSubBlocks();
  FScan.Frames.push_back(Frame);
}

} // namespace

void ScanGifFile(const TIOTable& IO, TIOHandle Handle, TGifRules Rules, TGifScan& Scan) {
  uint8_t Signature[6] = {};
  const int32_t Got = IO.Read(Handle, Signature, 6);
  if (Got > 0) IO.Seek(Handle, -Got, SeekFromCurrent);
  if (!HasGifSignature(Signature, Got)) RaiseImagingError("The data is not a GIF file.", {});
  Scan = TGifScan{};
  Scan.Rules = Rules;
  TGifScanWalker(IO, Handle, Scan).Walk();
  // Browsers show nothing of a file whose blocks do not start right after the header.
  if (Rules == TGifRules::Browser && Scan.StrayBytes > 0)
    RaiseImagingError("The GIF has %d bytes that are no block between its header and its first block; "
                      "browsers show nothing of it.",
                      {Scan.StrayBytes});
  // Browser rules keep frames of no size as pauses; a canvas of no size has nothing to show.
  if (!Scan.Frames.empty() && (Scan.Width == 0 || Scan.Height == 0))
    RaiseImagingError("The GIF animation has an invalid size of %d x %d pixels: neither its logical screen nor "
                      "its first frame has any.",
                      {Scan.Width, Scan.Height});
}

void ReadGifFramePalette(const TIOTable& IO, TIOHandle Handle, const TGifScan& Scan,
                         const TGifFrameRecord& Frame, TColor32Rec* Palette) {
  IO.Seek(Handle, int32_t(Frame.DataOffset), SeekFromStart);
  if (Frame.Info.HasLocalPal) {
    ReadGifColorTable(IO, Handle, Frame.LocalTableSize, Palette);
  } else if (Scan.HasGlobalTable) {
    std::memcpy(Palette, Scan.GlobalPalette, sizeof(Scan.GlobalPalette));
  } else {
    std::fill_n(Palette, 256, TColor32Rec{});
    if (Scan.Rules == TGifRules::Library) FillBitFieldPalette(Palette, Scan.GlobalTableSize, 3, 3, 2, 255);
  }
  if (Scan.Rules == TGifRules::Browser) {
    TColor32Rec Black{};
    Black.A = 255;
    std::fill(Palette + GifFrameTableSize(Scan, Frame), Palette + 256, Black);
  }
  if (Frame.Info.HasTransparency) Palette[Frame.Info.TransIndex].A = 0;
}

int32_t GifFrameTableSize(const TGifScan& Scan, const TGifFrameRecord& Frame) {
  if (Frame.Info.HasLocalPal) return Frame.LocalTableSize;
  return Scan.HasGlobalTable ? Scan.GlobalTableSize : 0;
}
