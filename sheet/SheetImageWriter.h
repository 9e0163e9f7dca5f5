// The file one sheet image is written to, row by row, in the format the job asks for: PNG through
// the PNG codec's row writer (RGBA or palette), or lossless WebP through libwebp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ImagingStreams.h"
#include "png/ImagingNetworkGraphics.h"
#include "webp/ImagingWebP.h"

enum class TSheetImageFormat {
  Png,
  WebP, // lossless, exact pixels; its encoder finds a palette itself where the colours fit one
};

// The file extension of the format, with its dot: ".png".
const char* SheetImageExtension(TSheetImageFormat Format);

struct TSheetImageOptions {
  TSheetImageFormat Format = TSheetImageFormat::Png;
  TPngCompression Compression = TPngCompression::Default; // fast, default, best: each format's own meaning
  std::vector<uint32_t> Palette; // PNG only: empty for RGBA (see TPngRowWriterOptions)
  size_t CompressionChunkSize = TPngRowWriterOptions().CompressionChunkSize; // PNG only
};

class TSheetImageWriter {
public:
  // Out as the PNG row writer takes it. Raises EImagingError for a sheet the format cannot store
  // (a WebP side past 16383 pixels, a palette WebP).
  TSheetImageWriter(TStream& Out, int32_t Width, int32_t Height, const TSheetImageOptions& Options);
  ~TSheetImageWriter();
  TSheetImageWriter(const TSheetImageWriter&) = delete;
  TSheetImageWriter& operator=(const TSheetImageWriter&) = delete;

  // As TPngRowWriter's: colours in A8R8G8B8, palette indexes (PNG with a palette only), rows of
  // transparent black, and the end of the image (at the rows written).
  void WriteRow(const uint8_t* Bgra);
  void WriteIndexRow(const uint8_t* Indexes);
  void WriteTransparentRows(int32_t Count);
  void Finish();
  int32_t RowsWritten() const;

private:
  std::unique_ptr<TPngRowWriter> FPng;
  std::unique_ptr<TWebPRowWriter> FWebP;
};
