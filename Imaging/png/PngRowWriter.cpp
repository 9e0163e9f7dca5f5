#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "ImagingErrors.h"
#include "ImagingUtility.h"
#include "png/ImagingNetworkGraphics.h"
#include "PngChunkedDeflate.h"
#include "PngChunks.h"
#include "PngFilters.h"
#include "png/PngPaletteMap.h"

namespace PNG = ImagingNetworkGraphics;

namespace {

// Compressed bytes are gathered into IDAT chunks of this size: few chunk headers, little memory.
constexpr size_t IdatChunkSize = 256 * 1024;
// RGBA rows are filtered a band at a time, each band the way that compresses it best (see
// TState::FlushBand); a band is the rows up to about this many bytes.
constexpr size_t FilterBandSize = 1024 * 1024;
constexpr uint32_t RgbaBytesPerPixel = 4;

std::string ColorText(uint32_t Color) {
  char Text[16];
  std::snprintf(Text, sizeof(Text), "#%08X", Color);
  return Text;
}

// Packs indexes of Bits bits each into bytes, the first pixel in the highest bits; a last byte
// that is not full is padded with zero bits.
template <int32_t Bits>
void PackIndexes(const uint8_t* Indexes, int32_t Count, uint8_t* Out) {
  constexpr int32_t PerByte = 8 / Bits;
  const int32_t Whole = Count / PerByte;
  for (int32_t B = 0; B < Whole; ++B, Indexes += PerByte) {
    uint32_t Byte = 0;
    for (int32_t K = 0; K < PerByte; ++K) Byte = Byte << Bits | Indexes[K];
    Out[B] = uint8_t(Byte);
  }
  const int32_t Left = Count - Whole * PerByte;
  if (Left == 0) return;
  uint32_t Byte = 0;
  for (int32_t K = 0; K < Left; ++K) Byte = Byte << Bits | Indexes[K];
  Out[Whole] = uint8_t(Byte << (Bits * (PerByte - Left)));
}

} // namespace

struct TPngRowWriter::TState {
  TStream& Out;
  int32_t Width;
  int32_t Height;
  int32_t RowsWritten = 0;
  bool Finished = false;
  int64_t HeaderPosition = 0;
  size_t RowBytes = 0; // without the filter type byte
  std::optional<PNG::TPngPaletteMap> Palette;
  int32_t BitDepth = 8; // palette PNGs: the fewest bits that hold every index
  std::vector<uint8_t> Indexes; // one row's palette indexes, one byte each
  std::vector<uint8_t> Prior;    // the RGBA row above a band's first, in file order, which the filters look back to
  std::vector<uint8_t> Filtered; // a palette row: filter type byte + packed indexes
  // The band's RGBA rows, each with its adaptive filter, and the same rows with filter None: room
  // for a whole band, set aside once (a growing vector would clear every byte before it is written).
  std::unique_ptr<uint8_t[]> BandAdaptive;
  std::unique_ptr<uint8_t[]> BandUnfiltered;
  size_t BandLength = 0;
  std::vector<uint8_t> TransparentRow; // as indexes for a palette PNG
  std::vector<uint8_t> Idat;
  std::unique_ptr<PNG::TChunkedDeflater> Deflater;

  explicit TState(TStream& Stream) : Out(Stream) {}

  // One row of palette indexes known to be in the palette, packed and handed on. Indexes are
  // not filtered: neighbouring indexes have no numeric relation, so filter None compresses best.
  void WriteIndexes(const uint8_t* Row) {
    uint8_t* Packed = Filtered.data();
    Packed[0] = PNG::FilterNone;
    switch (BitDepth) {
    case 1: PackIndexes<1>(Row, Width, Packed + 1); break;
    case 2: PackIndexes<2>(Row, Width, Packed + 1); break;
    case 4: PackIndexes<4>(Row, Width, Packed + 1); break;
    default: std::memcpy(Packed + 1, Row, size_t(Width)); break;
    }
    Deflater->Write(Packed, Filtered.size());
    ++RowsWritten;
  }

