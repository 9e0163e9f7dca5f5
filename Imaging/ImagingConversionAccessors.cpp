// Pixel accessors of the format descriptions. The generic set serves every ordinary format
// through the family working colours; the direct sets skip that detour for the common 8-bit
// and single-precision formats. Callers resolve the description once per image and then call
// through its pointers, so the choice made here is made once per format, at start-up.
#include <utility>

#include "ImagingConversion.h"
#include "ImagingConversionRows.h"
#include "ImagingErrors.h"
#include "ImagingFormatTable.h"

using namespace PixelRows;

namespace {

TColor32Rec MakeColor32(uint32_t B, uint32_t G, uint32_t R, uint32_t A) {
  TColor32Rec C;
  C.B = uint8_t(B);
  C.G = uint8_t(G);
  C.R = uint8_t(R);
  C.A = uint8_t(A);
  return C;
}

TColorFPRec MakeColorFP(float B, float G, float R, float A) {
  TColorFPRec C;
  C.B = B;
  C.G = G;
  C.R = R;
  C.A = A;
  return C;
}

// Truncates rather than rounds, yet undoes the x257 widening exactly: 128 becomes 32896, and 32896
// * 255 / 65535 = 128. A word between steps truncates downward (65534 gives 254). The product is
// at most 65535 * 255, so it fits in 32 bits.
uint8_t NarrowWord(uint32_t W) { return uint8_t(W * 255 / 65535); }

// The nearest palette entry of an indexed pixel; no entry near enough (-1) is stored as 255.
uint32_t NearestIndex(PImageFormatInfo Info, PPalette32 Palette, const TColor32Rec& Color) {
  // A negative result from FindNearestColor becomes 255. That index is stored even when the
  // palette has fewer entries.
  const int32_t Index = FindNearestColor(Palette, Info->PaletteEntries, Color);
  return Index < 0 ? 255 : uint32_t(Index);
}

// The fallback is transparent black (alpha 0). It also applies to an index at or past
// PaletteEntries, so a stray index byte can never read beyond the palette.
TColor32Rec PaletteEntry(PImageFormatInfo Info, PPalette32 Palette, uint32_t Index) {
  // An indexed record without palette is still a valid record; read it as black, not as a crash.
  if (Palette == nullptr || Index >= uint32_t(Info->PaletteEntries)) return MakeColor32(0, 0, 0, 0);
  return Palette[Index];
}

// --- direct 8-bit: Gray8, A8Gray8 ---

TColor32Rec DirectGray8GetPixel32(const void* Bits, PImageFormatInfo Info, PPalette32) {
  // P[1] is read only for A8Gray8, which has HasAlphaChannel set. Gray8 has a single byte and
  // reports opaque 255.
  const uint8_t* P = static_cast<const uint8_t*>(Bits);
  return MakeColor32(P[0], P[0], P[0], Info->HasAlphaChannel ? P[1] : 255);
}

void DirectGray8SetPixel32(void* Bits, PImageFormatInfo Info, PPalette32, const TColor32Rec& Color) {
  uint8_t* P = static_cast<uint8_t*>(Bits);
  // The alpha byte is touched only when the format has one, so a Gray8 write never reaches past
  // its one byte.
  if (Info->HasAlphaChannel) P[1] = Color.A;
  P[0] = GrayOfBytes(Color.R, Color.G, Color.B);
}

TColorFPRec DirectGray8GetPixelFP(const void* Bits, PImageFormatInfo Info, PPalette32) {
  const uint8_t* P = static_cast<const uint8_t*>(Bits);
  const float Gray = P[0] * InvByteMax;
  return MakeColorFP(Gray, Gray, Gray, Info->HasAlphaChannel ? P[1] * InvByteMax : 1.0f);
}

void DirectGray8SetPixelFP(void* Bits, PImageFormatInfo Info, PPalette32, const TColorFPRec& Color) {
  uint8_t* P = static_cast<uint8_t*>(Bits);
  // Rounds the byte directly from the float: a gray of 0.5 gives 127.5, which becomes 128. The
  // generic path goes through a 16-bit working gray first, which is why the two may differ by one.
  if (Info->HasAlphaChannel) P[1] = uint8_t(RoundClamped(double(Color.A) * 255, 255));
  P[0] = uint8_t(RoundClamped(GrayWeights(Color.R, Color.G, Color.B) * 255, 255));
}

// --- direct 8-bit: R8G8B8, X8R8G8B8 (the fourth byte of X8R8G8B8 is never touched) ---

TColor32Rec DirectRGB8GetPixel32(const void* Bits, PImageFormatInfo, PPalette32) {
  // The bytes are stored B, G, R. Alpha is always 255, including for X8R8G8B8, whose fourth byte
  // is ignored here and left untouched by the setter.
  const uint8_t* P = static_cast<const uint8_t*>(Bits);
  return MakeColor32(P[0], P[1], P[2], 255);
}

void DirectRGB8SetPixel32(void* Bits, PImageFormatInfo, PPalette32, const TColor32Rec& Color) {
  uint8_t* P = static_cast<uint8_t*>(Bits);
  P[0] = Color.B;
  P[1] = Color.G;
  P[2] = Color.R;
}

TColorFPRec DirectRGB8GetPixelFP(const void* Bits, PImageFormatInfo, PPalette32) {
  const uint8_t* P = static_cast<const uint8_t*>(Bits);
  return MakeColorFP(P[0] * InvByteMax, P[1] * InvByteMax, P[2] * InvByteMax, 1.0f);
}

void DirectRGB8SetPixelFP(void* Bits, PImageFormatInfo, PPalette32, const TColorFPRec& Color) {
  uint8_t* P = static_cast<uint8_t*>(Bits);
  // Channels 0..2 go to bytes 0..2, the same order the getter reads into B, G, R. The fourth byte
  // keeps whatever it held.
  for (int K = 0; K < 3; ++K) P[K] = uint8_t(RoundClamped(double(Color.Channels[K]) * 255, 255));
}

// --- direct ARGB: A8R8G8B8 ---

TColor32Rec DirectARGBGetPixel32(const void* Bits, PImageFormatInfo, PPalette32) {
  TColor32Rec C;
  // All four bytes move as one 32-bit value through the record's Color member, with no scaling or
  // reordering. This is the cheapest of the accessors.
  C.Color = LoadValue<uint32_t>(static_cast<const uint8_t*>(Bits));
  return C;
}

void DirectARGBSetPixel32(void* Bits, PImageFormatInfo, PPalette32, const TColor32Rec& Color) {
  StoreValue<uint32_t>(static_cast<uint8_t*>(Bits), Color.Color);
}

TColorFPRec DirectARGBGetPixelFP(const void* Bits, PImageFormatInfo, PPalette32) {
  const uint8_t* P = static_cast<const uint8_t*>(Bits);
  // Bytes 0..3 become B, G, R, A, each scaled to 0..1.
  return MakeColorFP(P[0] * InvByteMax, P[1] * InvByteMax, P[2] * InvByteMax, P[3] * InvByteMax);
}

void DirectARGBSetPixelFP(void* Bits, PImageFormatInfo, PPalette32, const TColorFPRec& Color) {
  uint8_t* P = static_cast<uint8_t*>(Bits);
  for (int K = 0; K < 4; ++K) P[K] = uint8_t(RoundClamped(double(Color.Channels[K]) * 255, 255));
}

// --- direct float: the single-precision formats (R32F and the 12- and 16-byte ones) ---

TColorFPRec DirectFloatGetPixelFP(const void* Bits, PImageFormatInfo Info, PPalette32) {
  const uint8_t* P = static_cast<const uint8_t*>(Bits);
  // Channels the format lacks keep these defaults: a 12-byte format stays opaque, and R32F leaves
  // G and B at 0.
  TColorFPRec C = MakeColorFP(0, 0, 0, 1.0f);
  // R32F's single float is red, not gray. A stored 0.25 reads as (R 0.25, G 0, B 0, A 1).
  if (Info->BytesPerPixel == 4) {
    C.R = LoadValue<float>(P);
    return C;
  }
  // BytesPerPixel / 4 gives the channel count: 12 bytes give three channels, 16 give four. Loading
  // starts at Channels[0].
  for (int K = 0; K < Info->BytesPerPixel / 4; ++K) C.Channels[K] = LoadValue<float>(P + 4 * K);
  // The swap runs after loading, so formats that store red and blue the other way round still
  // reach callers in record order.
  if (Info->IsRBSwapped) std::swap(C.R, C.B);
  return C;
}

void DirectFloatSetPixelFP(void* Bits, PImageFormatInfo Info, PPalette32, const TColorFPRec& Color) {
  uint8_t* P = static_cast<uint8_t*>(Bits);
  // Only red is stored for R32F; G, B and A of the colour are dropped.
  if (Info->BytesPerPixel == 4) {
    StoreValue<float>(P, Color.R);
    return;
  }
  // The swap happens on a local copy so the caller's colour is not changed.
  TColorFPRec C = Color;
  if (Info->IsRBSwapped) std::swap(C.R, C.B);
  // A 12-byte format writes three floats; the alpha of the colour is dropped.
  for (int K = 0; K < Info->BytesPerPixel / 4; ++K) StoreValue<float>(P + 4 * K, C.Channels[K]);
}

bool IsSinglePrecisionFormat(TImageFormat Format) {
  switch (Format) {
  case TImageFormat::R32F:
  case TImageFormat::A32R32G32B32F:
  case TImageFormat::A32B32G32R32F:
  case TImageFormat::R32G32B32F:
  case TImageFormat::B32G32R32F:
    return true;
  default:
    return false;
  }
}

} // namespace

