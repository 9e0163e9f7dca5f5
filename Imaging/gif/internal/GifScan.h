// The first pass over a GIF file: its block structure walked once without decoding any pixels.
// It answers up front what a viewer needs before the first frame (the canvas size, the frame
// count, every delay and the loop count) and notes where each frame's colour table and data
// start, so frames can then be decoded one at a time.
#pragma once
#include "GifInternalOnly.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ImagingIO.h"
#include "ImagingTypes.h"
#include "GifTypes.h"
#include "gif/ImagingGif.h"

struct TGifFrameRecord {
  TFrameInfo Info;            // placement and settings (library rules: sizes corrected)
  int32_t BlockIndex = 0;     // which image block of the file, counted from 0
  int32_t LocalTableSize = 0; // entries, when Info.HasLocalPal
  int64_t DataOffset = 0;     // the local colour table, or the image data when there is none
  int32_t Delay = -1;         // milliseconds; -1 without a graphic control extension
};

struct TGifScan {
  TGifRules Rules = TGifRules::Library;
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  // The canvas: library rules grow the screen to cover every frame; browser rules only for a
  // first frame larger than the screen.
  int32_t Width = 0;
  int32_t Height = 0;
  bool HasGlobalTable = false;
  int32_t GlobalTableSize = 0;
  TColor32Rec GlobalPalette[256] = {};
  bool HasLoopCount = false;
  uint16_t StoredRepeats = 0; // of the last looping extension read (0: forever)
  bool AnyRestorePrevious = false;
  int32_t StrayBytes = 0; // skipped before the first block
  std::vector<TGifFrameRecord> Frames;
  std::vector<TGifFrameProblem> Problems; // library rules: frames dropped by the walk
};

// Walks the file from Handle's position (its start). Raises EImagingError for data that is no
// GIF, for a library-rules frame of zero width or height, and for a frame or canvas above the
// pixel-count limit.
void ScanGifFile(const TIOTable& IO, TIOHandle Handle, TGifRules Rules, TGifScan& Scan);

// The 256-entry palette of a frame as composition uses it: the local table read at the frame's
// DataOffset, the global table, or (library rules) the 3-3-2 bit-field palette. The entries
// beyond the table have alpha 0 under library rules and are opaque black under browser rules,
// as Chromium paints them; the transparent entry has alpha 0. The handle is left after the
// local table.
void ReadGifFramePalette(const TIOTable& IO, TIOHandle Handle, const TGifScan& Scan,
                         const TGifFrameRecord& Frame, TColor32Rec* Palette);
// Entries of the colour table a frame uses: its local table, the global one, or 0.
int32_t GifFrameTableSize(const TGifScan& Scan, const TGifFrameRecord& Frame);
