/*
 * Turns images into in-memory PNG frames, then writes them out as PNG or APNG chunks. AddFrame
 * fills a frame's header, filtered and deflated rows, and palette, using the options
 * SetFileOptions copies from the format. SaveFile writes the signature and then the chunks. For
 * APNG, the first frame's header chunks and an acTL come once; each frame then gets an fcTL and
 * its data in IDAT or fdAT, all numbered from one counter. Otherwise each frame is written as its
 * own IHDR-to-IEND sequence, back to back.
 */
#include "PngSaver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOptions.h"
#include "ImagingUtility.h"
#include "png/ImagingNetworkGraphics.h"
#include "PngChunkedDeflate.h"
#include "PngFilters.h"
#include "PngZLib.h"

namespace ImagingNetworkGraphics {

namespace {

constexpr uint32_t FileBlockLimit = INT32_MAX; // the I/O layer counts in signed 32 bits

// Bit depth is the pixel's bits divided by its channel count. For example, 8 bytes of RGBA give 64
// / 4 = 16, and 2 bytes of gray with alpha give 16 / 2 = 8. Binary images become 1-bit gray.
TIHDR HeaderForFormat(const TImageData& Image, const TImageFormatInfo& Info) {
  TIHDR H;
  H.Width = uint32_t(Image.Width);
  H.Height = uint32_t(Image.Height);
  if (Image.Format == TImageFormat::Binary) {
    H.ColorType = ColorTypeGray;
    H.BitDepth = 1;
  } else if (Info.IsIndexed) {
    H.ColorType = ColorTypePalette;
    H.BitDepth = 8;
  } else if (Info.HasGrayChannel) {
    H.ColorType = Info.HasAlphaChannel ? ColorTypeGrayAlpha : ColorTypeGray;
    H.BitDepth = uint8_t(Info.BytesPerPixel * 8 / (Info.HasAlphaChannel ? 2 : 1));
  } else {
    H.ColorType = Info.HasAlphaChannel ? ColorTypeRGBA : ColorTypeRGB;
    H.BitDepth = uint8_t(Info.BytesPerPixel * 8 / (Info.HasAlphaChannel ? 4 : 3));
  }
  return H;
}

// PLTE always holds all 256 entries; tRNS only when some entry is not opaque.
void StorePalette(const TImageData& Image, TFrameInfo& Frame) {
  // Reads 256 entries from Image.Palette, with R, G, B going to PLTE and A to tRNS.
  Frame.Palette.resize(256 * 3);
  Frame.Transparency.assign(256, 0);
  bool AnyTransparent = false;
  for (int32_t I = 0; I < 256; ++I) {
    const TColor32Rec& Entry = Image.Palette[I];
    Frame.Palette[3 * I] = Entry.R;
    Frame.Palette[3 * I + 1] = Entry.G;
    Frame.Palette[3 * I + 2] = Entry.B;
    Frame.Transparency[I] = Entry.A;
    AnyTransparent = AnyTransparent || Entry.A < 255;
  }
  // With every entry at alpha 255, tRNS is left empty, so WriteHeaderChunks writes no tRNS chunk.
  if (!AnyTransparent)
    Frame.Transparency.clear();
}

// Values 0 to 4 are used as the PNG filter type itself. Value 5 gives Paeth for RGB and RGBA and
// None for other colour types. Anything else, including 6 (which the caller handles as adaptive),
// gives None.
uint8_t FixedFilterType(int32_t PreFilter, const TIHDR& H) {
  if (PreFilter >= 0 && PreFilter <= 4)
    return uint8_t(PreFilter);
  if (PreFilter == 5)
    return (H.ColorType == ColorTypeRGB || H.ColorType == ColorTypeRGBA) ? FilterPaeth : FilterNone;
  return FilterNone;
}

// PNG stores red first and 16-bit samples big-endian; both exchanges stay inside one pixel, so
// doing them after filtering gives the same bytes as doing them before.
void ToFileSampleOrder(uint8_t* Row, int64_t Count, int32_t PixelBytes, bool SwapRedBlue, bool Is16Bit) {
  // For a 16-bit RGB pixel of 6 bytes, Sample is 2, so bytes 0 and 1 trade places with bytes 4 and
  // 5. Only whole pixels are touched.
  if (SwapRedBlue) {
    const int32_t Sample = Is16Bit ? 2 : 1;
    for (int64_t I = 0; I + PixelBytes <= Count; I += PixelBytes)
      for (int32_t K = 0; K < Sample; ++K)
        std::swap(Row[I + K], Row[I + 2 * Sample + K]);
  }
  if (Is16Bit)
    for (int64_t I = 0; I + 1 < Count; I += 2)
      std::swap(Row[I], Row[I + 1]);
}

} // namespace

TMetadata& TNGFileSaver::Metadata() const { return *FileFormat->Metadata(); }

void TNGFileSaver::SetFileOptions() {
  PreFilter = FileFormat->PreFilter();
  CompressLevel = FileFormat->CompressLevel();
  LossyAlpha = FileFormat->LossyAlpha();
  Quality = FileFormat->Quality();
  Progressive = FileFormat->Progressive();
  ZLibStrategy = FileFormat->ZLibStrategy();
}

// A JPEG frame gets a frame record but no PNG header or data here.
void TNGFileSaver::AddFrame(const TImageData& Image, bool IsJpegFrame) {
  TFrameInfo& Frame = AddFrameInfo();
  if (IsJpegFrame)
    return;
  const TImageFormatInfo* Info = GetFormatInfo(Image.Format);
  ImagingAssert(Info != nullptr);
  Frame.IHDR = HeaderForFormat(Image, *Info);
  Frame.FrameWidth = Image.Width;
  Frame.FrameHeight = Image.Height;
  // Without a FrameDelay value, each frame lasts 1/3 of a second. With a value of 150, for
  // example, it lasts 150/1000 of a second.
  if (FileType == ngAPNG) {
    TfcTL& Control = Frame.fcTL;
    Control.Width = Frame.IHDR.Width;
    Control.Height = Frame.IHDR.Height;
    Control.DelayNumer = 1;
    Control.DelayDenom = 3;
    const TMetadataValue Delay = Metadata().GetSaveMetaByIdMulti("FrameDelay", Frame.Index);
    if (!IsNullValue(Delay)) {
      // Milliseconds over 1000; the numerator field holds only 16 bits.
      Control.DelayNumer = uint16_t(MetaValueAsInt(Delay));
      Control.DelayDenom = 1000;
    }
  }
  StoreImageToPNGFrame(Frame.IHDR, Image.Bits, *Info, Frame.IDATMemory);
  if (Info->IsIndexed)
    StorePalette(Image, Frame);
}

void TNGFileSaver::StoreImageToPNGFrame(const TIHDR& IHDR, const void* Bits, const TImageFormatInfo& FmtInfo,
                                        std::vector<uint8_t>& IDATStream) {
  // Adaptive choice is used only for samples of 8 bits or more and for non-palette types. Distance
  // is at least 1, so filters on 1-bit rows look back one byte.
  const bool Adaptive = PreFilter == 6 && IHDR.BitDepth >= 8 && IHDR.ColorType != ColorTypePalette;
  const uint8_t FilterType = FixedFilterType(PreFilter, IHDR);
  const int32_t Distance = std::max(1, FmtInfo.BytesPerPixel);
  const int32_t Width = int32_t(IHDR.Width), Height = int32_t(IHDR.Height);
  const int64_t RowSize = FmtInfo.GetPixelsSize(FmtInfo.Format, Width, 1);
  const bool IsColor = IHDR.ColorType == ColorTypeRGB || IHDR.ColorType == ColorTypeRGBA;
  const bool SwapRedBlue = IsColor && !FmtInfo.IsRBSwapped;
  const bool Is16Bit = IHDR.BitDepth == 16;

  // Each row is filtered into one buffer and handed on; zlib compresses the rows in chunks of a
  // few megabytes, on a worker per core when there are several (each chunk primed with the
  // window before it, so the file is within a fraction of a per cent of one zlib call's).
  std::vector<uint8_t> Filtered(size_t(RowSize) + 1);
  std::vector<uint8_t> ZeroRow(size_t(RowSize), 0);
  const int32_t Level = CompressLevel, Strategy = ZLibStrategy;
  TChunkedDeflater Deflater([=] { return CreateZLibChunkCompressor(Level, Strategy); },
                            ZLibHeaderLevel(Level, Strategy), 0, TPngRowWriterOptions().CompressionChunkSize,
                            size_t(Height) * Filtered.size(),
                            [&IDATStream](const uint8_t* Data, size_t Length) {
                              IDATStream.insert(IDATStream.end(), Data, Data + Length);
                            });
  const uint8_t* Raw = static_cast<const uint8_t*>(Bits);
  // The first row is filtered against an all-zero row. After that, Prior points at the previous
  // source row, because filters compare the bytes before filtering.
  const uint8_t* Prior = ZeroRow.data();
  for (int32_t Y = 0; Y < Height; ++Y) {
    const uint8_t* Row = Raw + Y * RowSize;
    uint8_t* Out = Filtered.data();
    uint8_t Type = FilterType;
    if (Adaptive)
      Type = ChooseRowFilter(Distance, Row, Prior, Out + 1, int32_t(RowSize));
    else
      FilterRow(Type, Distance, Row, Prior, Out + 1, int32_t(RowSize));
    // Samples are reordered only after filtering, so Row itself stays as it is for use as Prior on
    // the next row.
    ToFileSampleOrder(Out + 1, RowSize, Distance, SwapRedBlue, Is16Bit);
    Out[0] = Type;
    // The filter byte and the row go to the deflater. Its callback appends compressed bytes to
    // IDATStream, and Finish pushes out what remains.
    Deflater.Write(Out, Filtered.size());
    Prior = Row;
  }
  Deflater.Finish();
}

void TNGFileSaver::WriteChunk(TChunkCode Code, const uint8_t* Prefix, uint32_t PrefixLength,
                              const uint8_t* Data, uint32_t Length) {
  // FIO.Write takes a signed 32-bit count, so the prefix and the data together must fit under that
  // limit.
  if (uint64_t(PrefixLength) + Length > FileBlockLimit)
    RaiseImagingError("The %s chunk is too large to write.", {ChunkCodeName(Code)});
  // The prefix and the data are written back to back, so together they form one chunk body between
  // Head and Tail.
  const TChunkFrame Frame = FrameChunk(Code, Prefix, PrefixLength, Data, Length);
  FIO.Write(FHandle, Frame.Head, sizeof(Frame.Head));
  if (PrefixLength > 0)
    FIO.Write(FHandle, Prefix, int32_t(PrefixLength));
  if (Length > 0)
    FIO.Write(FHandle, Data, int32_t(Length));
  FIO.Write(FHandle, Frame.Tail, sizeof(Frame.Tail));
}

void TNGFileSaver::WriteHeaderChunks(const TFrameInfo& Frame) {
  WriteChunk(IHDRChunk, EncodeIHDR(Frame.IHDR));
  if (!Frame.Palette.empty())
    WriteChunk(PLTEChunk, Frame.Palette);
  if (!Frame.Transparency.empty())
    WriteChunk(tRNSChunk, Frame.Transparency);
  float XSize = 0, YSize = 0;
  // The size is asked for in dots per metre, which matches pHYs unit specifier 1.
  if (Metadata().GetPhysicalPixelSize(ruDpm, XSize, YSize, true, 0)) {
    // Sizes of zero or below, or absurdly small ones, have no density a pHYs can hold.
    const double X = std::nearbyint(double(XSize)), Y = std::nearbyint(double(YSize));
    if (X >= 0 && Y >= 0 && X <= double(UINT32_MAX) && Y <= double(UINT32_MAX)) {
      TpHYs Physical;
      Physical.PixelsPerUnitX = uint32_t(X);
      Physical.PixelsPerUnitY = uint32_t(Y);
      Physical.UnitSpecifier = 1;
      WriteChunk(pHYsChunk, EncodepHYs(Physical));
    }
  }
}

void TNGFileSaver::WriteFrameControl(TFrameInfo& Frame) {
  // One counter numbers both fcTL and fdAT chunks and is reset in SaveFile. The sequence runs:
  // frame 0's fcTL is 0, frame 1's fcTL is 1, frame 1's fdAT is 2, and so on.
  Frame.fcTL.SeqNumber = NextSequenceNumber++;
  WriteChunk(fcTLChunk, EncodefcTL(Frame.fcTL));
}

void TNGFileSaver::WriteFrameDataChunk(const TFrameInfo& Frame) {
  // The fdAT body begins with the big-endian sequence number. Passing it as a prefix avoids
  // copying the frame's data.
  const uint32_t Sequence = NextSequenceNumber++;
  const uint8_t SequenceBytes[4] = {uint8_t(Sequence >> 24), uint8_t(Sequence >> 16), uint8_t(Sequence >> 8),
                                    uint8_t(Sequence)};
  WriteChunk(fdATChunk, SequenceBytes, 4, Frame.IDATMemory.data(), uint32_t(Frame.IDATMemory.size()));
}

void TNGFileSaver::SaveFile(TIOHandle Handle) {
  FIO = CurrentIO();
  FHandle = Handle;
  NextSequenceNumber = 0;
  FIO.Write(Handle, PNGSignature.data(), int32_t(PNGSignature.size()));
  // Only the first frame's IHDR, PLTE, tRNS and pHYs are written, followed by acTL before any
  // frame. NumPlay is 0, which APNG reads as endless looping, when there is no AnimationLoops
  // value.
  if (FileType == ngAPNG && !Frames.empty()) {
    WriteHeaderChunks(*Frames.front());
    acTL.NumFrames = uint32_t(Frames.size());
    const TMetadataValue Loops = Metadata().GetSaveMetaById("AnimationLoops");
    acTL.NumPlay = IsNullValue(Loops) ? 0 : uint32_t(MetaValueAsInt(Loops));
    WriteChunk(acTLChunk, EncodeacTL(acTL));
  }
  for (size_t I = 0; I < Frames.size(); ++I) {
    TFrameInfo& Frame = *Frames[I];
    if (FileType == ngAPNG) {
      WriteFrameControl(Frame);
      // The first frame's data goes in IDAT, as plain PNG readers expect, and every later frame
      // uses fdAT.
      if (I == 0)
        WriteChunk(IDATChunk, Frame.IDATMemory);
      else
        WriteFrameDataChunk(Frame);
      // IEND follows only the last frame.
      if (I + 1 == Frames.size())
        WriteChunk(IENDChunk, nullptr, 0, nullptr, 0);
    } else {
      // Each frame becomes a complete PNG sequence, ending with IEND, written directly after the
      // previous one.
      WriteHeaderChunks(Frame);
      WriteChunk(IDATChunk, Frame.IDATMemory);
      WriteChunk(IENDChunk, nullptr, 0, nullptr, 0);
    }
  }
}

} // namespace ImagingNetworkGraphics