// A8R8G8B8 and R8G8B8 take the direct readers before the family dispatch. X8R8G8B8 does not, and
// goes through the channel family.
TColor32Rec GenericGetPixel32(const void* Bits, PImageFormatInfo Info, PPalette32 Palette) {
  const uint8_t* P = static_cast<const uint8_t*>(Bits);
  if (Info->Format == TImageFormat::A8R8G8B8) return DirectARGBGetPixel32(Bits, Info, Palette);
  if (Info->Format == TImageFormat::R8G8B8) return DirectRGB8GetPixel32(Bits, Info, Palette);
  switch (FormatFamily(*Info)) {
  case TFormatFamily::Float: {
    const TColorFPRec F = ReadFloatPixel(P, *Info);
    // Each float is scaled by 255, then rounded and clamped to 255 before narrowing to a byte.
    return MakeColor32(RoundClamped(double(F.B) * 255, 255), RoundClamped(double(F.G) * 255, 255),
                       RoundClamped(double(F.R) * 255, 255), RoundClamped(double(F.A) * 255, 255));
  }
  case TFormatFamily::Gray: {
    const TGrayValue V = ReadGrayPixel(P, *Info);
    // The gray uses only the top 16 bits of W. Any extra precision of the wide gray formats is
    // lost here.
    const uint8_t Gray = NarrowWord(V.WorkingGray());
    return MakeColor32(Gray, Gray, Gray, NarrowWord(V.Alpha));
  }
  case TFormatFamily::Indexed:
    // A missing palette or an out-of-range index reads as transparent black instead of failing.
    return PaletteEntry(Info, Palette, ReadIndexPixel(P, *Info));
  case TFormatFamily::Channel:
  default: {
    const TChannelWords W = ReadChannelPixel(P, *Info);
    return MakeColor32(NarrowWord(W.B), NarrowWord(W.G), NarrowWord(W.R), NarrowWord(W.A));
  }
  }
}

