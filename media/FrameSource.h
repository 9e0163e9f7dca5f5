// A source of composed animation frames, read one at a time in display order. Sheet building
// asks a source only for the next frame, so a source that composes frame by frame keeps memory
// bounded by a few frames however long the animation is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FrameSequence.h"
#include "ImagingTypes.h"
#include "Problem.h"
#include "gif/ImagingGif.h"

// A frame that was dropped or shown only in part while decoding, and why.
struct TFrameProblem {
  int32_t Frame = 0; // its place among the file's images, counted from 0
  std::string What;  // "ends early: 412 of 4,096 pixels decoded"
  TProblemKind Kind = TProblemKind::BadData;
};

// What is known about an animation before its frames are composed.
struct TAnimationInfo {
  std::string FormatName;   // the file-format handler's name, "Graphics Interchange Format"
  std::string FormatExt;    // its first extension without the dot, "gif"
  int32_t Width = 0;        // size of every composed frame
  int32_t Height = 0;
  int32_t FrameCount = 0;   // frames the source announces; decoding may still drop broken ones
  // Milliseconds per frame as stored in the file; -1 where the file gives none.
  std::vector<int32_t> Delays;
  // Number of plays, 0 meaning endless; -1 when the file does not say.
  int32_t LoopCount = -1;
  // Pixels of all frames as stored, each at its own size (the decoding work); 0 when unknown.
  int64_t StoredPixels = 0;
  // Bytes of the file as read; -1 when the source did not read it itself.
  int64_t FileBytes = -1;
  // Frames dropped or cut short among those decoded so far.
  std::vector<TFrameProblem> Problems;
};

// A problem as the user reads it: "frame 3 of walk.gif ends early: ...". FileName is shown
// without its folder.
std::string FrameProblemText(const TFrameProblem& Problem, const std::string& FileName);
// Every problem of Info that way.
std::vector<std::string> FrameProblemTexts(const TAnimationInfo& Info, const std::string& FileName);

// The most colours a PNG palette holds.
constexpr size_t MaxPaletteColors = 256;

class TFrameSource {
public:
  virtual ~TFrameSource() = default;
  const TAnimationInfo& Info() const { return FInfo; }
  // Composes the next frame as an A8R8G8B8 image of Info's size into Frame (which the source
  // may reuse between calls; the caller must not release it). False after the last frame.
  virtual bool NextFrame(const TImageData*& Frame) = 0;
  // Number of frames handed out so far.
  int32_t FramesRead() const { return FFramesRead; }
  // The colours (A8R8G8B8 values) a composed frame's pixels can take, known before any frame is
  // decoded (a GIF's colour tables tell); false when the source cannot tell without decoding.
  virtual bool PossibleColors(std::vector<uint32_t>& Colors) const {
    Colors.clear();
    return false;
  }
  // Asks the source to compose its frames, from the next one on, as indexes of a sheet's
  // palette instead of colours: the low byte of each pixel of a frame is then the index of its
  // colour in the PNG writer's order of Palette (png/PngPaletteMap.h; transparent black, which
  // Palette must hold, is index 0). False when the source composes colours only. A source whose
  // pixels are indexes to begin with spares the sheet a colour lookup per pixel this way.
  virtual bool ComposeSheetIndexes(const std::vector<uint32_t>& /*Palette*/) { return false; }

protected:
  TAnimationInfo FInfo;
  int32_t FFramesRead = 0;
};

// Opens FileName with the source that fits its content, as the format registry recognises it:
// the codec's frame stream where it has one (GIF, PNG), the file-format framework for anything
// else it reads. The file is opened and read once; every later pass reads those bytes. GIF frames are composed under Rules (browser rules show what people see). Raises
// EImagingError naming the file when it cannot be read or holds no frame.
// A folder or a pattern of still images (see FrameSequence.h) opens as one animation whose
// frames are shown SequenceDelayMs each.
std::unique_ptr<TFrameSource> OpenFrameSource(const std::string& FileName, TGifRules Rules = TGifRules::Browser,
                                              int32_t SequenceDelayMs = DefaultSequenceDelayMs);

// The number of frames FileName announces, from its structure alone, as `tessary info` tells it:
// no pixel is decoded, so frames found broken later are still counted (a frame sequence: its
// files). 0 for a format without a
// frame stream, whose frames only a whole load would count. Raises EImagingError as OpenFrameSource.
int32_t AnnouncedFrameCount(const std::string& FileName);

class TFileContent;
// The same over bytes already read from FileName: a reader that goes back to the first frame
// opens a new source this way, on the very bytes it read before. Formats without a frame stream
// are loaded from FileName again.
std::unique_ptr<TFrameSource> OpenFrameSource(std::shared_ptr<TFileContent> Content, const std::string& FileName,
                                              TGifRules Rules = TGifRules::Browser);

// The delay the sheet data reports for frame Index: the file's own, or 100 ms when it has none.
int32_t FrameDurationMs(const TAnimationInfo& Info, int32_t Index);
