// Lays composed frames out on sprite sheets and streams them as PNG (or lossless WebP). A grid sheet holds only one
// row of cells at a time: frames are pulled from the source one by one, copied into their cell,
// and each completed row of cells is filtered and compressed before the next one starts.
// Trimming a grid, and learning the colours of frames whose source cannot tell them beforehand
// (to write a palette PNG), take a first pass over a second source instead of keeping the frames.
// Packed sheets are measured and packed in a first pass too, then each sheet is painted whole from
// another read of the frames (one sheet's pixels in memory). Merged duplicates are found from
// prints of the frames taken in the first pass and confirmed byte for byte by a further read.
// Only sheets without a second source keep the frames they place (within the pixel-count limit),
// for packing or merging, and write each sheet once every frame is known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FrameSelection.h"
#include "FrameSource.h"
#include "ImagingStreams.h"
#include "SheetLayout.h"
#include "SheetImageWriter.h"
#include "SheetPalette.h"
#include "SheetWarning.h"
#include "png/ImagingNetworkGraphics.h"

enum class TSheetType {
  Grid,   // equal cells in rows and columns
  Packed, // each frame trimmed on its own and packed as tightly as the sizes allow
};

struct TSheetOptions {
  int32_t Columns = 3;            // 0: the columns that make the sheet most nearly square
  int32_t Rows = 0;               // above 0: this many rows instead of a column count
  bool ColumnsUpToFrames = false; // no empty columns when there are fewer frames than columns
  int32_t Spacing = 0;
  int32_t Margin = 0;
  std::vector<TFrameRange> Frames; // empty: every frame
  // Grid: frames (by index in the animation, ascending) that each begin a row of cells, as the
  // animations of an atlas do; the frames up to the next form a block of rows of their own.
  std::vector<int32_t> RowStarts;
  int32_t MaxSize = 0;            // above 0: no sheet side exceeds it; several sheets when needed
  bool PowerOfTwo = false;        // sheet sides rounded up to powers of two
  bool Trim = false;              // grid: cut the transparent border all frames share
  TSheetType Type = TSheetType::Grid;
  bool MergeDuplicates = false;   // identical frames stored once
  int32_t Scale = 1;              // whole-number nearest-neighbour enlargement
  int32_t Extrude = 0;            // copies of each cell's edge pixels around it
  // WebP sheets are written from colours whatever ColorMode says: libwebp's lossless coding
  // finds a palette itself where the colours fit one.
  TSheetImageFormat ImageFormat = TSheetImageFormat::Png;
  TSheetColorMode ColorMode = TSheetColorMode::Auto;
  TPngCompression Compression = TPngCompression::Default;
  size_t CompressionChunkSize = TPngRowWriterOptions().CompressionChunkSize; // see TPngRowWriterOptions
  // Called after every frame read from the source for the sheets, so a window can repaint and
  // count progress during a long sheet.
  std::function<void()> AfterFrame;
  // Called instead after every frame of the first pass some sheets need before they are written
  // (the trim measurement, the colour count), which may read some or all of the frames; nothing
  // is called there when empty.
  std::function<void()> AfterMeasuredFrame;
};

// Where one animation frame is found on the sheets, in the terms of Aseprite's sheet data.
struct TPlacedFrame {
  int32_t Frame = 0;  // its index in the animation
  int32_t Sheet = 0;  // the sheet image holding it
  int32_t Cell = 0;   // the stored cell; duplicates merged into one share it
  int32_t X = 0;      // its stored pixels on that sheet (extrusion not included)
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool Trimmed = false;   // a transparent border was cut off
  int32_t SourceX = 0;    // where the stored pixels sit in the whole (scaled) frame
  int32_t SourceY = 0;
  int32_t SourceWidth = 0; // the whole frame (scaled)
  int32_t SourceHeight = 0;
};

struct TSheetResult {
  TAnimationInfo Info;                 // as the source knows it after the frames were read
  TSheetLayout Layout;                 // the grid as written (packed: no cells or columns, the first sheet's size)
  std::vector<int32_t> PlacedFrames;   // the animation frames on the sheets, in animation order
  std::vector<TPlacedFrame> Placements; // one per entry of PlacedFrames
  std::vector<TSheetSize> Sheets;      // every sheet image written, in order
  std::vector<TSheetWarning> Warnings; // about the sheets written (a side too large for many GPUs)
};

// The streams the sheets are written to: each sheet (counted from 0) is asked for once, in order,
// with the number of sheets planned (frames dropped while decoding may leave the last unasked).
using TSheetStreams = std::function<TStream&(int32_t Sheet, int32_t SheetCount)>;
// A fresh source of the same animation, for the measuring passes of a trimmed grid and of packed
// sheets, and for painting each packed sheet after the first.
using TFrameSourceOpener = std::function<std::unique_ptr<TFrameSource>()>;

// Writes the sheets. Raises EImagingError for a sheet above the pixel-count limit (before
// anything is rendered), frames to keep above that limit, a frame selection outside the
// animation, and an animation of which no selected frame could be decoded.
TSheetResult RenderSpriteSheets(TFrameSource& Source, const TSheetOptions& Options, const TSheetStreams& Streams,
                                const TFrameSourceOpener& Reopen);

// One sheet written to Out (an empty, seekable stream); raises EImagingError when the options
// need several sheets or a second pass over the frames (a trimmed grid).
TSheetResult RenderSpriteSheet(TFrameSource& Source, const TSheetOptions& Options, TStream& Out);
