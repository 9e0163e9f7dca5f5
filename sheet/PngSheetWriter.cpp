/*
 * Streams a PNG one row at a time. The constructor checks the size, allocates the row buffers and
 * a zlib deflate stream, writes the signature and the IHDR, and records where the IHDR starts.
 * WriteRow turns each BGRA row into RGBA, filters it against the previous unfiltered row and
 * deflates it. Compressed bytes collect in a fixed buffer that is written out as an IDAT chunk
 * whenever it fills. Finish drains zlib, writes the last IDAT and the IEND, and rewrites the IHDR
 * when fewer rows came than announced; after Finish, WriteRow raises.
 */
#include "PngSheetWriter.h"

#include <zlib.h>

#include <cstring>

#include "ImagingErrors.h"
#include "ImagingUtility.h"
#include "png/PngChunks.h"
#include "png/PngFilters.h"

namespace PNG = ImagingNetworkGraphics;

namespace {

// This is the largest IDAT payload, since the output buffer is emptied into a chunk each time it
// fills.
constexpr size_t CompressedChunkSize = 256 * 1024;
constexpr uint32_t BytesPerPixel = 4;

void PutBigEndian32(uint8_t* P, uint32_t Value) {
  P[0] = uint8_t(Value >> 24);
  P[1] = uint8_t(Value >> 16);
  P[2] = uint8_t(Value >> 8);
  P[3] = uint8_t(Value);
}

} // namespace

TPngSheetWriter::TPngSheetWriter(TStream& Out, int32_t Width, int32_t Height, const TPngSheetWriterOptions& Options)
    : FOut(Out), FWidth(Width), FHeight(Height), FOptions(Options) {
  // Zero or negative sizes are rejected before any buffer is sized from them.
  if (Width <= 0 || Height <= 0)
    RaiseImagingError("Cannot write a PNG of %d x %d pixels.", {Width, Height});
  // A row plus its filter byte must fit the 32-bit counts that zlib and the filters take.
  if (!CheckedMul(size_t(Width), BytesPerPixel, FRowBytes) || FRowBytes > 0x7FFFFFF0u)
    RaiseImagingError("A PNG row of %d pixels is too wide to write.", {Width});
  FRawRow.assign(FRowBytes, 0);
  // The zeroed prior row gives the first scanline's filter the zero row above it that PNG defines.
  FPriorRow.assign(FRowBytes, 0);
  // One extra byte holds the filter type that leads each PNG scanline.
  FFilteredRow.assign(FRowBytes + 1, 0);
  // The scratch holds one candidate output row per filter type for the adaptive choice.
  if (FOptions.AdaptiveFilter) FScratch.assign(FRowBytes * PNG::PngFilterTypeCount, 0);
  FCompressed.resize(CompressedChunkSize);

  FZStream = new z_stream{};
  // Window bits 15 produce a zlib-wrapped stream, which PNG requires. Z_FILTERED suits filtered
  // bytes.
  const int Code = deflateInit2(FZStream, FOptions.CompressionLevel, Z_DEFLATED, 15, 8, Z_FILTERED);
  if (Code != Z_OK) {
    // The stream is freed here because a constructor that throws never runs its destructor.
    delete FZStream;
    FZStream = nullptr;
    RaiseImagingError("zlib could not start compressing (%s).", {std::string(zError(Code))});
  }
  FZStream->next_out = FCompressed.data();
  FZStream->avail_out = uInt(FCompressed.size());

  FOut.WriteBuffer(PNG::PNGSignature.data(), int64_t(PNG::PNGSignature.size()));
  // The IHDR follows the signature; its position is kept so Finish can overwrite it in place.
  FHeaderPosition = FOut.Position();
  WriteHeader(uint32_t(Height));
}

TPngSheetWriter::~TPngSheetWriter() {
  if (FZStream) deflateEnd(FZStream);
  delete FZStream;
}

void TPngSheetWriter::WriteHeader(uint32_t Height) {
  PNG::TIHDR Header;
  Header.Width = uint32_t(FWidth);
  Header.Height = Height;
  Header.BitDepth = 8;
  Header.ColorType = PNG::ColorTypeRGBA;
  const std::vector<uint8_t> Data = PNG::EncodeIHDR(Header);
  WriteChunk(PNG::IHDRChunk, Data.data(), uint32_t(Data.size()));
}

