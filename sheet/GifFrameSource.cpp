#include "GifFrameSource.h"

#include <cstring>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingUtility.h"
#include "gif/GifComposition.h"

TGifFrameSource::TGifFrameSource(const std::string& FileName) : FFileName(FileName) {
  UseFileIO();
  FIO = CurrentIO();
  FHandle = FIO.Open(FileName.c_str(), OpenRead);
  try {
    ScanGifAnimation(FIO, FHandle, FScan);
    if (FScan.Frames.empty()) RaiseImagingError("The GIF file holds no image.", {});
  } catch (...) {
    FIO.Close(FHandle);
    FHandle = nullptr;
    throw;
  }
  FInfo.FormatName = "Graphics Interchange Format";
  FInfo.FormatExt = "gif";
  FInfo.Width = FScan.Width;
  FInfo.Height = FScan.Height;
  FInfo.FrameCount = int32_t(FScan.Frames.size());
  for (const TGifFrameRecord& Frame : FScan.Frames) FInfo.Delays.push_back(Frame.Delay);
  FInfo.LoopCount = FScan.LoopCount;
}

TGifFrameSource::~TGifFrameSource() {
  ReleaseImageData(FCanvas);
  ReleaseImageData(FFrame);
  ReleaseImageData(FReplayFrame);
  if (FHandle) FIO.Close(FHandle);
}

bool TGifFrameSource::DecodeFrame(int32_t ScanIndex, TImageData& Image) {
  const TGifFrameRecord& Frame = FScan.Frames[size_t(ScanIndex)];
  // The LZW collector reads through the active I/O table, which other loads may have changed.
  UseFileIO();
  TColor32Rec Palette[256];
  ReadGifFramePalette(FIO, FHandle, FScan, Frame, Palette);
  if (!CreateImageData(Frame.Width, Frame.Height, TImageFormat::Index8, Image))
    RaiseImagingError("Cannot create a frame of %d x %d pixels.", {Frame.Width, Frame.Height});
  std::memcpy(Image.Palette, Palette, sizeof(Palette));
  FBlocks.clear();
  try {
    CollectImageDataBlocks(FHandle, FBlocks);
    DecodeLzwData(FBlocks, Frame.Width, Frame.Height, Frame.Interlaced, static_cast<uint8_t*>(Image.Bits));
  } catch (const EImagingError&) {
    return false; // the reader drops such a frame and keeps the others
  }
  return true;
}

void TGifFrameSource::Replay(TColor32Rec Background) {
  FillRect(0, 0, FCanvas.Width, FCanvas.Height, Background);
  // Start from the last full-size frame that restores the background: everything before it is
  // wiped by its disposal anyway.
  size_t Start = 0;
  for (size_t J = FKept.size(); J-- > 1;) {
    const TGifFrameRecord& R = FScan.Frames[size_t(FKept[J].ScanIndex)];
    if (R.Width == FCanvas.Width && R.Height == FCanvas.Height && R.Disposal == dmRestoreBackground) {
      Start = J;
      break;
    }
  }
  for (size_t J = Start; J < FKept.size(); ++J) {
    const TGifFrameRecord& R = FScan.Frames[size_t(FKept[J].ScanIndex)];
    if (R.Disposal == dmNoRemoval || R.Disposal == dmLeave) {
      // It decoded the first time; the same bytes decode the same way again.
      if (DecodeFrame(FKept[J].ScanIndex, FReplayFrame)) PasteOpaquePixels(FCanvas, FReplayFrame, R.Left, R.Top);
    } else if (R.Disposal == dmRestoreBackground && J > Start) {
      FillRect(R.Left, R.Top, R.Width, R.Height, Background);
    }
  }
}

bool TGifFrameSource::NextFrame(const TImageData*& Frame) {
  // Made on first use, not when opening: a caller checks the sheet size against the pixel-count
  // limit between the two, and a tiny file can announce a canvas of gigabytes.
  if (!IsImageDataValid(FCanvas) && FNextScanIndex < FScan.Frames.size() &&
      !CreateImageData(FScan.Width, FScan.Height, TImageFormat::A8R8G8B8, FCanvas))
    RaiseImagingError("Cannot create a canvas of %d x %d pixels.", {FScan.Width, FScan.Height});
  while (FNextScanIndex < FScan.Frames.size()) {
    const int32_t ScanIndex = int32_t(FNextScanIndex++);
    if (!DecodeFrame(ScanIndex, FFrame)) {
      // Later frames move up one place, as in a full load.
      FInfo.Delays.erase(FInfo.Delays.begin() + ptrdiff_t(FKept.size()));
      --FInfo.FrameCount;
      continue;
    }
    const TGifFrameRecord& R = FScan.Frames[size_t(ScanIndex)];
    const TColor32Rec* Palette = FFrame.Palette;
    TColor32Rec Background = Palette[R.BackIndex];
    const bool FromPrevious =
        !FKept.empty() && FScan.Frames[size_t(FKept.back().ScanIndex)].Disposal != dmRestorePrevious;
    if (FromPrevious) {
      const TKeptFrame& Previous = FKept.back();
      const TGifFrameRecord& P = FScan.Frames[size_t(Previous.ScanIndex)];
      if (P.Disposal == dmRestoreBackground)
        FillRect(P.Left, P.Top, P.Width, P.Height, P.HasTransparency ? Previous.TransColor : Background);
    } else {
      if (R.HasTransparency) Background = Palette[R.TransIndex];
      Replay(Background);
    }
    PasteOpaquePixels(FCanvas, FFrame, R.Left, R.Top);
    FKept.push_back({ScanIndex, Palette[R.TransIndex]});
    ++FFramesRead;
    Frame = &FCanvas;
    return true;
  }
  return false;
}
