// Family readers and writers: how each ordinary format maps to the working colour of its family.
// The rules differ on purpose between sources: bit-field fields widen their 8-bit value by x256,
// 8-bit channels by x257 (exact 65535/255), and 8-bit writers narrow by x255/65535 truncating, so
// a full bit-field channel arrives as 254 in an 8-bit format.
#include <algorithm>
#include <utility>

#include "ImagingConversion.h"
#include "ImagingConversionRows.h"
#include "ImagingErrors.h"

namespace PixelRows {

namespace {

// Bit-field formats: one byte or one little-endian word per pixel.
uint32_t LoadPacked(const uint8_t* P, int32_t BytesPerPixel) {
  return BytesPerPixel == 1 ? P[0] : LoadValue<uint16_t>(P);
}

uint16_t ReadField(uint32_t V, uint32_t Mask, uint8_t Shift, uint8_t RecDiv) {
  // Isolates the field, shifts it down and scales it to 0..255 by x255 / RecDiv with truncation: a
  // field holding 16 with RecDiv 31 gives 4080 / 31 = 131.
  const uint32_t C8 = ((V & Mask) >> Shift) * 255 / RecDiv;
  // x256 rather than x257, so 131 becomes 33536 and 255 becomes 65280.
  return uint16_t(C8 * 256);
}

// The top BitCount bits of the channel's high byte, placed at Shift; a zero-width field adds
// nothing because (x << 0) >> 8 is 0 for any byte x.
uint32_t WriteField(uint16_t Channel, uint8_t BitCount, uint8_t Shift) {
  // Worked case: word 65280, 5 bits at shift 11: 65280 >> 8 = 255, << 5 = 8160, >> 8 = 31, << 11 =
  // 0xF800.
  return (((uint32_t(Channel) >> 8) << BitCount) >> 8) << Shift;
}

void ReadBitFieldRow(const uint8_t* Src, TChannelWords* Dst, int32_t Count, const TImageFormatInfo& Info) {
  // Bit-field formats carry their masks, shifts and bit counts in PixelFormat; without it there is
  // nothing to unpack.
  ImagingAssert(Info.PixelFormat != nullptr);
  const TPixelFormatInfo& PF = *Info.PixelFormat;
  const int32_t Bpp = Info.BytesPerPixel;
  for (int32_t I = 0; I < Count; ++I, Src += Bpp) {
    // All four fields come from the same packed value; a channel whose mask is 0 reads as 0.
    const uint32_t V = LoadPacked(Src, Bpp);
    Dst[I].A = ReadField(V, PF.ABitMask, PF.AShift, PF.ARecDiv);
    Dst[I].R = ReadField(V, PF.RBitMask, PF.RShift, PF.RRecDiv);
    Dst[I].G = ReadField(V, PF.GBitMask, PF.GShift, PF.GRecDiv);
    Dst[I].B = ReadField(V, PF.BBitMask, PF.BShift, PF.BRecDiv);
  }
}

void WriteBitFieldRow(const TChannelWords* Src, uint8_t* Dst, int32_t Count, const TImageFormatInfo& Info) {
  ImagingAssert(Info.PixelFormat != nullptr);
  const TPixelFormatInfo& PF = *Info.PixelFormat;
  const int32_t Bpp = Info.BytesPerPixel;
  for (int32_t I = 0; I < Count; ++I, Dst += Bpp) {
    // Fields are ORed, so each channel must keep to its own bits; anything above 16 bits is cut
    // off by the store.
    const uint32_t V = WriteField(Src[I].A, PF.ABitCount, PF.AShift) | WriteField(Src[I].R, PF.RBitCount, PF.RShift) |
                       WriteField(Src[I].G, PF.GBitCount, PF.GShift) | WriteField(Src[I].B, PF.BBitCount, PF.BShift);
    // One-byte formats keep the low byte of the packed value.
    if (Bpp == 1)
      Dst[0] = uint8_t(V);
    else
      StoreValue<uint16_t>(Dst, uint16_t(V));
  }
}

// Truncates: 65535 gives 255, 65280 gives 254, 32768 gives 127, and any k x 257 gives k back
// exactly.
uint8_t NarrowWord(uint16_t W) { return uint8_t(uint32_t(W) * 255 / 65535); }

} // namespace

void ReadChannelRow(const uint8_t* Src, TChannelWords* Dst, int32_t Count, const TImageFormatInfo& Info) {
  // The byte count picks the layout: 1 or 2 bytes are bit fields, 3 or 4 are 8-bit B, G, R and
  // optional A, 6 or 8 are 16-bit words in the same order.
  switch (Info.BytesPerPixel) {
  case 1:
  case 2:
    ReadBitFieldRow(Src, Dst, Count, Info);
    break;
  case 3:
  case 4: {
    const int32_t Bpp = Info.BytesPerPixel;
    for (int32_t I = 0; I < Count; ++I, Src += Bpp) {
      Dst[I].B = uint16_t(Src[0] * 257);
      Dst[I].G = uint16_t(Src[1] * 257);
      Dst[I].R = uint16_t(Src[2] * 257);
      Dst[I].A = Bpp == 4 ? uint16_t(Src[3] * 257) : 0;
    }
    break;
  }
  case 6:
  case 8: {
    const int32_t Bpp = Info.BytesPerPixel;
    for (int32_t I = 0; I < Count; ++I, Src += Bpp) {
      // 16-bit channels are taken as they stand, little-endian words with no scaling.
      Dst[I].B = LoadValue<uint16_t>(Src);
      Dst[I].G = LoadValue<uint16_t>(Src + 2);
      Dst[I].R = LoadValue<uint16_t>(Src + 4);
      Dst[I].A = Bpp == 8 ? LoadValue<uint16_t>(Src + 6) : 0;
    }
    break;
  }
  default:
    ImagingAssertMsg(false, "Not a channel format.");
  }
  // Runs after every layout, so a format without alpha reads as opaque 65535 even when it stores a
  // fourth byte.
  if (!Info.HasAlphaChannel)
    for (int32_t I = 0; I < Count; ++I) Dst[I].A = 65535;
  // The swap comes last, so callers always see working R and B whatever the stored order.
  if (Info.IsRBSwapped)
    for (int32_t I = 0; I < Count; ++I) std::swap(Dst[I].R, Dst[I].B);
}

namespace {

// Writes words in stored B, G, R, A order with no swapping; WriteChannelRow handles swapped
// formats.
void WriteChannelRowAsStored(const TChannelWords* Src, uint8_t* Dst, int32_t Count, const TImageFormatInfo& Info) {
  const int32_t Bpp = Info.BytesPerPixel;
  switch (Bpp) {
  case 1:
  case 2:
    WriteBitFieldRow(Src, Dst, Count, Info);
    break;
  case 3:
  case 4:
    // X8R8G8B8 has no alpha yet its fourth byte receives A, as every 4-byte channel format does.
    for (int32_t I = 0; I < Count; ++I, Dst += Bpp) {
      Dst[0] = NarrowWord(Src[I].B);
      Dst[1] = NarrowWord(Src[I].G);
      Dst[2] = NarrowWord(Src[I].R);
      if (Bpp == 4) Dst[3] = NarrowWord(Src[I].A);
    }
    break;
  // 16-bit formats store the words unchanged; the 6-byte form has no alpha slot and drops A.
  case 6:
  case 8:
    for (int32_t I = 0; I < Count; ++I, Dst += Bpp) {
      StoreValue<uint16_t>(Dst, Src[I].B);
      StoreValue<uint16_t>(Dst + 2, Src[I].G);
      StoreValue<uint16_t>(Dst + 4, Src[I].R);
      if (Bpp == 8) StoreValue<uint16_t>(Dst + 6, Src[I].A);
    }
    break;
  default:
    ImagingAssertMsg(false, "Not a channel format.");
  }
}

// Per-pixel gray layouts, chosen once per row by the switches below.
template <typename Fn> void ForEachPixel(int32_t Count, int32_t Bpp, Fn Body) {
  // Hands the body both the pixel index and its byte offset, computed in size_t.
  for (int32_t I = 0; I < Count; ++I) Body(I, size_t(I) * size_t(Bpp));
}

} // namespace

void WriteChannelRow(const TChannelWords* Src, uint8_t* Dst, int32_t Count, const TImageFormatInfo& Info) {
  // Unswapped formats write directly from the caller's buffer.
  if (!Info.IsRBSwapped) return WriteChannelRowAsStored(Src, Dst, Count, Info);
  // Swapped formats go through a local copy so the caller's colours stay untouched.
  TChannelWords Swapped[ChunkPixels];
  // Works a chunk at a time so the local buffer stays at ChunkPixels entries whatever Count is.
  for (int32_t Done = 0; Done < Count; Done += ChunkPixels) {
    const int32_t N = std::min(ChunkPixels, Count - Done);
    for (int32_t I = 0; I < N; ++I) {
      Swapped[I] = Src[Done + I];
      std::swap(Swapped[I].R, Swapped[I].B);
    }
    WriteChannelRowAsStored(Swapped, Dst + size_t(Done) * size_t(Info.BytesPerPixel), N, Info);
  }
}

void ReadGrayRow(const uint8_t* Src, TGrayValue* Dst, int32_t Count, const TImageFormatInfo& Info) {
  const int32_t Bpp = Info.BytesPerPixel;
  switch (Info.Format) {
  case TImageFormat::Gray8:
    ForEachPixel(Count, Bpp, [&](int32_t I, size_t At) {
      // Gray8 widens by x257, so 255 becomes 65535, and having no alpha it reads as opaque.
      Dst[I] = TGrayValue::FromWorkingGray(uint16_t(Src[At] * 257), 65535);
    });
    break;
  case TImageFormat::A8Gray8:
    ForEachPixel(Count, Bpp, [&](int32_t I, size_t At) {
      // Gray byte first, alpha byte second.
      Dst[I] = TGrayValue::FromWorkingGray(uint16_t(Src[At] * 257), uint16_t(Src[At + 1] * 257));
    });
    break;
  case TImageFormat::Gray16:
    ForEachPixel(Count, Bpp, [&](int32_t I, size_t At) {
      Dst[I] = TGrayValue::FromWorkingGray(LoadValue<uint16_t>(Src + At), 65535);
    });
    break;
  case TImageFormat::A16Gray16:
    ForEachPixel(Count, Bpp, [&](int32_t I, size_t At) {
      Dst[I] = TGrayValue::FromWorkingGray(LoadValue<uint16_t>(Src + At), LoadValue<uint16_t>(Src + At + 2));
    });
    break;
  case TImageFormat::Gray32:
    ForEachPixel(Count, Bpp, [&](int32_t I, size_t At) {
      // Gray32 goes into the high 32 bits of W with the low half 0; WriteGrayRow's Gray32 case
      // stores W >> 32, so a Gray32 value comes back unchanged.
      Dst[I] = TGrayValue{uint64_t(LoadValue<uint32_t>(Src + At)) << 32, 65535};
    });
    break;
  case TImageFormat::Gray64:
    // Gray64 fills all 64 bits of W.
    ForEachPixel(Count, Bpp, [&](int32_t I, size_t At) { Dst[I] = TGrayValue{LoadValue<uint64_t>(Src + At), 65535}; });
    break;
  default:
    ImagingAssertMsg(false, "Not a gray format.");
  }
}

void WriteGrayRow(const TGrayValue* Src, uint8_t* Dst, int32_t Count, const TImageFormatInfo& Info) {
  const int32_t Bpp = Info.BytesPerPixel;
  switch (Info.Format) {
  case TImageFormat::Gray8:
    ForEachPixel(Count, Bpp, [&](int32_t I, size_t At) { Dst[At] = NarrowWord(Src[I].WorkingGray()); });
    break;
  case TImageFormat::A8Gray8:
    ForEachPixel(Count, Bpp, [&](int32_t I, size_t At) {
      Dst[At] = NarrowWord(Src[I].WorkingGray());
      Dst[At + 1] = NarrowWord(Src[I].Alpha);
    });
    break;
  case TImageFormat::Gray16:
    ForEachPixel(Count, Bpp, [&](int32_t I, size_t At) { StoreValue<uint16_t>(Dst + At, Src[I].WorkingGray()); });
    break;
  case TImageFormat::A16Gray16:
    ForEachPixel(Count, Bpp, [&](int32_t I, size_t At) {
      StoreValue<uint16_t>(Dst + At, Src[I].WorkingGray());
      StoreValue<uint16_t>(Dst + At + 2, Src[I].Alpha);
    });
    break;
  case TImageFormat::Gray32:
    // Only the high half of W is stored.
    ForEachPixel(Count, Bpp, [&](int32_t I, size_t At) { StoreValue<uint32_t>(Dst + At, uint32_t(Src[I].W >> 32)); });
    break;
  case TImageFormat::Gray64:
    ForEachPixel(Count, Bpp, [&](int32_t I, size_t At) { StoreValue<uint64_t>(Dst + At, Src[I].W); });
    break;
  default:
    ImagingAssertMsg(false, "Not a gray format.");
  }
}

void ReadFloatRow(const uint8_t* Src, TColorFPRec* Dst, int32_t Count, const TImageFormatInfo& Info) {
  const int32_t Bpp = Info.BytesPerPixel;
  // 2 and 4 bytes are one channel, 8 is four halves, 12 and 16 are three or four singles.
  ImagingAssertMsg(Bpp == 2 || Bpp == 4 || Bpp == 8 || Bpp == 12 || Bpp == 16, "Not a floating-point format.");
  for (int32_t I = 0; I < Count; ++I, Src += Bpp) {
    // Zero-initialised, so channels a layout does not store read as 0.0 until the alpha rule
    // below.
    TColorFPRec C{};
    switch (Bpp) {
    case 2:
      C.R = HalfToSingle(LoadValue<uint16_t>(Src));
      break;
    case 4:
      C.R = LoadValue<float>(Src);
      break;
    case 8:
      for (int K = 0; K < 4; ++K) C.Channels[K] = HalfToSingle(LoadValue<uint16_t>(Src + 2 * K));
      break;
    default: // 12 or 16 bytes of singles
      for (int K = 0; K < Bpp / 4; ++K) C.Channels[K] = LoadValue<float>(Src + 4 * K);
      break;
    }
    // A format without alpha reads as opaque 1.0, whatever its layout left there.
    if (!Info.HasAlphaChannel) C.A = 1.0f;
    // Swapped after loading, so the returned colour is in working R/B order.
    if (Info.IsRBSwapped) std::swap(C.R, C.B);
    Dst[I] = C;
  }
}

void WriteFloatRow(const TColorFPRec* Src, uint8_t* Dst, int32_t Count, const TImageFormatInfo& Info) {
  const int32_t Bpp = Info.BytesPerPixel;
  ImagingAssertMsg(Bpp == 2 || Bpp == 4 || Bpp == 8 || Bpp == 12 || Bpp == 16, "Not a floating-point format.");
  for (int32_t I = 0; I < Count; ++I, Dst += Bpp) {
    // Copied before swapping so the caller's array is left unchanged.
    TColorFPRec C = Src[I];
    if (Info.IsRBSwapped) std::swap(C.R, C.B);
    switch (Bpp) {
    case 2:
      // One-channel formats write R only; G, B and A are dropped.
      StoreValue<uint16_t>(Dst, SingleToHalf(C.R));
      break;
    case 4:
      StoreValue<float>(Dst, C.R);
      break;
    case 8:
      for (int K = 0; K < 4; ++K) StoreValue<uint16_t>(Dst + 2 * K, SingleToHalf(C.Channels[K]));
      break;
    default:
      // 12-byte formats write the first three Channels entries and drop the fourth.
      for (int K = 0; K < Bpp / 4; ++K) StoreValue<float>(Dst + 4 * K, C.Channels[K]);
      break;
    }
  }
}

} // namespace PixelRows

