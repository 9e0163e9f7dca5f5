/*
 * Implements the core's shared helpers: clipping for fill, copy and stretch rectangles,
 * aspect-preserving fits, repeated-value fills, heap blocks advised for huge pages,
 * overflow-checked multiplication, a running CRC-32 on zlib, byte swapping, wildcard matching and
 * extension extraction. Copy and stretch clipping hand each axis to ImagingClipRules, and stretch
 * clipping passes it half-to-even rounding. No routine keeps state between calls.
 */
#include "ImagingUtility.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "ImagingClipRules.h"
#include "ImagingErrors.h"
#include "ImagingHugePages.h"

namespace {

// Cuts one axis of a span to [Min, Max). Example: Pos -3, Size 10, Min 0, Max 5 gives Size 7 and
// Pos 0, then 0 + 7 > 5 cuts Size to 5. A span wholly left of Min ends with Size <= 0, and one
// past Max ends with 0.
void ClipFillRange(int32_t& Pos, int32_t& Size, int32_t Min, int32_t Max) {
  if (Pos < Min) {
    Size = Size + Pos - Min;
    Pos = Min;
  }
  if (Pos + Size > Max) Size = Max - Pos > 0 ? Max - Pos : 0;
}

// Under the default rounding mode, nearbyint rounds ties to even: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(float Value) { return int32_t(std::nearbyint(Value)); }

// Matches Mask from M against Subject from S. A star tries every later start in Subject, including
// the empty rest (From == size). Example: "a*c" against "abbc" tries "bbc", "bc" and then "c",
// which matches.
bool MatchFrom(const std::string& Subject, size_t S, const std::string& Mask, size_t M,
               bool CaseSensitive) {
  while (M < Mask.size()) {
    if (Mask[M] == '*') {
      while (M < Mask.size() && Mask[M] == '*') ++M; // a run of stars is one star
      if (M == Mask.size()) return true;
      for (size_t From = S; From <= Subject.size(); ++From)
        if (MatchFrom(Subject, From, Mask, M, CaseSensitive)) return true;
      return false;
    }
    if (S >= Subject.size()) return false;
    if (Mask[M] != '?') {
      const unsigned char A = Subject[S], B = Mask[M];
      // Comparing as unsigned char keeps std::toupper's argument in its defined range for bytes
      // above 127.
      if (CaseSensitive ? A != B : std::toupper(A) != std::toupper(B)) return false;
    }
    ++S;
    ++M;
  }
  // The mask is used up, so the match holds only if the subject is too: "a" against "ab" fails.
  return S == Subject.size();
}

} // namespace

// Each axis is clipped on its own. A rectangle that misses ClipRect ends with a Width or Height <=
// 0.
void ClipFillRect(int32_t& X, int32_t& Y, int32_t& Width, int32_t& Height, const TRect& ClipRect) {
  ClipFillRange(X, Width, ClipRect.Left, ClipRect.Right);
  ClipFillRange(Y, Height, ClipRect.Top, ClipRect.Bottom);
}

void ClipCopyRect(int32_t& SrcX, int32_t& SrcY, int32_t& Width, int32_t& Height, int32_t& DstX,
                  int32_t& DstY, int32_t SrcImageWidth, int32_t SrcImageHeight, const TRect& DstClip) {
  ImagingClipRules::ClipCopyRange(SrcX, DstX, Width, SrcImageWidth, DstClip.Left, DstClip.Right);
  ImagingClipRules::ClipCopyRange(SrcY, DstY, Height, SrcImageHeight, DstClip.Top, DstClip.Bottom);
}

void ClipStretchRect(int32_t& SrcX, int32_t& SrcY, int32_t& SrcWidth, int32_t& SrcHeight,
                     int32_t& DstX, int32_t& DstY, int32_t& DstWidth, int32_t& DstHeight,
                     int32_t SrcImageWidth, int32_t SrcImageHeight, const TRect& DstClip) {
  ImagingClipRules::ClipStretchRange(SrcX, DstX, SrcWidth, DstWidth, SrcImageWidth, DstClip.Left, DstClip.Right,
                                     RoundHalfEven);
  ImagingClipRules::ClipStretchRange(SrcY, DstY, SrcHeight, DstHeight, SrcImageHeight, DstClip.Top,
                                     DstClip.Bottom, RoundHalfEven);
}

TRect FitRectInRect(const TRect& SrcRect, const TRect& BoundsRect) {
  // 64-bit products: the cross-multiplication of two 32-bit sizes must not overflow.
  const int64_t Sw = SrcRect.Width(), Sh = SrcRect.Height();
  const int64_t Bw = BoundsRect.Width(), Bh = BoundsRect.Height();
  // A source with no area gives a zero-size rectangle at the bounds' corner rather than dividing
  // by zero.
  if (Sw <= 0 || Sh <= 0) return {BoundsRect.Left, BoundsRect.Top, BoundsRect.Left, BoundsRect.Top};
  // Compares aspect ratios by cross-multiplying. Example: Src 100x50 in Bounds 200x200: 20000 <
  // 10000 is false, so H = 50*200/100 = 100 and Top = (200-100)/2 = 50, giving {0,50,200,150}.
  if (Sw * Bh < Sh * Bw) {
    const int32_t W = int32_t(Sw * Bh / Sh);
    const int32_t Left = BoundsRect.Left + int32_t((Bw - W) / 2);
    return {Left, BoundsRect.Top, Left + W, BoundsRect.Bottom};
  }
  const int32_t H = int32_t(Sh * Bw / Sw);
  const int32_t Top = BoundsRect.Top + int32_t((Bh - H) / 2);
  return {BoundsRect.Left, Top, BoundsRect.Right, Top + H};
}

