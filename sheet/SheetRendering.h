// Pieces the two ways of rendering sheets share: the streamed grid (SheetRenderer.cpp) and the
// sheets of kept frames (KeptFrameSheets.cpp), which packed sheets and merged duplicates need.
#pragma once

#include <memory>
#include <vector>

#include "RepeatedFrames.h"
#include "SheetRenderer.h"
#include "VisibleBox.h"

// The writer of sheet Sheet (of SheetCount) on the stream the caller gives for it, in the format
// Options ask for; an empty palette writes RGBA.
std::unique_ptr<TSheetImageWriter> StartSheetImage(const TSheetStreams& Streams, int32_t Sheet, int32_t SheetCount,
                                               const TSheetSize& Size, const TSheetOptions& Options,
                                               const std::vector<uint32_t>& Palette);

// Reads the animation front to back and hands each selected frame (of the animation's size, or
// EImagingError) to Use with its index, until Use returns false; calls Options.AfterFrame after
// every frame read.
void ForEachSelectedFrame(TFrameSource& Source, const std::vector<int32_t>& Selected, const TSheetOptions& Options,
                          const std::function<bool(int32_t Index, const TImageData& Frame)>& Use);

// Tells for each pair of Frames (indexes into Frames, which are animation indexes that decode)
// whether the pixels of their Boxes are the same, from fresh reads of the frames through Reopen.
// The earlier frames' pixels are held until their last pair is compared, within Budget bytes at a
// time (at least one frame's): pairs beyond it are compared in a further read.
std::vector<bool> ComparePairsByReading(const TFrameSourceOpener& Reopen, const std::vector<int32_t>& Frames,
                                        const std::vector<TPixelRect>& Boxes, const std::vector<TFramePair>& Pairs,
                                        size_t Budget, const TSheetOptions& Options);

// The frame as a pixel view.
TPixelView ViewOf(const TImageData& Frame);

// The grid request that Options describe.
TGridRequest GridRequestOf(const TSheetOptions& Options);

// The placement of frame Frame stored as Crop of its composed frame, its pixels at X, Y of sheet
// Sheet, in cell Cell.
TPlacedFrame PlaceFrame(const TAnimationInfo& Info, const TSheetOptions& Options, int32_t Frame, int32_t Cell,
                        int32_t Sheet, int32_t X, int32_t Y, const TPixelRect& Crop);

// Packed sheets from two passes over the frames: one sheet's pixels and one frame in memory.
// Merged duplicates are found by prints of the frames and confirmed byte for byte by a further
// read, holding no more pixels than one sheet. Reopen gives the sources of the measuring pass,
// of the confirmation and of the sheets after the first; Source is read for the first sheet.
TSheetResult RenderPackedSheets(TFrameSource& Source, const std::vector<int32_t>& Selected,
                                const TSheetOptions& Options, const TSheetStreams& Streams,
                                const TFrameSourceOpener& Reopen);

// Sheets whose frames are kept in memory: every selected frame is read first (each trimmed on its
// own for a packed sheet, duplicates stored once when merging), then laid out and written.
TSheetResult RenderKeptFrameSheets(TFrameSource& Source, const std::vector<int32_t>& Selected,
                                   const TSheetOptions& Options, const TSheetStreams& Streams);
