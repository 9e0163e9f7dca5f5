// The GIF reader on the block walk: every image block becomes a raw frame, and a damaged frame
// is dropped while the frames around it are kept.
#include "gif/GifReader.h"

#include <algorithm>
#include <cstring>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "gif/GifLzw.h"

TGifReader::TGifReader(TIOHandle Handle, TDynImageDataArray& Images, TMetadata& Metadata)
    : TGifBlockWalker(CurrentIO(), Handle), FImages(Images), FMetadata(Metadata) {}

void TGifReader::ReadFile() {
  FImages.clear();
  ReadHeader();
  FCompositionWidth = FScreenWidth;
  FCompositionHeight = FScreenHeight;
  ReadBlocks();
}

void TGifReader::OnLoopCount(int32_t Plays) { FMetadata.SetMetaItem("AnimationLoops", Plays, 0); }

void TGifReader::CheckKeptPixels(int32_t Index, int64_t FramePixels) const {
  // Checking each frame alone is not enough: a frame costs a few bytes of file however large it
  // is (a frame of size 0 takes the logical screen, and an early end code leaves its pixels 0),
  // so a tiny file of many full-screen frames could still claim gigabytes.
  const int64_t Total = FKeptPixels + FramePixels;
  if (Total > MaxPixelCount)
    RaiseImagingError("GIF animation of %d frames with %.0n pixels in total exceeds the pixel-count limit of %.0n "
                      "pixels (option MaxPixelCount).",
                      {Index + 1, double(Total), double(MaxPixelCount)});
}

void TGifReader::DropLastFrame() {
  FKeptPixels -= int64_t(FImages.back().Width) * FImages.back().Height;
  ReleaseImageData(FImages.back());
  FImages.pop_back();
}

void TGifReader::OnImage(const TGifImageBlock& Block) {
  const int32_t Index = int32_t(FImages.size());
  FImages.emplace_back();
  FFrameInfos.resize(size_t(Index) + 1);
  TFrameInfo& Info = FFrameInfos[size_t(Index)];
  Info = TFrameInfo{};
  Info.HasLocalPal = Block.HasLocalPal;
  Info.Left = Block.Left;
  Info.Top = Block.Top;
  Info.Width = Block.Width;
  Info.Height = Block.Height;
  Info.BackIndex = FBackIndex;

  TImageData& Frame = FImages.back();
  if (Info.Width == 0 || Info.Height == 0)
    RaiseImagingError("GIF frame %d has no pixels: its size and the logical screen size are both %d x %d.",
                      {Index, Info.Width, Info.Height});
  CheckPixelCountLimit(Info.Width, Info.Height, "GIF frame");
  CheckKeptPixels(Index, int64_t(Info.Width) * Info.Height);
  if (!CreateImageData(Info.Width, Info.Height, TImageFormat::Index8, Frame))
    RaiseImagingError("Could not create GIF frame %d.", {Index});
  FKeptPixels += int64_t(Info.Width) * Info.Height;

  if (Block.HasLocalPal) {
    TGifPalette LocalPalette;
    ReadColorTable(Block.LocalTableSize, LocalPalette);
    std::memcpy(Frame.Palette, LocalPalette.data(), sizeof(LocalPalette));
  } else if (FHasGlobalTable) {
    std::memcpy(Frame.Palette, FGlobalPalette.data(), sizeof(FGlobalPalette));
  } else {
    FillBitFieldPalette(Frame.Palette, FGlobalTableSize, 3, 3, 2, 255);
  }

  if (Block.OutsideScreen) {
    DropLastFrame();
    return;
  }
  FCompositionWidth = std::max(FCompositionWidth, Info.Left + Info.Width);
  FCompositionHeight = std::max(FCompositionHeight, Info.Top + Info.Height);

  if (Block.HasGraphicControl) {
    Info.HasTransparency = Block.HasTransparency;
    Info.Disposal = Block.Disposal;
    if (Info.HasTransparency) {
      Info.TransIndex = Block.TransIndex;
      Frame.Palette[Info.TransIndex].A = 0;
    }
    FMetadata.SetMetaItem("FrameDelay", Block.DelayMs, Index);
  }

  try {
    TGifDataBlocks Data;
    CollectImageDataBlocks(FHandle, Data);
    DecodeLzwData(Data, Info.Width, Info.Height, Block.Interlaced, static_cast<uint8_t*>(Frame.Bits));
  } catch (const EBaseException&) {
    // Bad data costs this frame only; the loop goes on with the next block.
    DropLastFrame();
  }
}
