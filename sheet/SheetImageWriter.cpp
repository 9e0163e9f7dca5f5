/*
 * Hides the choice between PNG and WebP behind one row writer. The constructor creates exactly one
 * of FPng and FWebP, or raises, and every other method forwards to whichever one exists. Palette
 * rows exist only for PNG, so WriteIndexRow raises for a WebP sheet.
 */
#include "SheetImageWriter.h"

#include "ImagingErrors.h"

namespace {

// Maps the PNG compression levels onto WebP's. Default, and any value outside the enumeration,
// fall through to the return after the switch.
TWebPCompression WebPCompressionOf(TPngCompression Compression) {
  switch (Compression) {
  case TPngCompression::Fast: return TWebPCompression::Fast;
  case TPngCompression::Best: return TWebPCompression::Best;
  case TPngCompression::Default: break;
  }
  return TWebPCompression::Default;
}

} // namespace

const char* SheetImageExtension(TSheetImageFormat Format) { return Format == TSheetImageFormat::WebP ? ".webp" : ".png"; }

TSheetImageWriter::TSheetImageWriter(TStream& Out, int32_t Width, int32_t Height, const TSheetImageOptions& Options) {
  if (Options.Format == TSheetImageFormat::Png) {
    TPngRowWriterOptions Png;
    Png.Compression = Options.Compression;
    Png.Palette = Options.Palette;
    Png.CompressionChunkSize = Options.CompressionChunkSize;
    FPng = std::make_unique<TPngRowWriter>(Out, Width, Height, Png);
    return;
  }
  // Both WebP limits are checked before a writer is created for Out, so a sheet that cannot be
  // stored fails first.
  if (!Options.Palette.empty()) RaiseImagingError("A WebP sheet is written from colours, not palette indexes.", {});
  if (Width > TWebPRowWriter::MaxSide || Height > TWebPRowWriter::MaxSide)
    RaiseImagingError("A WebP sheet has at most %d pixels a side, and this one would be %d x %d: let its frames go "
                      "to several sheets of at most %d pixels a side, or write a PNG.",
                      {TWebPRowWriter::MaxSide, Width, Height, TWebPRowWriter::MaxSide});
  FWebP = std::make_unique<TWebPRowWriter>(Out, Width, Height, WebPCompressionOf(Options.Compression));
}

TSheetImageWriter::~TSheetImageWriter() = default;

// Tests FPng first; when it is null, FWebP is set, because the constructor always makes one or the
// other.
void TSheetImageWriter::WriteRow(const uint8_t* Bgra) {
  if (FPng) FPng->WriteRow(Bgra);
  else FWebP->WriteRow(Bgra);
}

void TSheetImageWriter::WriteIndexRow(const uint8_t* Indexes) {
  if (!FPng) RaiseImagingError("A WebP sheet is written from colours, not palette indexes.", {});
  FPng->WriteIndexRow(Indexes);
}

void TSheetImageWriter::WriteTransparentRows(int32_t Count) {
  if (FPng) FPng->WriteTransparentRows(Count);
  else FWebP->WriteTransparentRows(Count);
}

void TSheetImageWriter::Finish() {
  if (FPng) FPng->Finish();
  else FWebP->Finish();
}

int32_t TSheetImageWriter::RowsWritten() const { return FPng ? FPng->RowsWritten() : FWebP->RowsWritten(); }