using namespace PixelRows;

TFormatFamily FormatFamily(const TImageFormatInfo& Info) {
  // The tests run in this order, so a format flagged both indexed and gray counts as indexed, one
  // flagged gray and floating point counts as gray, and anything else is Channel.
  if (Info.IsIndexed) return TFormatFamily::Indexed;
  if (Info.HasGrayChannel) return TFormatFamily::Gray;
  if (Info.IsFloatingPoint) return TFormatFamily::Float;
  return TFormatFamily::Channel;
}

TChannelWords ReadChannelPixel(const void* Bits, const TImageFormatInfo& Info) {
  TChannelWords C;
  // Single-pixel access reuses the row routines with a count of one, so every row rule applies per
  // pixel.
  ReadChannelRow(static_cast<const uint8_t*>(Bits), &C, 1, Info);
  return C;
}

void WriteChannelPixel(void* Bits, const TImageFormatInfo& Info, const TChannelWords& Color) {
  WriteChannelRow(&Color, static_cast<uint8_t*>(Bits), 1, Info);
}

TGrayValue ReadGrayPixel(const void* Bits, const TImageFormatInfo& Info) {
  TGrayValue V;
  ReadGrayRow(static_cast<const uint8_t*>(Bits), &V, 1, Info);
  return V;
}

void WriteGrayPixel(void* Bits, const TImageFormatInfo& Info, const TGrayValue& Value) {
  WriteGrayRow(&Value, static_cast<uint8_t*>(Bits), 1, Info);
}

TColorFPRec ReadFloatPixel(const void* Bits, const TImageFormatInfo& Info) {
  TColorFPRec C;
  ReadFloatRow(static_cast<const uint8_t*>(Bits), &C, 1, Info);
  return C;
}

void WriteFloatPixel(void* Bits, const TImageFormatInfo& Info, const TColorFPRec& Color) {
  WriteFloatRow(&Color, static_cast<uint8_t*>(Bits), 1, Info);
}

// Reads one byte whatever the format; Info is not used.
uint32_t ReadIndexPixel(const void* Bits, const TImageFormatInfo&) { return *static_cast<const uint8_t*>(Bits); }

// Stores the low 8 bits only: an index of 300 is stored as 44.
void WriteIndexPixel(void* Bits, const TImageFormatInfo&, uint32_t Index) {
  *static_cast<uint8_t*>(Bits) = uint8_t(Index);
}