  // Adaptive filtering (each row the filter with the smallest sum of differences) suits rows
  // whose colours change smoothly. Frames of GIFs hold a few hundred exact colours each, repeated
  // in runs and patterns that deflate finds as matches when the rows are left as they are, and
  // that filters turn into noise: unfiltered, a sheet of photo-like GIF frames is half the size.
  // Which one a band of rows is, a trial compression of a slice of it tells, at the fastest
  // level (a sixteenth of the band each way: a few per cent of the writer's time).
  void FlushBand() {
    if (BandLength == 0) return;
    constexpr size_t TrialSize = 64 * 1024;
    const size_t Length = BandLength;
    const size_t Start = Length > TrialSize ? (Length - TrialSize) / 2 : 0;
    const size_t Slice = std::min(Length, TrialSize);
    // Unfiltered only by a clear margin: where the two are close, filtered rows compress better
    // at the higher levels, and a change of kind starts a new chunk of compression.
    const bool Unfiltered = PNG::TrialDeflatedSize(BandUnfiltered.get() + Start, Slice) * 8 <
                            PNG::TrialDeflatedSize(BandAdaptive.get() + Start, Slice) * 7;
    if (Unfiltered) Deflater->Write(BandUnfiltered.get(), Length, PNG::TChunkRows::Unfiltered);
    else Deflater->Write(BandAdaptive.get(), Length, PNG::TChunkRows::Filtered);
    // The next band's first row looks back to this band's last.
    std::memcpy(Prior.data(), BandUnfiltered.get() + Length - RowBytes, RowBytes);
    BandLength = 0;
  }

  void CheckRoom() const {
    if (Finished || RowsWritten >= Height)
      RaiseImagingError("More rows than the %d announced were written to the PNG.", {Height});
  }

  void WriteChunk(PNG::TChunkCode Code, const uint8_t* Data, size_t Length) {
    const PNG::TChunkFrame Frame = PNG::FrameChunk(Code, nullptr, 0, Data, uint32_t(Length));
    Out.WriteBuffer(Frame.Head, sizeof(Frame.Head));
    if (Length > 0) Out.WriteBuffer(Data, int64_t(Length));
    Out.WriteBuffer(Frame.Tail, sizeof(Frame.Tail));
  }
  void WriteChunk(PNG::TChunkCode Code, const std::vector<uint8_t>& Data) { WriteChunk(Code, Data.data(), Data.size()); }

  void WriteHeader(uint32_t Rows) {
    PNG::TIHDR Header;
    Header.Width = uint32_t(Width);
    Header.Height = Rows;
    Header.BitDepth = uint8_t(BitDepth);
    Header.ColorType = Palette ? PNG::ColorTypePalette : PNG::ColorTypeRGBA;
    WriteChunk(PNG::IHDRChunk, PNG::EncodeIHDR(Header));
  }

  void TakeCompressed(const uint8_t* Data, size_t Length) {
    while (Length > 0) {
      const size_t Take = std::min(Length, IdatChunkSize - Idat.size());
      Idat.insert(Idat.end(), Data, Data + Take);
      Data += Take;
      Length -= Take;
      if (Idat.size() == IdatChunkSize) FlushIdat();
    }
  }
  void FlushIdat() {
    if (!Idat.empty()) WriteChunk(PNG::IDATChunk, Idat);
    Idat.clear();
  }
};

TPngRowWriter::TPngRowWriter(TStream& Out, int32_t Width, int32_t Height, const TPngRowWriterOptions& Options)
    : F(std::make_unique<TState>(Out)) {
  if (Width <= 0 || Height <= 0) RaiseImagingError("Cannot write a PNG of %d x %d pixels.", {Width, Height});
  F->Width = Width;
  F->Height = Height;
  // A row plus its filter byte must fit the 32-bit counts the filters take.
  if (!CheckedMul(size_t(Width), RgbaBytesPerPixel, F->RowBytes) || F->RowBytes > 0x7FFFFFF0u)
    RaiseImagingError("A PNG row of %d pixels is too wide to write.", {Width});
  if (!Options.Palette.empty()) {
    F->Palette.emplace(Options.Palette);
    // Sprites of a few colours pack two, four or eight pixels to the byte, as other tools write
    // them: fewer bytes to compress, and smaller files.
    const size_t Colors = F->Palette->Entries().size();
    F->BitDepth = Colors <= 2 ? 1 : Colors <= 4 ? 2 : Colors <= 16 ? 4 : 8;
    F->RowBytes = (size_t(Width) * size_t(F->BitDepth) + 7) / 8;
    F->Indexes.assign(size_t(Width), 0);
  } else {
    F->Prior.assign(F->RowBytes, 0);
    const size_t BandRoom = (FilterBandSize / (F->RowBytes + 1) + 1) * (F->RowBytes + 1);
    F->BandAdaptive.reset(new uint8_t[BandRoom]);
    F->BandUnfiltered.reset(new uint8_t[BandRoom]);
  }
  F->Filtered.assign(F->RowBytes + 1, 0);
  const size_t StreamLength = size_t(Height) * F->Filtered.size();
  // Room for a full chunk, or for the whole image's rows uncompressed when that is less: a small
  // image then never maps (and unmaps) a quarter megabyte it does not use.
  F->Idat.reserve(std::min(IdatChunkSize, StreamLength));
  const TPngCompression Compression = Options.Compression;
  const bool Indexed = F->Palette.has_value();
  F->Deflater = std::make_unique<PNG::TChunkedDeflater>(
      [=] { return PNG::CreateChunkCompressor(Compression, Indexed, StreamLength); },
      PNG::ZLibHeaderLevel(Compression), Options.Threads, Options.CompressionChunkSize, StreamLength,
      [State = F.get()](const uint8_t* Data, size_t Length) { State->TakeCompressed(Data, Length); });

  Out.WriteBuffer(PNG::PNGSignature.data(), int64_t(PNG::PNGSignature.size()));
  F->HeaderPosition = Out.Position();
  F->WriteHeader(uint32_t(Height));
  if (F->Palette) {
    F->WriteChunk(PNG::PLTEChunk, F->Palette->PlteData());
    const std::vector<uint8_t> Transparency = F->Palette->TrnsData();
    if (!Transparency.empty()) F->WriteChunk(PNG::tRNSChunk, Transparency);
  }
}

