// GIF frames composed one at a time, with memory for one composed frame and one frame's indices
// instead of the whole animation. The block structure is scanned first (no pixels decoded) to
// learn the frame count and the composition size; then each frame is decoded with the core's LZW
// decoder and composed onto the previous result by the core's composition rules, so every frame
// equals the one a full load through the file-format framework gives. Frames that a rule needs
// again (the replay after a "restore previous" frame) are decoded again from the file.
#pragma once

#include <string>
#include <vector>

#include "FrameSource.h"
#include "GifAnimationScan.h"
#include "ImagingOperations.h"
#include "gif/GifLzw.h"

class TGifFrameSource : public TFrameSource {
public:
  // Raises EImagingError (or EFOpenError) naming the file when it cannot be read as a GIF.
  explicit TGifFrameSource(const std::string& FileName);
  ~TGifFrameSource() override;

  bool NextFrame(const TImageData*& Frame) override;

  const TGifScan& Scan() const { return FScan; }

private:
  // Decodes scanned frame ScanIndex into Image (Index8 with the frame's palette); false when its
  // data is broken.
  bool DecodeFrame(int32_t ScanIndex, TImageData& Image);
  void FillRect(int32_t Left, int32_t Top, int32_t Width, int32_t Height, TColor32Rec Color) {
    FillImageRect(FCanvas, Left, Top, Width, Height, &Color.Color);
  }
  // Rebuilds the canvas for a frame that cannot start from the previous one.
  void Replay(TColor32Rec Background);

  struct TKeptFrame {
    int32_t ScanIndex;
    TColor32Rec TransColor; // its palette's transparent entry, used when its area is disposed
  };

  std::string FFileName;
  TIOTable FIO{};
  TIOHandle FHandle = nullptr;
  TGifScan FScan;
  size_t FNextScanIndex = 0;
  std::vector<TKeptFrame> FKept;
  TImageData FCanvas{};
  TImageData FFrame{};
  TImageData FReplayFrame{};
  TGifDataBlocks FBlocks;
};
