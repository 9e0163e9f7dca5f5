// The sixteen run converters between the format families. Each picks its row routine once per
// call: the common 8-bit pairs have byte loops of their own, everything else moves chunks of
// pixels through the working colour of the two families. Indexed sources are translated once
// per palette entry, not once per pixel.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "ImagingColorReduction.h"
#include "ImagingConversion.h"
#include "ImagingConversionRows.h"
#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOptions.h"

using namespace PixelRows;

namespace {

const uint8_t* SrcBytes(const void* P) { return static_cast<const uint8_t*>(P); }
uint8_t* DstBytes(void* P) { return static_cast<uint8_t*>(P); }
// Multiplies in size_t, so a large pixel index times bytes per pixel cannot overflow int32_t:
// 600,000,000 pixels at 4 bytes is 2.4e9, past INT32_MAX but fine here.
size_t ByteOffset(int32_t Index, int32_t BytesPerPixel) { return size_t(Index) * size_t(BytesPerPixel); }

// Reads chunks of the source into a working buffer, maps every pixel to the destination's
// working colour and writes the chunk: one read, one map and one write call per chunk.
template <typename TIn, typename TOut, typename ReadFn, typename MapFn, typename WriteFn>
void ConvertInChunks(int32_t NumPixels, ReadFn Read, MapFn Map, WriteFn Write) {
  // Both chunk buffers sit on the stack with ChunkPixels entries each, so a wider working colour
  // or a larger ChunkPixels raises stack use per call.
  TIn In[ChunkPixels];
  TOut Out[ChunkPixels];
  // Done is the pixel offset of the current chunk; a NumPixels of zero or less runs no chunk at
  // all.
  for (int32_t Done = 0; Done < NumPixels; Done += ChunkPixels) {
    // Only the last chunk is short: with a chunk size of 4 and NumPixels 10, N would be 4, 4, then
    // 2.
    const int32_t N = std::min(ChunkPixels, NumPixels - Done);
    // Read and Write receive a pixel offset, not a byte offset, so each computes its own byte
    // position from its own format's BytesPerPixel, which may differ between source and
    // destination.
    Read(Done, In, N);
    for (int32_t I = 0; I < N; ++I) Out[I] = Map(In[I]);
    Write(Done, Out, N);
  }
}

auto ChannelReader(const void* Src, const TImageFormatInfo& Info) {
  // Info is captured by reference, so the returned callable must not outlive the caller's
  // TImageFormatInfo; each converter here uses it within the same call.
  return [Src, &Info](int32_t At, TChannelWords* Buf, int32_t N) {
    ReadChannelRow(SrcBytes(Src) + ByteOffset(At, Info.BytesPerPixel), Buf, N, Info);
  };
}
auto ChannelWriter(void* Dst, const TImageFormatInfo& Info) {
  return [Dst, &Info](int32_t At, const TChannelWords* Buf, int32_t N) {
    WriteChannelRow(Buf, DstBytes(Dst) + ByteOffset(At, Info.BytesPerPixel), N, Info);
  };
}
auto GrayReader(const void* Src, const TImageFormatInfo& Info) {
  return [Src, &Info](int32_t At, TGrayValue* Buf, int32_t N) {
    ReadGrayRow(SrcBytes(Src) + ByteOffset(At, Info.BytesPerPixel), Buf, N, Info);
  };
}
auto GrayWriter(void* Dst, const TImageFormatInfo& Info) {
  return [Dst, &Info](int32_t At, const TGrayValue* Buf, int32_t N) {
    WriteGrayRow(Buf, DstBytes(Dst) + ByteOffset(At, Info.BytesPerPixel), N, Info);
  };
}
auto FloatReader(const void* Src, const TImageFormatInfo& Info) {
  return [Src, &Info](int32_t At, TColorFPRec* Buf, int32_t N) {
    ReadFloatRow(SrcBytes(Src) + ByteOffset(At, Info.BytesPerPixel), Buf, N, Info);
  };
}
auto FloatWriter(void* Dst, const TImageFormatInfo& Info) {
  return [Dst, &Info](int32_t At, const TColorFPRec* Buf, int32_t N) {
    WriteFloatRow(Buf, DstBytes(Dst) + ByteOffset(At, Info.BytesPerPixel), N, Info);
  };
}
// Index pixels are single bytes (Index8); the chunk buffer carries them as indices.
auto IndexReader(const void* Src, const TImageFormatInfo& Info) {
  return [Src, &Info](int32_t At, uint8_t* Buf, int32_t N) {
    // Each index is read through ReadIndexPixel at its own byte offset and kept as its low 8 bits,
    // which lets MapIndices look it up in a 256-entry table.
    for (int32_t I = 0; I < N; ++I) Buf[I] = uint8_t(ReadIndexPixel(SrcBytes(Src) + ByteOffset(At + I, Info.BytesPerPixel), Info));
  };
}

// Float channels outside 0..1 are limited first; NaN is "not <= 1" and so becomes 1.
float LimitToUnit(float X) {
  // The upper test comes first because it is the one that is true for NaN; X < 0 is false for NaN,
  // so with the order swapped NaN would pass through. Infinity becomes 1, minus infinity 0.
  if (!(X <= 1.0f)) X = 1.0f;
  if (X < 0.0f) X = 0.0f;
  return X;
}

// Expects a value already scaled to the word range; the rounding and the limit of 65535 are both
// left to RoundClamped.
uint16_t RoundToWord(double X) { return uint16_t(RoundClamped(X, 65535)); }

// Indexed sources: a private copy of the palette with every index 0..255 readable, so neither a
// missing palette nor a short one can be read past.
std::array<TColor32Rec, 256> SafePalette(PPalette32 Pal, const TImageFormatInfo& Info) {
  // Value-initialised, so entries past PaletteEntries, and all entries when Pal is null, read as
  // all-zero colours.
  std::array<TColor32Rec, 256> Copy{};
  // Caps the copy at 256 entries; a zero or negative PaletteEntries copies nothing.
  const int32_t Entries = std::min(Info.PaletteEntries, 256);
  if (Pal != nullptr)
    for (int32_t I = 0; I < Entries; ++I) Copy[I] = Pal[I];
  return Copy;
}

// Runs a per-index table over the source indices: Table holds the destination working colour of
// every palette entry.
template <typename TWork, typename WriteFn>
void MapIndices(int32_t NumPixels, const void* Src, const TImageFormatInfo& SrcInfo, const std::array<TWork, 256>& Table,
                WriteFn Write) {
  // The index is a uint8_t, so Table[Index] stays within the 256 entries whatever the source
  // holds.
  ConvertInChunks<uint8_t, TWork>(NumPixels, IndexReader(Src, SrcInfo), [&](uint8_t Index) { return Table[Index]; },
                                  Write);
}

void ReduceToIndexed(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, const TImageFormatInfo& DstInfo,
                     const TImageFormatInfo& SrcInfo) {
  // The reduction is handed the destination palette, so one must be given; the colour count comes
  // from DstInfo.PaletteEntries and only the low byte of ReductionMask is passed on.
  ImagingAssert(DstPal != nullptr);
  MedianCutReduce(NumPixels, Src, Dst, &SrcInfo, &DstInfo, DstInfo.PaletteEntries, uint8_t(ReductionMask & 0xFF),
                  DstPal, AllReduceSteps);
}

} // namespace