TPngRowWriter::~TPngRowWriter() = default;

int32_t TPngRowWriter::RowsWritten() const { return F->RowsWritten; }

bool TPngRowWriter::IsIndexed() const { return F->Palette.has_value(); }

void TPngRowWriter::WriteRow(const uint8_t* Bgra) {
  F->CheckRoom();
  if (F->Palette) {
    if (!F->Palette->MapRow(Bgra, F->Width, F->Indexes.data())) {
      for (int32_t X = 0; X < F->Width; ++X) {
        uint32_t Color;
        std::memcpy(&Color, Bgra + size_t(X) * 4, 4);
        if (F->Palette->IndexOf(Color) < 0)
          RaiseImagingError("The colour %s of pixel %d in row %d is not in the PNG's palette.",
                            {ColorText(Color), X, F->RowsWritten});
      }
    }
    F->WriteIndexes(F->Indexes.data());
    return;
  }
  const size_t RowStart = F->BandLength;
  uint8_t* Unfiltered = F->BandUnfiltered.get() + RowStart;
  Unfiltered[0] = PNG::FilterNone;
  uint8_t* Raw = Unfiltered + 1;
  for (size_t I = 0; I < F->RowBytes; I += 4) {
    Raw[I] = Bgra[I + 2];
    Raw[I + 1] = Bgra[I + 1];
    Raw[I + 2] = Bgra[I];
    Raw[I + 3] = Bgra[I + 3];
  }
  const uint8_t* Above = RowStart > 0 ? Raw - (F->RowBytes + 1) : F->Prior.data();
  uint8_t* Adaptive = F->BandAdaptive.get() + RowStart;
  Adaptive[0] = PNG::ChooseRowFilter(RgbaBytesPerPixel, Raw, Above, Adaptive + 1, int32_t(F->RowBytes));
  F->BandLength += F->RowBytes + 1;
  ++F->RowsWritten;
  if (F->BandLength >= FilterBandSize) F->FlushBand();
}

void TPngRowWriter::WriteIndexRow(const uint8_t* Indexes) {
  F->CheckRoom();
  if (!F->Palette) RaiseImagingError("Rows of palette indexes were written to an RGBA PNG.", {});
  const int32_t Colors = int32_t(F->Palette->Entries().size());
  uint8_t Highest = 0;
  for (int32_t X = 0; X < F->Width; ++X) Highest = std::max(Highest, Indexes[X]);
  if (Highest >= Colors)
    RaiseImagingError("The palette index %d in row %d is past the PNG's %d colours.",
                      {int32_t(Highest), F->RowsWritten, Colors});
  F->WriteIndexes(Indexes);
}

void TPngRowWriter::WriteTransparentRows(int32_t Count) {
  if (Count <= 0) return;
  // A palette without transparent black goes the colour way, which names the missing colour.
  const bool AsIndexes = F->Palette && F->Palette->IndexOf(0) >= 0;
  if (F->TransparentRow.empty())
    F->TransparentRow.assign(AsIndexes ? size_t(F->Width) : size_t(F->Width) * 4,
                             AsIndexes ? uint8_t(F->Palette->IndexOf(0)) : 0);
  for (int32_t I = 0; I < Count; ++I) {
    if (!AsIndexes) {
      WriteRow(F->TransparentRow.data());
      continue;
    }
    F->CheckRoom();
    F->WriteIndexes(F->TransparentRow.data());
  }
}

void TPngRowWriter::Finish() {
  if (F->Finished) return;
  if (F->RowsWritten == 0) RaiseImagingError("No rows were written to the PNG.", {});
  F->FlushBand();
  F->Deflater->Finish();
  F->FlushIdat();
  F->WriteChunk(PNG::IENDChunk, nullptr, 0);
  if (F->RowsWritten != F->Height) {
    const int64_t End = F->Out.Position();
    F->Out.SetPosition(F->HeaderPosition);
    F->WriteHeader(uint32_t(F->RowsWritten));
    F->Out.SetPosition(End);
  }
  F->Finished = true;
}
