// Reading a GIF file block by block into raw Index8 frames, their frame records and the
// "FrameDelay" / "AnimationLoops" metadata.
#pragma once

#include <cstdint>

#include "ImagingIO.h"
#include "ImagingOptions.h"
#include "ImagingTypes.h"
#include "gif/GifBlockWalker.h"
#include "gif/GifTypes.h"

// The state of one load. Frames are appended to the caller's list, which owns them (also when
// reading fails half way).
class TGifReader : private TGifBlockWalker {
public:
  TGifReader(TIOHandle Handle, TDynImageDataArray& Images, TMetadata& Metadata);

  // Reads the whole file from the current position (the header).
  void ReadFile();

  const TFrameInfoList& FrameInfos() const { return FFrameInfos; }
  // The logical screen grown to cover every frame read.
  int32_t CompositionWidth() const { return FCompositionWidth; }
  int32_t CompositionHeight() const { return FCompositionHeight; }

private:
  void OnLoopCount(int32_t Plays) override;
  // Creates, fills and decodes the frame; a frame outside the screen or with bad data is dropped.
  void OnImage(const TGifImageBlock& Block) override;
  // Raises the pixel-count error when keeping frame Index of FramePixels more would take the
  // frames of this load past MaxPixelCount pixels in total.
  void CheckKeptPixels(int32_t Index, int64_t FramePixels) const;
  void DropLastFrame();

  TDynImageDataArray& FImages;
  TMetadata& FMetadata;
  TFrameInfoList FFrameInfos;
  int32_t FCompositionWidth = 0;
  int32_t FCompositionHeight = 0;
  int64_t FKeptPixels = 0; // pixels of the frames in FImages, held against MaxPixelCount
};
