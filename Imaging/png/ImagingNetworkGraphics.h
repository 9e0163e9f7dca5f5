// The PNG file-format handler (PNG and animated PNG, read and written), registered with the
// file-format framework at start-up by RegisterPngFileFormat (ImagingStartup.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ImagingFileFormats.h"
#include "ImagingFrameStream.h"
#include "ImagingIO.h"
#include "ImagingStreams.h"

// Handler base shared by the PNG family, holding the options common to its members. Booleans
// are 32-bit option values (0 false, -1 true) because the option registry binds them by address.
class TNetworkGraphicsFileFormat : public TImageFileFormat {
public:
  using TImageFileFormat::TImageFileFormat;

  int32_t PreFilter() const { return FPreFilter; }
  void SetPreFilter(int32_t Value) { FPreFilter = Value; }
  int32_t CompressLevel() const { return FCompressLevel; }
  void SetCompressLevel(int32_t Value) { FCompressLevel = Value; }
  bool LossyCompression() const { return FLossyCompression != 0; }
  void SetLossyCompression(bool Value) { FLossyCompression = Value ? OptionTrue : 0; }
  bool LossyAlpha() const { return FLossyAlpha != 0; }
  void SetLossyAlpha(bool Value) { FLossyAlpha = Value ? OptionTrue : 0; }
  int32_t Quality() const { return FQuality; }
  void SetQuality(int32_t Value) { FQuality = Value; }
  bool Progressive() const { return FProgressive != 0; }
  void SetProgressive(bool Value) { FProgressive = Value ? OptionTrue : 0; }
  int32_t ZLibStrategy() const { return FZLibStategy; }
  void SetZLibStrategy(int32_t Value) { FZLibStategy = Value; }

protected:
  void SetUpFormat() override;
  TImageFormats QuerySupportedFormats() override;
  bool SaveImages(TIOHandle Handle, const TDynImageDataArray& Images, int32_t Index) override;
  void ConvertToSaveable(TImageData& Image, const TImageFormatInfo& Info) override;
  void CheckOptionsValidity() override;

  std::array<uint8_t, 8> FSignature{};
  int32_t FPreFilter = 5;        // 0-4 one filter type for all rows, 5 by colour type, 6 adaptive
  int32_t FCompressLevel = 5;    // zlib level 0-9
  int32_t FLossyCompression = 0; // JPEG-based members only; no writer in this system
  int32_t FLossyAlpha = 0;
  int32_t FQuality = 90;
  int32_t FProgressive = 0;
  int32_t FZLibStategy = 1; // 0 default, 1 filtered, 2 Huffman only
};

// The registered PNG handler: mask "*.png", signature 137 80 78 71 13 10 26 10.
class TPNGFileFormat : public TNetworkGraphicsFileFormat {
public:
  using TNetworkGraphicsFileFormat::TNetworkGraphicsFileFormat;

  // When set, animated PNG files load as one full canvas per animation frame; otherwise every
  // frame comes back at its own size, as stored.
  bool LoadAnimated() const { return FLoadAnimated != 0; }
  void SetLoadAnimated(bool Value) { FLoadAnimated = Value ? OptionTrue : 0; }

  bool TestFormat(TIOHandle Handle) override;
  // A TPngFrameStream, under browser rules when Rules says so.
  std::unique_ptr<TAnimationFrameStream> OpenFrameStream(const TIOTable& IO, TIOHandle Handle,
                                                          TCompositionRules Rules) override;

protected:
  void SetUpFormat() override;
  // Always loads every frame; OnlyFirstLevel is not used.
  bool LoadImages(TIOHandle Handle, TDynImageDataArray& Images, bool OnlyFirstLevel) override;

  int32_t FLoadAnimated = OptionTrue;
};

// The frames of a PNG or animated PNG file, decoded and composed one at a time as viewers show
// them, so memory holds one canvas (plus the one a "previous" disposal returns to) and one frame
// instead of the whole animation. Composition is always in A8R8G8B8: palette and 1-bit frames
// blend like any other (the library's load, with its own rules, is TPNGFileFormat's).
class TPngFrameStream : public TAnimationFrameStream {
public:
  // Reads the chunk structure at Handle through IO (which must stay open while the stream is
  // used) without decoding any pixels. Raises EImagingError when the data is not a PNG, holds no
  // image, or announces a canvas above the pixel-count limit.
  //
  // BrowserRules: what Chromium shows. Its chunk checks (CRCs, sequence numbers, frames inside
  // the canvas) end the animation before the first faulty frame (a fault in the first one
  // raises EImagingError: nothing is shown), only as many frames as acTL announces are shown (an
  // acTL of 0 frames makes the file a still), the default image is left out whenever it has no
  // fcTL, 16-bit samples keep their high byte, palette indexes past PLTE take its last entry and
  // "over" blending rounds as Chromium's premultiplied canvas does. Each departure from what
  // the file holds is a problem (Problems).
  TPngFrameStream(const TIOTable& IO, TIOHandle Handle, bool BrowserRules = false);
  ~TPngFrameStream() override;
  TPngFrameStream(const TPngFrameStream&) = delete;
  TPngFrameStream& operator=(const TPngFrameStream&) = delete;