TSize FitSizeInSize(const TImageData& Image, int32_t FitWidth, int32_t FitHeight) {
  const TRect R = FitRectInRect({0, 0, Image.Width, Image.Height}, {0, 0, FitWidth, FitHeight});
  return {R.Width(), R.Height()};
}

void FillBytes(void* Dst, int64_t Count, uint8_t Value) {
  if (Count > 0) std::memset(Dst, Value, size_t(Count));
}

namespace {

// Repeats the little-endian bytes of a Size-byte value over ByteCount bytes, whole values first
// (these fills cover whole images), then the bytes of a last partial one.
template <size_t Size> void FillRepeated(void* Dst, int64_t ByteCount, uint64_t Value) {
  uint8_t Bytes[Size];
  // Bytes are taken by shifting, so the pattern is little-endian on any host: 0x1234 over 5 bytes
  // gives 34 12 34 12 34.
  for (size_t I = 0; I < Size; ++I) Bytes[I] = uint8_t(Value >> (8 * I));
  auto* P = static_cast<uint8_t*>(Dst);
  int64_t I = 0;
  for (; I + int64_t(Size) <= ByteCount; I += int64_t(Size)) std::memcpy(P + I, Bytes, Size);
  for (; I < ByteCount; ++I) P[I] = Bytes[size_t(I) % Size];
}

} // namespace

void FillWords(void* Dst, int64_t ByteCount, uint16_t Value) { FillRepeated<2>(Dst, ByteCount, Value); }

void FillDWords(void* Dst, int64_t ByteCount, uint32_t Value) { FillRepeated<4>(Dst, ByteCount, Value); }

// Images of megabytes go on huge pages where they span whole ones (see ImagingHugePages.h):
// decoding a 4000 x 3000 PNG otherwise spends half its time in page faults.
void* AllocMem(size_t Size) {
  // Asking for at least 1 byte keeps malloc(0)'s possible null from being taken as failure. The
  // huge-page advice still gets the real Size.
  void* P = std::malloc(Size ? Size : 1);
  if (!P) throw EOutOfMemory();
  AdviseHugePages(P, Size);
  return P;
}

void* AllocMemZero(size_t Size) {
  void* P = std::calloc(Size ? Size : 1, 1);
  if (!P) throw EOutOfMemory();
  AdviseHugePages(P, Size);
  return P;
}

void FreeBlock(void* P) {
  if (P) std::free(P);
}

bool CheckedMul(size_t A, size_t B, size_t& Result) {
  size_t Product;
  // The GCC/Clang builtin reports wraparound, and Result is written only when the product fits.
  if (__builtin_mul_overflow(A, B, &Product)) return false;
  Result = Product;
  return true;
}


// Because the value is inverted on both sides of crc32_z, calls over split pieces of data give the
// same Crc as one call over the whole.
void UpdateCrc32(uint32_t& Crc, const void* Data, size_t Length) {
  // zlib's crc32 works on several bytes per step; it takes and returns the finished (inverted)
  // value where this running form keeps it uninverted.
  Crc = ~uint32_t(crc32_z(~Crc, static_cast<const Bytef*>(Data), Length));
}

// Count is the number of 16-bit values, so Data must hold 2*Count bytes.
void ReverseWordBytes(void* Data, int32_t Count) {
  auto* P = static_cast<uint8_t*>(Data);
  for (int32_t I = 0; I < Count; ++I, P += 2) ExchangeValues(P[0], P[1]);
}

// Swaps each group of 4 bytes in place: bytes 44 33 22 11 become 11 22 33 44.
void ReverseDWordBytes(void* Data, int32_t Count) {
  auto* P = static_cast<uint8_t*>(Data);
  for (int32_t I = 0; I < Count; ++I, P += 4) {
    ExchangeValues(P[0], P[3]);
    ExchangeValues(P[1], P[2]);
  }
}

bool WildcardMatch(const std::string& Subject, const std::string& Mask, bool CaseSensitive) {
  // An empty mask matches every subject, whereas MatchFrom alone would match only an empty one.
  if (Mask.empty()) return true;
  return MatchFrom(Subject, 0, Mask, 0, CaseSensitive);
}

std::string MaskExtension(const std::string& FileName) {
  // '/', '\\' and ':' cover POSIX, Windows and drive-letter paths. "dir.v2/file" gives "" and
  // "a/b.tar.gz" gives ".gz".
  const size_t Delimiter = FileName.find_last_of("/\\:");
  const size_t Dot = FileName.rfind('.');
  if (Dot == std::string::npos || (Delimiter != std::string::npos && Dot < Delimiter)) return {};
  return FileName.substr(Dot);
}

float FloatPower(float Base, float Exponent) {
  if (Exponent == 0.0f) return 1.0f;
  if (Base == 0.0f && Exponent > 0.0f) return 0.0f;
  // Computes the power as exp(e·ln b): FloatPower(4, 0.5) = exp(0.5·ln 4) = 2. A zero exponent
  // returns 1 even for base 0.
  return std::exp(Exponent * std::log(Base));
}

// Uses memcmp, so it places no alignment demand on either pointer.
bool SameBytes4(const void* A, const void* B) { return std::memcmp(A, B, 4) == 0; }
bool SameBytes8(const void* A, const void* B) { return std::memcmp(A, B, 8) == 0; }