void ChannelToChannel(int32_t NumPixels, const void* Src, void* Dst, PPalette32, PPalette32,
                      const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  const uint8_t* S = SrcBytes(Src);
  uint8_t* D = DstBytes(Dst);
  const int32_t SB = SrcInfo.BytesPerPixel, DB = DstInfo.BytesPerPixel;
  // Byte paths for 8-bit channel formats: bytes are copied in their stored order without going
  // through the working words.
  if (SB == 3 && DB == 4) {
    // The added fourth byte is 255 for a destination with alpha and 0 for one without.
    const uint8_t Alpha = DstInfo.HasAlphaChannel ? 255 : 0;
    for (int32_t I = 0; I < NumPixels; ++I, S += 3, D += 4) {
      D[0] = S[0], D[1] = S[1], D[2] = S[2], D[3] = Alpha;
    }
  } else if (SB == 4 && DB == 3) {
    // Drops the fourth byte of each source pixel.
    for (int32_t I = 0; I < NumPixels; ++I, S += 4, D += 3) D[0] = S[0], D[1] = S[1], D[2] = S[2];
  } else if (SB == 4 && DB == 4 && !SrcInfo.IsRBSwapped && !DstInfo.IsRBSwapped) {
    // A8R8G8B8 <-> X8R8G8B8. The general rule widens by x257 and narrows by x255/65535, which
    // gives the bytes back unchanged; a source without alpha reads as opaque.
    if (SrcInfo.HasAlphaChannel) {
      // With a source alpha, all four bytes, alpha included, are identical in both layouts, so one
      // block copy does it.
      std::memcpy(D, S, ByteOffset(NumPixels, 4));
    } else {
      // A missing source alpha becomes 255, as the general path gives after reading it as 65535
      // and narrowing.
      for (int32_t I = 0; I < NumPixels; ++I, S += 4, D += 4) D[0] = S[0], D[1] = S[1], D[2] = S[2], D[3] = 255;
    }
  } else {
    // Identity map: every change for this pair, depth, bit fields, alpha defaults and R/B order,
    // happens in the reader and the writer.
    ConvertInChunks<TChannelWords, TChannelWords>(
        NumPixels, ChannelReader(Src, SrcInfo), [](const TChannelWords& C) { return C; }, ChannelWriter(Dst, DstInfo));
  }
}