  int32_t Width() const override;
  int32_t Height() const override;
  bool IsAnimated() const;
  int32_t FrameCount() const override;
  // Milliseconds frame Index is shown; -1 for a still image, which stores none.
  int32_t FrameDelay(int32_t Index) const override;
  // Number of plays, 0 meaning endless; -1 for a still image.
  int32_t LoopCount() const override;
  // Pixels of all frames together as stored (each at its own size): the decoding work ahead.
  int64_t DecodedPixels() const override;
  // Browser rules: where the file differs from what is shown, as (frame, what) pairs, frames
  // counted from 0 among those the file holds.
  const std::vector<TFrameStreamProblem>& Problems() const override;

  // Decodes the next frame and composes it onto the canvas, to which Frame then points (valid
  // until the next call). Every frame's size is checked against the pixel-count limit before it
  // is decoded. False after the last frame.
  bool NextFrame(const TImageData*& Frame) override;
  int32_t FramesRead() const override;

private:
  struct TState;
  std::unique_ptr<TState> F;
};

// How hard TPngRowWriter compresses. The zlib levels behind each are chosen by measurement on
// sprite sheets (bench/whole_process.sh).
enum class TPngCompression : int32_t {
  Fast,    // libdeflate's level 5 when the library is built with it (else zlib's level 1)
  Default, // libdeflate's level 8 (else zlib's 6 for RGBA, 7 for palettes): files no larger
           // than common tools write
  Best,    // zlib's level 9: smaller files for more time
};

struct TPngRowWriterOptions {
  TPngCompression Compression = TPngCompression::Default;
  // Empty: a 32-bit RGBA PNG. Otherwise 1 to 256 distinct A8R8G8B8 colours: a palette PNG of 1,
  // 2, 4 or 8 bits per pixel, the fewest that hold them (PLTE, plus tRNS when a colour is not
  // opaque), and every pixel written must be one of them.
  std::vector<uint32_t> Palette;
  // Threads compressing the rows, 0 for one per core. An image whose filtered rows fit one chunk
  // of compression work is compressed on the caller's thread whatever this says.
  int32_t Threads = 0;
  // Bytes of filtered rows per chunk of compression work (at least 64 KiB). Each chunk starts
  // afresh but for the 32 KiB before it, which costs sprite sheets (often compressed 200 times)
  // 3 % more bytes with chunks of 256 KiB, 0.9 % with 1 MiB and 0.2 % with 4 MiB; a few chunks
  // per thread are in memory at once.
  size_t CompressionChunkSize = 4 * 1024 * 1024;
};

// Writes a PNG row by row: signature and header first, then each row filtered (RGBA: by bands of
// about a megabyte, each row the filter that suits it best or every row unfiltered, whichever
// compresses the band better; palette indexes: none) and compressed in chunks while the next rows
// are made, the compressed bytes going out in IDAT chunks; memory holds a band and a few chunks
// per thread, whatever the height.
class TPngRowWriter {
public:
  // Out must be positioned at the start of an empty, seekable stream; it is not owned. Raises
  // EImagingError for an empty or overly wide image or a palette of more than 256 colours.
  TPngRowWriter(TStream& Out, int32_t Width, int32_t Height, const TPngRowWriterOptions& Options = {});
  ~TPngRowWriter();
  TPngRowWriter(const TPngRowWriter&) = delete;
  TPngRowWriter& operator=(const TPngRowWriter&) = delete;

  // One row of Width pixels in the core's A8R8G8B8 layout (bytes B, G, R, A). Raises
  // EImagingError past the announced height and, for a palette PNG, for a colour not in it.
  void WriteRow(const uint8_t* Bgra);
  // One row of Width palette indexes, one byte each, in the file's order of the palette:
  // TPngPaletteMap(Options.Palette).Entries() (png/PngPaletteMap.h). For callers that keep
  // their pixels as indexes. Raises EImagingError for an RGBA PNG or an index past the palette.
  void WriteIndexRow(const uint8_t* Indexes);
  // Rows of fully transparent black pixels (a palette PNG's palette must hold that colour).
  void WriteTransparentRows(int32_t Count);
  // Ends the image. When fewer rows than announced were written, the header is rewritten with
  // the height actually written.
  void Finish();

  int32_t RowsWritten() const;
  bool IsIndexed() const;

private:
  struct TState;
  std::unique_ptr<TState> F;
};
