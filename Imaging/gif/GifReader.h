// Reading a GIF file block by block into raw Index8 frames, their frame records and the
// "FrameDelay" / "AnimationLoops" metadata.
#pragma once

#include <array>
#include <cstdint>

#include "ImagingIO.h"
#include "ImagingOptions.h"
#include "ImagingTypes.h"
#include "gif/GifTypes.h"

// The state of one load. Frames are appended to the caller's list, which owns them (also when
// reading fails half way).
class TGifReader {
public:
  TGifReader(TIOHandle Handle, TDynImageDataArray& Images, TMetadata& Metadata);

  // Reads the whole file from the current position (the header).
  void ReadFile();

  const TFrameInfoList& FrameInfos() const { return FFrameInfos; }
  // The logical screen grown to cover every frame read.
  int32_t CompositionWidth() const { return FCompositionWidth; }
  int32_t CompositionHeight() const { return FCompositionHeight; }

private:
  using TGifPalette = std::array<TColor32Rec, 256>;

  // One byte; the trailer when the input has ended.
  uint8_t ReadBlockId();
  // Skips size-prefixed sub-blocks up to a zero size or the end of the input.
  void SkipSubBlocks();
  // One run of consecutive extensions; BlockId comes in as the first id and leaves as the id
  // of the block after the run.
  void ReadExtensions(uint8_t& BlockId);
  void HandleExtension(uint8_t Label);
  void ReadApplicationExtension();
  void ReadLoopingData();
  void ReadImageFrame();
  // Raises the pixel-count error when keeping frame Index of FramePixels more would take the
  // frames of this load past MaxPixelCount pixels in total.
  void CheckKeptPixels(int32_t Index, int64_t FramePixels) const;
  void DropLastFrame();
  // Entries colours (RGB) into Palette, opaque; Palette is cleared first.
  void ReadColorTable(int32_t Entries, TGifPalette& Palette);
  int32_t ReadBytes(void* Buffer, int32_t Count);

  // The graphic control extension as stored (after its label).
  struct TGraphicControl {
    uint8_t BlockSize = 0;
    uint8_t Packed = 0;
    uint16_t Delay = 0;
    uint8_t TransparentIndex = 0;
    uint8_t Terminator = 0;
  };

  TIOHandle FHandle;
  TIOTable FIO;
  TDynImageDataArray& FImages;
  TMetadata& FMetadata;
  TFrameInfoList FFrameInfos;
  TGifPalette FGlobalPalette{};
  bool FHasGlobalTable = false;
  int32_t FGlobalTableSize = 0;
  int32_t FScreenWidth = 0;
  int32_t FScreenHeight = 0;
  int32_t FCompositionWidth = 0;
  int32_t FCompositionHeight = 0;
  int32_t FBackIndex = 0;
  TGraphicControl FGraphicControl;
  bool FHasGraphicControl = false; // one was read in the current run of extensions
  bool FHasLoopingExtension = false;
  int64_t FKeptPixels = 0; // pixels of the frames in FImages, held against MaxPixelCount
};