void ChannelToGray(int32_t NumPixels, const void* Src, void* Dst, PPalette32, PPalette32,
                   const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  const int32_t SB = SrcInfo.BytesPerPixel;
  // Only Gray8 from 3- or 4-byte channel pixels takes the byte path; alpha is dropped there.
  if ((SB == 3 || SB == 4) && DstInfo.Format == TImageFormat::Gray8) {
    const uint8_t* S = SrcBytes(Src);
    uint8_t* D = DstBytes(Dst);
    // Stored byte order is B, G, R, so bytes 2, 1, 0 are passed as R, G, B.
    for (int32_t I = 0; I < NumPixels; ++I, S += SB) D[I] = GrayOfBytes(S[2], S[1], S[0]);
    return;
  }
  ConvertInChunks<TChannelWords, TGrayValue>(
      NumPixels, ChannelReader(Src, SrcInfo),
      [](const TChannelWords& C) {
        // Gray is weighted from the widened words, rounded to a word and paired with the source
        // alpha word.
        return TGrayValue::FromWorkingGray(RoundToWord(GrayWeights(C.R, C.G, C.B)), C.A);
      },
      GrayWriter(Dst, DstInfo));
}

void ChannelToFloat(int32_t NumPixels, const void* Src, void* Dst, PPalette32, PPalette32,
                    const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  ConvertInChunks<TChannelWords, TColorFPRec>(
      NumPixels, ChannelReader(Src, SrcInfo),
      [](const TChannelWords& C) {
        TColorFPRec F;
        // Words need no limiting: each channel, alpha included, is the word scaled by InvWordMax.
        F.B = C.B * InvWordMax, F.G = C.G * InvWordMax, F.R = C.R * InvWordMax, F.A = C.A * InvWordMax;
        return F;
      },
      FloatWriter(Dst, DstInfo));
}

void ChannelToIndex(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32,
                    const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  // Channel sources reach indexed formats only through colour reduction, which is also handed the
  // destination palette.
  ReduceToIndexed(NumPixels, Src, Dst, DstPal, DstInfo, SrcInfo);
}

void GrayToChannel(int32_t NumPixels, const void* Src, void* Dst, PPalette32, PPalette32,
                   const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  const int32_t DB = DstInfo.BytesPerPixel;
  // Byte path for Gray8 into 3- or 4-byte channel formats: the gray byte goes into all three
  // colour bytes.
  if (SrcInfo.Format == TImageFormat::Gray8 && (DB == 3 || DB == 4)) {
    const uint8_t* S = SrcBytes(Src);
    uint8_t* D = DstBytes(Dst);
    // Same alpha rule as the 3-to-4-byte channel path: 255 with an alpha channel, 0 without.
    const uint8_t Alpha = DstInfo.HasAlphaChannel ? 255 : 0;
    for (int32_t I = 0; I < NumPixels; ++I, D += DB) {
      D[0] = D[1] = D[2] = S[I];
      if (DB == 4) D[3] = Alpha;
    }
    return;
  }
  ConvertInChunks<TGrayValue, TChannelWords>(
      NumPixels, GrayReader(Src, SrcInfo),
      [](const TGrayValue& V) {
        TChannelWords C;
        // Each colour word gets the working gray; the gray value's alpha word carries over
        // unchanged.
        C.B = C.G = C.R = V.WorkingGray();
        C.A = V.Alpha;
        return C;
      },
      ChannelWriter(Dst, DstInfo));
}