void GenericSetPixel32(void* Bits, PImageFormatInfo Info, PPalette32 Palette, const TColor32Rec& Color) {
  uint8_t* P = static_cast<uint8_t*>(Bits);
  if (Info->Format == TImageFormat::A8R8G8B8) return DirectARGBSetPixel32(Bits, Info, Palette, Color);
  if (Info->Format == TImageFormat::R8G8B8) return DirectRGB8SetPixel32(Bits, Info, Palette, Color);
  switch (FormatFamily(*Info)) {
  case TFormatFamily::Float:
    // Bytes are scaled to 0..1 without rounding; the float writer decides how the value is stored.
    WriteFloatPixel(P, *Info, MakeColorFP(Color.B * InvByteMax, Color.G * InvByteMax, Color.R * InvByteMax,
                                          Color.A * InvByteMax));
    break;
  case TFormatFamily::Gray: {
    const uint32_t Gray = GrayOfBytes(Color.R, Color.G, Color.B);
    // Widening by 257 maps 255 to 65535 and 128 to 32896, so reading the pixel back through
    // NarrowWord returns the same byte.
    WriteGrayPixel(P, *Info, TGrayValue::FromWorkingGray(uint16_t(Gray * 257), uint16_t(Color.A * 257)));
    break;
  }
  case TFormatFamily::Indexed:
    // The colour is matched against the palette, not stored. An unmatched colour writes index 255.
    WriteIndexPixel(P, *Info, NearestIndex(Info, Palette, Color));
    break;
  case TFormatFamily::Channel:
  default: {
    TChannelWords W;
    W.B = uint16_t(Color.B * 257);
    W.G = uint16_t(Color.G * 257);
    W.R = uint16_t(Color.R * 257);
    W.A = uint16_t(Color.A * 257);
    WriteChannelPixel(P, *Info, W);
    break;
  }
  }
}

