// The WebP file-format handler (still and animated WebP, read with libwebp), registered with the
// file-format framework at start-up by RegisterWebPFileFormat (ImagingStartup.h). This is the
// codec's one public header; the rest of the folder is internal to it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ImagingFileFormats.h"
#include "ImagingFrameStream.h"
#include "ImagingIO.h"

// The registered WebP handler: mask "*.webp", content "RIFF....WEBP".
class TWebPFileFormat : public TImageFileFormat {
public:
  using TImageFileFormat::TImageFileFormat;

  // Accepts data that starts with a RIFF header of form type "WEBP"; the handle's position is kept.
  bool TestFormat(TIOHandle Handle) override;
  // A TWebPFrameStream; WebP has one way of composing frames, the one browsers show, so Rules
  // changes nothing.
  std::unique_ptr<TAnimationFrameStream> OpenFrameStream(const TIOTable& IO, TIOHandle Handle,
                                                          TCompositionRules Rules) override;

protected:
  void SetUpFormat() override;
  // The composed frames, canvas-sized A8R8G8B8 (a still file gives one); the first only when
  // OnlyFirstLevel.
  bool LoadImages(TIOHandle Handle, TDynImageDataArray& Images, bool OnlyFirstLevel) override;
};

// The frames of a WebP file, composed one at a time by libwebp's animation decoder (blending and
// disposal as browsers show them; disposal clears to transparent, the background colour is a
// hint browsers ignore). The container is read on opening: canvas, frames, delays and loop count
// are known before any pixel is decoded, and nothing canvas-sized is allocated until the first
// frame is asked for, so a caller can weigh the declared sizes against its limits first.
//
// A file cut short shows the frames that arrived whole (the cut one is a problem of kind
// CutShort); a frame whose data turns out broken ends the animation there (BadData), the frames
// before it kept.
class TWebPFrameStream : public TAnimationFrameStream {
public:
  // Reads all the data at Handle through IO (the stream keeps its own copy, which libwebp reads
  // frame by frame). Raises EImagingError when the data is no WebP, ends before its first frame
  // is whole, or declares a canvas above the pixel-count limit.
  TWebPFrameStream(const TIOTable& IO, TIOHandle Handle);
  ~TWebPFrameStream() override;
  TWebPFrameStream(const TWebPFrameStream&) = delete;
  TWebPFrameStream& operator=(const TWebPFrameStream&) = delete;

  int32_t Width() const override;
  int32_t Height() const override;
  bool IsAnimated() const;
  int32_t FrameCount() const override;
  // Milliseconds, as stored; -1 for a still file.
  int32_t FrameDelay(int32_t Index) const override;
  // The ANIM chunk's loop count, which counts plays with 0 for endless, as this interface does;
  // -1 for a still file.
  int32_t LoopCount() const override;
  int64_t DecodedPixels() const override;
  const std::vector<TFrameStreamProblem>& Problems() const override;

  bool NextFrame(const TImageData*& Frame) override;
  int32_t FramesRead() const override;
  bool AnyPixelDecoded() const override;

private:
  struct TState;
  std::unique_ptr<TState> F;
};

class TStream;

// How hard TWebPRowWriter compresses; the libwebp settings behind each are chosen by measurement
// on sprite sheets (bench/webp_sheets.sh).
enum class TWebPCompression : int32_t { Fast, Default, Best };

// Writes a lossless WebP of exact pixels (colours under transparent pixels kept) row by row, with
// the interface of the PNG row writer. libwebp encodes whole pictures, so the rows are kept (4
// bytes a pixel, in libwebp's own picture, no copy) until Finish encodes them onto the stream.
class TWebPRowWriter {
public:
  // The largest side a WebP stores.
  static constexpr int32_t MaxSide = 16383;

  // Out is not owned. Raises EImagingError for an empty image or one with a side past MaxSide.
  TWebPRowWriter(TStream& Out, int32_t Width, int32_t Height, TWebPCompression Compression);
  ~TWebPRowWriter();
  TWebPRowWriter(const TWebPRowWriter&) = delete;
  TWebPRowWriter& operator=(const TWebPRowWriter&) = delete;

  // One row of Width pixels in the core's A8R8G8B8 layout. Raises EImagingError past the height.
  void WriteRow(const uint8_t* Bgra);
  // Rows of fully transparent black pixels.
  void WriteTransparentRows(int32_t Count);
  // Encodes the rows written (fewer than announced make a shorter image) and writes the file.
  // Raises EImagingError when libwebp fails or the stream takes fewer bytes.
  void Finish();
  int32_t RowsWritten() const;

private:
  struct TState;
  std::unique_ptr<TState> F;
};

// Writes an animated lossless WebP with libwebp's animation encoder: every frame a full canvas
// of exact pixels (colours under transparent pixels kept), shown for its own time. The encoder
// stores each frame as what changed since the one before, which composes back to the same
// canvases; a frame identical to the one before it is kept as a longer showing of that one, as
// libwebp does, which looks the same. A single frame makes a still WebP, as libwebp writes it.
class TWebPAnimationWriter {
public:
  // Plays counts the plays, 0 for endless, as the ANIM chunk stores it. Raises EImagingError for
  // an empty canvas or one with a side past TWebPRowWriter::MaxSide.
  TWebPAnimationWriter(int32_t Width, int32_t Height, int32_t Plays);
  ~TWebPAnimationWriter();
  TWebPAnimationWriter(const TWebPAnimationWriter&) = delete;
  TWebPAnimationWriter& operator=(const TWebPAnimationWriter&) = delete;

  // One frame of the canvas's size in the core's A8R8G8B8 layout (Stride bytes a row). Raises
  // EImagingError when libwebp fails or the animation grows longer than WebP's timestamps hold.
  void AddFrame(const uint8_t* Bgra, size_t Stride, int32_t DurationMs);
  // Assembles the file and writes it onto Out (not owned). Raises EImagingError without frames,
  // when libwebp fails or the stream takes fewer bytes.
  void Finish(TStream& Out);

private:
  struct TState;
  std::unique_ptr<TState> F;
};