void GrayToGray(int32_t NumPixels, const void* Src, void* Dst, PPalette32, PPalette32,
                const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  const uint8_t* S = SrcBytes(Src);
  uint8_t* D = DstBytes(Dst);
  if (SrcInfo.Format == TImageFormat::Gray8 && DstInfo.Format == TImageFormat::Gray16) {
    // Widens by x256, not x257: 255 becomes 65280, not the 65535 the general Gray8 reader gives.
    for (int32_t I = 0; I < NumPixels; ++I) StoreValue<uint16_t>(D + 2 * size_t(I), uint16_t(S[I] * 256));
  } else if (SrcInfo.Format == TImageFormat::Gray16 && DstInfo.Format == TImageFormat::Gray8) {
    // Keeps the high byte: 65535 and 65280 both give 255, 257 gives 1.
    for (int32_t I = 0; I < NumPixels; ++I) D[I] = uint8_t(LoadValue<uint16_t>(S + 2 * size_t(I)) >> 8);
  } else {
    // Other gray pairs go through TGrayValue, with the reader and writer doing all depth and alpha
    // changes.
    ConvertInChunks<TGrayValue, TGrayValue>(
        NumPixels, GrayReader(Src, SrcInfo), [](const TGrayValue& V) { return V; }, GrayWriter(Dst, DstInfo));
  }
}

void GrayToFloat(int32_t NumPixels, const void* Src, void* Dst, PPalette32, PPalette32,
                 const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  ConvertInChunks<TGrayValue, TColorFPRec>(
      NumPixels, GrayReader(Src, SrcInfo),
      [](const TGrayValue& V) {
        TColorFPRec F;
        // Gray and alpha are scaled separately; the three colour channels share the gray.
        F.B = F.G = F.R = V.WorkingGray() * InvWordMax;
        F.A = V.Alpha * InvWordMax;
        return F;
      },
      FloatWriter(Dst, DstInfo));
}

void GrayToIndex(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32,
                 const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  const uint32_t Entries = uint32_t(DstInfo.PaletteEntries);
  // Zero entries fail has_single_bit, as do counts such as 100; the shift below needs an exact
  // power of two.
  ImagingAssertMsg(std::has_single_bit(Entries) && Entries <= 65536, "Gray ramps need 2^k palette entries.");
  // Runs before the byte path too, so the palette is filled on every route through this function.
  FillGrayPalette(DstPal, DstInfo.PaletteEntries);
  if (SrcInfo.Format == TImageFormat::Gray8 && DstInfo.Format == TImageFormat::Index8) {
    // Gray8 bytes are copied straight in as Index8 indices, one byte per pixel.
    std::memcpy(Dst, Src, size_t(NumPixels));
    return;
  }
  // IndexBits is log2 of the entry count: 16 entries have bit_width 5, so 4 bits.
  const int32_t IndexBits = std::bit_width(Entries) - 1;
  uint8_t* D = DstBytes(Dst);
  TGrayValue In[ChunkPixels];
  for (int32_t Done = 0; Done < NumPixels; Done += ChunkPixels) {
    const int32_t N = std::min(ChunkPixels, NumPixels - Done);
    ReadGrayRow(SrcBytes(Src) + ByteOffset(Done, SrcInfo.BytesPerPixel), In, N, SrcInfo);
    // Keeps the top IndexBits bits of the working gray: with 4 bits the shift is 12, so gray
    // 0xABCD becomes index 10; with one entry the shift is 16 and every index is 0.
    for (int32_t I = 0; I < N; ++I)
      WriteIndexPixel(D + ByteOffset(Done + I, DstInfo.BytesPerPixel), DstInfo,
                      uint32_t(In[I].WorkingGray()) >> (16 - IndexBits));
  }
}