// Unlike the 32-bit getter, this one has no format shortcuts: every format goes through its family
// reader.
TColorFPRec GenericGetPixelFP(const void* Bits, PImageFormatInfo Info, PPalette32 Palette) {
  const uint8_t* P = static_cast<const uint8_t*>(Bits);
  switch (FormatFamily(*Info)) {
  case TFormatFamily::Float:
    return ReadFloatPixel(P, *Info);
  case TFormatFamily::Gray: {
    const TGrayValue V = ReadGrayPixel(P, *Info);
    const float Gray = V.WorkingGray() * InvWordMax;
    return MakeColorFP(Gray, Gray, Gray, V.Alpha * InvWordMax);
  }
  case TFormatFamily::Indexed: {
    const TColor32Rec C = PaletteEntry(Info, Palette, ReadIndexPixel(P, *Info));
    return MakeColorFP(C.B * InvByteMax, C.G * InvByteMax, C.R * InvByteMax, C.A * InvByteMax);
  }
  case TFormatFamily::Channel:
  default: {
    const TChannelWords W = ReadChannelPixel(P, *Info);
    return MakeColorFP(W.B * InvWordMax, W.G * InvWordMax, W.R * InvWordMax, W.A * InvWordMax);
  }
  }
}

void GenericSetPixelFP(void* Bits, PImageFormatInfo Info, PPalette32 Palette, const TColorFPRec& Color) {
  uint8_t* P = static_cast<uint8_t*>(Bits);
  switch (FormatFamily(*Info)) {
  case TFormatFamily::Float:
    WriteFloatPixel(P, *Info, Color);
    break;
  case TFormatFamily::Gray: {
    // Here the value is rounded straight to 16 bits: 0.5 * 65535 = 32767.5 before rounding. Only
    // then does the gray writer narrow to the format's width.
    const uint32_t Alpha = RoundClamped(double(Color.A) * 65535, 65535);
    const uint32_t Gray = RoundClamped(GrayWeights(Color.R, Color.G, Color.B) * 65535, 65535);
    WriteGrayPixel(P, *Info, TGrayValue::FromWorkingGray(uint16_t(Gray), uint16_t(Alpha)));
    break;
  }
  case TFormatFamily::Indexed: {
    // The palette holds 8-bit colours, so the float colour is rounded to bytes before the
    // nearest-entry search.
    const TColor32Rec C =
        MakeColor32(RoundClamped(double(Color.B) * 255, 255), RoundClamped(double(Color.G) * 255, 255),
                    RoundClamped(double(Color.R) * 255, 255), RoundClamped(double(Color.A) * 255, 255));
    WriteIndexPixel(P, *Info, NearestIndex(Info, Palette, C));
    break;
  }
  case TFormatFamily::Channel:
  default: {
    TChannelWords W;
    W.B = uint16_t(RoundClamped(double(Color.B) * 65535, 65535));
    W.G = uint16_t(RoundClamped(double(Color.G) * 65535, 65535));
    W.R = uint16_t(RoundClamped(double(Color.R) * 65535, 65535));
    W.A = uint16_t(RoundClamped(double(Color.A) * 65535, 65535));
    WriteChannelPixel(P, *Info, W);
    break;
  }
  }
}