// Each chunk is written as length, type, data and CRC. The CRC covers the type and data but not
// the length, and it starts at all ones and is inverted at the end.
void TPngSheetWriter::WriteChunk(uint32_t Code, const uint8_t* Data, uint32_t Length) {
  uint8_t Head[8];
  PutBigEndian32(Head, Length);
  PutBigEndian32(Head + 4, Code);
  uint32_t Crc = 0xFFFFFFFFu;
  UpdateCrc32(Crc, Head + 4, 4);
  // A zero-length chunk such as IEND passes null Data, so the data is skipped.
  if (Length > 0) UpdateCrc32(Crc, Data, Length);
  uint8_t Tail[4];
  PutBigEndian32(Tail, ~Crc);
  FOut.WriteBuffer(Head, sizeof(Head));
  if (Length > 0) FOut.WriteBuffer(Data, Length);
  FOut.WriteBuffer(Tail, sizeof(Tail));
}

void TPngSheetWriter::FlushCompressed() {
  // Produced is what deflate wrote since the buffer was last reset. An empty buffer writes no
  // IDAT.
  const uint32_t Produced = uint32_t(FCompressed.size() - FZStream->avail_out);
  if (Produced > 0) WriteChunk(PNG::IDATChunk, FCompressed.data(), Produced);
  FZStream->next_out = FCompressed.data();
  FZStream->avail_out = uInt(FCompressed.size());
}

// Z_BUF_ERROR is tolerated because it only means deflate could make no progress. When the output
// is full, the buffer is flushed and the loop retries.
void TPngSheetWriter::Deflate(const uint8_t* Data, uint32_t Length, int Flush) {
  FZStream->next_in = const_cast<Bytef*>(Data);
  FZStream->avail_in = Length;
  for (;;) {
    const int Code = deflate(FZStream, Flush);
    if (Code == Z_STREAM_END) break;
    if (Code != Z_OK && Code != Z_BUF_ERROR)
      RaiseImagingError("zlib failed while compressing the image (%s).", {std::string(zError(Code))});
    // A full buffer is emitted and deflate runs again, since it may hold more output.
    if (FZStream->avail_out == 0) {
      FlushCompressed();
      continue;
    }
    // Under Z_NO_FLUSH the loop ends once all input is taken and the output has room. Under
    // Z_FINISH only Z_STREAM_END ends it.
    if (Flush == Z_NO_FLUSH && FZStream->avail_in == 0) break;
  }
}

void TPngSheetWriter::WriteRow(const uint8_t* Bgra) {
  if (FFinished || FRowsWritten >= FHeight)
    RaiseImagingError("More rows than the %d announced were written to the PNG.", {FHeight});
  uint8_t* Raw = FRawRow.data();
  // Blue and red bytes swap places; green and alpha stay.
  for (size_t I = 0; I < FRowBytes; I += 4) {
    Raw[I] = Bgra[I + 2];
    Raw[I + 1] = Bgra[I + 1];
    Raw[I + 2] = Bgra[I];
    Raw[I + 3] = Bgra[I + 3];
  }
  const int32_t Count = int32_t(FRowBytes);
  if (FOptions.AdaptiveFilter)
    FFilteredRow[0] =
        PNG::ChooseRowFilter(BytesPerPixel, Raw, FPriorRow.data(), FFilteredRow.data() + 1, Count, FScratch.data());
  else {
    FFilteredRow[0] = PNG::FilterPaeth;
    PNG::FilterRow(PNG::FilterPaeth, BytesPerPixel, Raw, FPriorRow.data(), FFilteredRow.data() + 1, Count);
  }
  Deflate(FFilteredRow.data(), uint32_t(FFilteredRow.size()), Z_NO_FLUSH);
  // The unfiltered row becomes the prior row, since PNG filters predict from raw bytes. The swap
  // avoids a copy, and the old prior buffer is overwritten by the next row.
  FRawRow.swap(FPriorRow);
  ++FRowsWritten;
}

void TPngSheetWriter::WriteTransparentRows(int32_t Count) {
  if (Count <= 0) return;
  // All-zero bytes are transparent black. The row is allocated only on first use.
  if (FTransparentRow.empty()) FTransparentRow.assign(FRowBytes, 0);
  for (int32_t I = 0; I < Count; ++I) WriteRow(FTransparentRow.data());
}

void TPngSheetWriter::Finish() {
  // A second Finish does nothing.
  if (FFinished) return;
  // At least one row must be written, as an IHDR height of zero would not be valid.
  if (FRowsWritten == 0) RaiseImagingError("No rows were written to the PNG.", {});
  Deflate(nullptr, 0, Z_FINISH);
  FlushCompressed();
  WriteChunk(PNG::IENDChunk, nullptr, 0);
  // The IHDR keeps the same length, so rewriting it shifts nothing after it. Example: 100 rows
  // announced and 97 written leaves an IHDR height of 97, with a CRC recomputed by WriteChunk.
  if (FRowsWritten != FHeight) {
    const int64_t End = FOut.Position();
    FOut.SetPosition(FHeaderPosition);
    WriteHeader(uint32_t(FRowsWritten));
    FOut.SetPosition(End);
  }
  FFinished = true;
}