void FloatToChannel(int32_t NumPixels, const void* Src, void* Dst, PPalette32, PPalette32,
                    const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  ConvertInChunks<TColorFPRec, TChannelWords>(
      NumPixels, FloatReader(Src, SrcInfo),
      [](const TColorFPRec& F) {
        TChannelWords C;
        // Each channel is limited to 0..1 before scaling, so 1.0 and 2.0 both give 65535 and -0.3
        // gives 0.
        C.B = RoundToWord(double(LimitToUnit(F.B)) * 65535);
        C.G = RoundToWord(double(LimitToUnit(F.G)) * 65535);
        C.R = RoundToWord(double(LimitToUnit(F.R)) * 65535);
        C.A = RoundToWord(double(LimitToUnit(F.A)) * 65535);
        return C;
      },
      ChannelWriter(Dst, DstInfo));
}

void FloatToGray(int32_t NumPixels, const void* Src, void* Dst, PPalette32, PPalette32,
                 const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  ConvertInChunks<TColorFPRec, TGrayValue>(
      NumPixels, FloatReader(Src, SrcInfo),
      [](const TColorFPRec& F) {
        // Channels are limited before weighting, and the weighted result still passes through
        // RoundToWord's clamp.
        const double Gray = GrayWeights(LimitToUnit(F.R), LimitToUnit(F.G), LimitToUnit(F.B));
        return TGrayValue::FromWorkingGray(RoundToWord(Gray * 65535), RoundToWord(double(LimitToUnit(F.A)) * 65535));
      },
      GrayWriter(Dst, DstInfo));
}

void FloatToFloat(int32_t NumPixels, const void* Src, void* Dst, PPalette32, PPalette32,
                  const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  // Identity map: half or single storage, channel count and R/B order are handled by FloatReader
  // and FloatWriter.
  ConvertInChunks<TColorFPRec, TColorFPRec>(
      NumPixels, FloatReader(Src, SrcInfo), [](const TColorFPRec& F) { return F; }, FloatWriter(Dst, DstInfo));
}

void FloatToIndex(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32,
                  const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  // Same reduction route as ChannelToIndex.
  ReduceToIndexed(NumPixels, Src, Dst, DstPal, DstInfo, SrcInfo);
}

void IndexToChannel(int32_t NumPixels, const void* Src, void* Dst, PPalette32, PPalette32 SrcPal,
                    const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  // Works on a 256-entry copy, so any index byte reads a defined entry even with a short or absent
  // palette.
  const std::array<TColor32Rec, 256> Pal = SafePalette(SrcPal, SrcInfo);
  const bool ToARGB = DstInfo.Format == TImageFormat::A8R8G8B8;
  if (SrcInfo.Format == TImageFormat::Index8 && (ToARGB || DstInfo.Format == TImageFormat::R8G8B8)) {
    const uint8_t* S = SrcBytes(Src);
    uint8_t* D = DstBytes(Dst);
    if (ToARGB) {
      // A8R8G8B8: each pixel is the palette entry's packed Color value, stored as one 32-bit word.
      for (int32_t I = 0; I < NumPixels; ++I) StoreValue<uint32_t>(D + 4 * size_t(I), Pal[S[I]].Color);
    } else {
      // R8G8B8: the first three bytes of the entry are copied and its fourth byte is dropped.
      for (int32_t I = 0; I < NumPixels; ++I, D += 3) std::memcpy(D, &Pal[S[I]], 3);
    }
    return;
  }
  // Palette bytes widen by x256, not x257: a 255 entry narrows back to 254 in 8-bit formats.
  std::array<TChannelWords, 256> Table;
  // One table entry per possible index, so per-pixel work is a lookup; the cost is 256 conversions
  // even for short runs.
  for (size_t I = 0; I < 256; ++I) {
    Table[I].B = uint16_t(Pal[I].B * 256);
    Table[I].G = uint16_t(Pal[I].G * 256);
    Table[I].R = uint16_t(Pal[I].R * 256);
    Table[I].A = uint16_t(Pal[I].A * 256);
  }
  MapIndices(NumPixels, Src, SrcInfo, Table, ChannelWriter(Dst, DstInfo));
}

