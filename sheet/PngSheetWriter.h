// Writes a 32-bit RGBA PNG row by row: each row is filtered and fed to zlib as it arrives and the
// compressed bytes go out in IDAT chunks, so a sheet of any height needs memory for two rows
// and zlib's window only.
#pragma once

#include <cstdint>
#include <vector>

#include "ImagingStreams.h"

struct z_stream_s;

struct TPngSheetWriterOptions {
  int32_t CompressionLevel = 6; // zlib level 0..9
  // Adaptive filtering tries all five PNG filters on every row and keeps the best; off, every row
  // uses Paeth, which suits the flat areas and repeated cells of a sprite sheet nearly as well.
  bool AdaptiveFilter = false;
};

class TPngSheetWriter {
public:
  // Out must be positioned at the start of an empty, seekable stream; it is not owned.
  TPngSheetWriter(TStream& Out, int32_t Width, int32_t Height, const TPngSheetWriterOptions& Options = {});
  ~TPngSheetWriter();
  TPngSheetWriter(const TPngSheetWriter&) = delete;
  TPngSheetWriter& operator=(const TPngSheetWriter&) = delete;

  // One row of Width pixels in the core's A8R8G8B8 layout (bytes B, G, R, A).
  void WriteRow(const uint8_t* Bgra);
  // Rows of fully transparent pixels (spacing and margins).
  void WriteTransparentRows(int32_t Count);
  // Ends the image. When fewer rows than announced were written (frames were dropped while
  // decoding), the IHDR is rewritten with the height actually written.
  void Finish();

  int32_t RowsWritten() const { return FRowsWritten; }

private:
  void WriteChunk(uint32_t Code, const uint8_t* Data, uint32_t Length);
  void Deflate(const uint8_t* Data, uint32_t Length, int Flush);
  void FlushCompressed();
  void WriteHeader(uint32_t Height);

  TStream& FOut;
  int32_t FWidth;
  int32_t FHeight;
  TPngSheetWriterOptions FOptions;
  int32_t FRowsWritten = 0;
  bool FFinished = false;
  z_stream_s* FZStream = nullptr;
  int64_t FHeaderPosition = 0;
  size_t FRowBytes = 0;
  std::vector<uint8_t> FRawRow;
  std::vector<uint8_t> FPriorRow;
  std::vector<uint8_t> FFilteredRow; // filter type byte + filtered bytes
  std::vector<uint8_t> FScratch;
  std::vector<uint8_t> FCompressed;
  std::vector<uint8_t> FTransparentRow;
};
