// Lays composed frames out on a sprite sheet and streams it as a PNG. Only one row of cells is
// held at a time: frames are pulled from the source one by one, copied into their cell, and each
// completed row of cells is filtered and compressed before the next one starts.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "FrameSelection.h"
#include "FrameSource.h"
#include "ImagingStreams.h"
#include "PngSheetWriter.h"
#include "SheetLayout.h"

struct TSheetOptions {
  int32_t Columns = 3;
  int32_t Spacing = 0;
  int32_t Margin = 0;
  std::vector<TFrameRange> Frames; // empty: every frame
  TPngSheetWriterOptions Png;
  // Called after every frame read from the source, so a window can repaint during a long sheet.
  std::function<void()> AfterFrame;
};

struct TSheetResult {
  TAnimationInfo Info;                // as the source knows it after the frames were read
  TSheetLayout Layout;                // of the sheet as written
  std::vector<int32_t> PlacedFrames;  // the animation frame shown in each cell, in cell order
};

// Writes the sheet to Out (an empty, seekable stream). Raises EImagingError for a sheet above the
// pixel-count limit (before anything is rendered), a frame selection outside the animation, and
// an animation of which no selected frame could be decoded.
TSheetResult RenderSpriteSheet(TFrameSource& Source, const TSheetOptions& Options, TStream& Out);