void IndexToGray(int32_t NumPixels, const void* Src, void* Dst, PPalette32, PPalette32 SrcPal,
                 const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  const std::array<TColor32Rec, 256> Pal = SafePalette(SrcPal, SrcInfo);
  if (SrcInfo.Format == TImageFormat::Index8 && DstInfo.Format == TImageFormat::Gray8) {
    std::array<uint8_t, 256> Gray;
    // The Gray8 table is built straight from palette bytes, with no word step in between.
    for (size_t I = 0; I < 256; ++I) Gray[I] = GrayOfBytes(Pal[I].R, Pal[I].G, Pal[I].B);
    const uint8_t* S = SrcBytes(Src);
    uint8_t* D = DstBytes(Dst);
    for (int32_t I = 0; I < NumPixels; ++I) D[I] = Gray[S[I]];
    return;
  }
  std::array<TGrayValue, 256> Table;
  for (size_t I = 0; I < 256; ++I) {
    const uint32_t Gray = GrayOfBytes(Pal[I].R, Pal[I].G, Pal[I].B);
    // Gray widens exactly, 255 to 65535, but alpha by x256, so an alpha of 255 becomes 65280.
    Table[I] = TGrayValue::FromWorkingGray(uint16_t(Gray * 65535 / 255), uint16_t(Pal[I].A * 256));
  }
  MapIndices(NumPixels, Src, SrcInfo, Table, GrayWriter(Dst, DstInfo));
}

void IndexToFloat(int32_t NumPixels, const void* Src, void* Dst, PPalette32, PPalette32 SrcPal,
                  const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  const std::array<TColor32Rec, 256> Pal = SafePalette(SrcPal, SrcInfo);
  std::array<TColorFPRec, 256> Table;
  // Channel K of the palette entry becomes channel K of the float colour, in each record's own
  // Channels order, scaled by InvByteMax.
  for (size_t I = 0; I < 256; ++I)
    for (int K = 0; K < 4; ++K) Table[I].Channels[K] = Pal[I].Channels[K] * InvByteMax;
  MapIndices(NumPixels, Src, SrcInfo, Table, FloatWriter(Dst, DstInfo));
}

void IndexToIndex(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                  const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  const uint8_t* S = SrcBytes(Src);
  uint8_t* D = DstBytes(Dst);
  // Indices are copied as they stand, with no remapping; a value past the destination's palette
  // count is kept.
  for (int32_t I = 0; I < NumPixels; ++I)
    WriteIndexPixel(D + ByteOffset(I, DstInfo.BytesPerPixel), DstInfo,
                    ReadIndexPixel(S + ByteOffset(I, SrcInfo.BytesPerPixel), SrcInfo));
  // Copies only as many palette entries as both palettes hold, and nothing when either palette is
  // absent.
  const int32_t Entries = std::min(SrcInfo.PaletteEntries, DstInfo.PaletteEntries);
  if (SrcPal != nullptr && DstPal != nullptr && Entries > 0) CopyPaletteEntries(SrcPal, DstPal, 0, 0, Entries);
}

TPixelRunConverter SelectPixelRunConverter(const TImageFormatInfo& SrcInfo, const TImageFormatInfo& DstInfo) {
  // These formats have no per-pixel layout a run converter could walk.
  ImagingAssertMsg(!SrcInfo.IsSpecial && !DstInfo.IsSpecial,
                   "Block-compressed and 1-bit formats are converted as whole images.");
  // Rows: source family; columns: destination family (Indexed, Gray, Float, Channel).
  static constexpr TPixelRunConverter Table[4][4] = {
      {IndexToIndex, IndexToGray, IndexToFloat, IndexToChannel},
      {GrayToIndex, GrayToGray, GrayToFloat, GrayToChannel},
      {FloatToIndex, FloatToGray, FloatToFloat, FloatToChannel},
      {ChannelToIndex, ChannelToGray, ChannelToFloat, ChannelToChannel},
  };
  // The table is indexed by the integer value of TFormatFamily, so its rows and columns depend on
  // that enum's order staying Indexed, Gray, Float, Channel.
  return Table[int32_t(FormatFamily(SrcInfo))][int32_t(FormatFamily(DstInfo))];
}

void ConvertPixelRun(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                     const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo) {
  // Selection runs before the empty-run check, so a special format is asserted against even when
  // NumPixels is zero.
  const TPixelRunConverter Converter = SelectPixelRunConverter(SrcInfo, DstInfo);
  if (NumPixels <= 0) return;
  // Buffers are only required when there is at least one pixel to convert.
  ImagingAssert(Src != nullptr && Dst != nullptr);
  Converter(NumPixels, Src, Dst, DstPal, SrcPal, DstInfo, SrcInfo);
}