// Special formats get null pointers, so callers must check before calling through them. Every
// other format starts with the generic set, and the switch then replaces entries for formats with
// direct code.
void InstallPixelAccessors(TImageFormatInfo& Info) {
  if (Info.IsSpecial) {
    // Block-compressed and 1-bit pixels are reachable only by converting the whole image.
    Info.GetPixel32 = nullptr;
    Info.GetPixelFP = nullptr;
    Info.SetPixel32 = nullptr;
    Info.SetPixelFP = nullptr;
    return;
  }
  Info.GetPixel32 = GenericGetPixel32;
  Info.GetPixelFP = GenericGetPixelFP;
  Info.SetPixel32 = GenericSetPixel32;
  Info.SetPixelFP = GenericSetPixelFP;
  switch (Info.Format) {
  case TImageFormat::Gray8:
  case TImageFormat::A8Gray8:
    Info.GetPixel32 = DirectGray8GetPixel32;
    Info.GetPixelFP = DirectGray8GetPixelFP;
    Info.SetPixel32 = DirectGray8SetPixel32;
    Info.SetPixelFP = DirectGray8SetPixelFP;
    break;
  case TImageFormat::R8G8B8:
  case TImageFormat::X8R8G8B8:
    Info.GetPixel32 = DirectRGB8GetPixel32;
    Info.GetPixelFP = DirectRGB8GetPixelFP;
    Info.SetPixel32 = DirectRGB8SetPixel32;
    Info.SetPixelFP = DirectRGB8SetPixelFP;
    break;
  case TImageFormat::A8R8G8B8:
    Info.GetPixel32 = DirectARGBGetPixel32;
    Info.GetPixelFP = DirectARGBGetPixelFP;
    Info.SetPixel32 = DirectARGBSetPixel32;
    Info.SetPixelFP = DirectARGBSetPixelFP;
    break;
  default:
    // Single-precision formats replace only the float accessors; their 32-bit accessors stay
    // generic.
    if (IsSinglePrecisionFormat(Info.Format)) {
      Info.GetPixelFP = DirectFloatGetPixelFP;
      Info.SetPixelFP = DirectFloatSetPixelFP;
    }
    break;
  }
}

void ConvertPixel(const void* SrcPixel, void* DstPixel, TImageFormat SrcFormat, TImageFormat DstFormat,
                  PPalette32 SrcPalette, PPalette32 DstPalette) {
  // A format with no description yields null, which the assertion below rejects.
  const PImageFormatInfo SrcInfo = GetFormatInfo(SrcFormat);
  const PImageFormatInfo DstInfo = GetFormatInfo(DstFormat);
  ImagingAssertMsg(SrcInfo && DstInfo && !SrcInfo->IsSpecial && !DstInfo->IsSpecial,
                   "Pixels can only be converted between ordinary formats.");
  // Always uses the generic float accessors, even for formats with direct ones. The result
  // therefore follows the generic rounding and can differ by one from a direct-accessor write.
  // DstPalette is searched only when the destination is indexed.
  GenericSetPixelFP(DstPixel, DstInfo, DstPalette, GenericGetPixelFP(SrcPixel, SrcInfo, SrcPalette));
}
