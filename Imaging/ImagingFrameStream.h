// The frames of an animation, decoded and composed one at a time, whatever the codec: the
// structure is read on opening (canvas size, frame count, delays, loop count, before any pixel is
// decoded), then each frame is composed onto the previous one, so memory holds a canvas and a
// frame, never the animation. The GIF and PNG codecs implement it; the file-format registry
// opens the one that fits a file's content (OpenFrameStream, ImagingFileFormats.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ImagingIO.h"
#include "ImagingTypes.h"

// How frames are composed.
enum class TCompositionRules : int32_t {
  // The library's own: for a GIF the canvas is the screen grown to hold every frame, filled with
  // the background colour; "restore previous" replays the earlier frames; broken frames are
  // dropped. For a PNG every frame the file holds.
  Library = 0,
  // What browsers show: for a GIF a transparent canvas of the screen's size (grown only for a
  // larger first frame), frames clipped to it, "restore previous" gives back the canvas as it
  // was, frames cut short keep what was decoded; for a PNG what Chromium shows.
  Browser = 1,
};

// What kind of thing went wrong with an input, so that callers can react to the kind (skip a
// frame, stop, report a limit) without reading the words of the message.
enum class TProblemKind {
  BadData,     // the bytes break the format's rules
  CutShort,    // the file ends before what it announces
  Unsupported, // valid, but a feature that is not read (or that viewers do not show)
  OverLimit,   // larger than the limits a run allows
  InputOutput  // the system could not open or read the file
};

// A frame that was dropped or shown only in part, and why ("ends early: 412 of 4096 pixels
// decoded"). Frame is its place among the file's images, counted from 0.
struct TFrameStreamProblem {
  int32_t Frame = 0;
  TProblemKind Kind = TProblemKind::BadData;
  std::string What;
};

class TAnimationFrameStream {
public:
  virtual ~TAnimationFrameStream() = default;

  // The canvas every composed frame fills.
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // Frames found; a codec may drop a frame that turns out broken when it is reached, and the
  // count shrinks with it.
  virtual int32_t FrameCount() const = 0;
  // Milliseconds frame Index is shown; -1 when the file stores none for it.
  virtual int32_t FrameDelay(int32_t Index) const = 0;
  // Number of plays, 0 meaning endless; -1 when the file does not say.
  virtual int32_t LoopCount() const = 0;
  // Pixels of all frames together as stored, each at its own size: the decoding work ahead.
  virtual int64_t DecodedPixels() const = 0;
  // Frames dropped, cut short or not shown so far.
  virtual const std::vector<TFrameStreamProblem>& Problems() const = 0;

  // Decodes the next frame and composes it onto the canvas (A8R8G8B8), to which Frame then
  // points (valid until the next call). False after the last frame.
  virtual bool NextFrame(const TImageData*& Frame) = 0;
  // Frames handed out so far.
  virtual int32_t FramesRead() const = 0;
  // Whether any frame handed out so far showed a decoded pixel.
  virtual bool AnyPixelDecoded() const { return true; }
  // Under browser rules: the file is a single frame shown only in part, of which browsers show
  // nothing.
  virtual bool ShowsNothing() const { return false; }

  // Every colour (A8R8G8B8 value) a composed pixel can take, known before any frame is decoded
  // (from colour tables); false when the codec cannot tell so or there are more than MaxColors.
  virtual bool PossibleColors(std::vector<uint32_t>& Colors, size_t MaxColors) const {
    Colors.clear();
    (void)MaxColors;
    return false;
  }
  // The colours the pixels of the file's frames actually use, learnt by decoding the frames
  // without composing them from Handle (a second handle on the same content, at its start,
  // through IO); counting stops past MaxColors. False when the codec's pixels are no palette
  // indexes to begin with, so that decoding them costs as much as composing.
  virtual bool UsedColors(const TIOTable& IO, TIOHandle Handle, size_t MaxColors,
                          std::vector<uint32_t>& Colors) const {
    (void)IO, (void)Handle, (void)MaxColors;
    Colors.clear();
    return false;
  }
  // Lets Rewrite change each decoded frame's palette (an Index8 image with the frame's palette)
  // before it is composed, so that the canvas composes other 32-bit values than the file's
  // colours (a sheet's palette indexes, say). False when the codec's frames have no palette.
  virtual bool SetPaletteRewrite(std::function<void(TImageData& Frame)> Rewrite) {
    (void)Rewrite;
    return false;
  }
};
