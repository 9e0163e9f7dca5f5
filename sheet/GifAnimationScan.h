// A first pass over a GIF file that walks its block structure without decoding any pixels: the
// screen, the global colour table, the loop count and, for every frame, its descriptor, graphic
// control values and where its colour table and data start. It is the codec reader's own block
// walk, so the frames it finds and the composition size it computes are the ones a full load
// gives. Whether a frame's data decodes is only known when it is decoded. (The codec's reader
// cannot stop after a frame: it reads every frame into memory.)
#pragma once

#include <cstdint>
#include <vector>

#include "ImagingIO.h"
#include "ImagingTypes.h"
#include "gif/GifTypes.h"

struct TGifFrameRecord {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;  // corrected to the screen like the reader does
  int32_t Height = 0;
  TDisposalMethod Disposal = dmNoRemoval;
  bool HasTransparency = false;
  int32_t TransIndex = 0;
  int32_t BackIndex = 0;
  bool HasLocalPal = false;
  int32_t LocalTableSize = 0;
  bool Interlaced = false;
  int32_t DataOffset = 0; // the local colour table, or the image data when there is none
  int32_t Delay = -1;     // milliseconds; -1 without a graphic control extension
};

struct TGifScan {
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  // The composition size: the screen grown to cover every frame.
  int32_t Width = 0;
  int32_t Height = 0;
  bool HasGlobalTable = false;
  int32_t GlobalTableSize = 0;
  TColor32Rec GlobalPalette[256] = {};
  int32_t LoopCount = -1; // "AnimationLoops" when a looping extension was read
  std::vector<TGifFrameRecord> Frames;
};

// True when the data at Handle's position starts with a GIF signature; the position is kept.
bool IsGifData(const TIOTable& IO, TIOHandle Handle);

// Walks the file from its start. Raises EImagingError for data that is no GIF, for a frame of
// zero width or height, and for a frame or composition size above the pixel-count limit.
void ScanGifAnimation(const TIOTable& IO, TIOHandle Handle, TGifScan& Scan);

// The 256-entry palette of a frame as the reader builds it: the local table read at the frame's
// DataOffset, the global table, or the 3-3-2 bit-field palette; the transparent entry has alpha 0.
void ReadGifFramePalette(const TIOTable& IO, TIOHandle Handle, const TGifScan& Scan,
                         const TGifFrameRecord& Frame, TColor32Rec (&Palette)[256]);
