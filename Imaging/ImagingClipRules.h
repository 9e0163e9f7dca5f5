// The one-dimensional steps of the copy and stretch clipping rules, for any integer width: the
// utility routines run them in 32 bits, the canvas in 64 bits so that no rectangle a caller hands
// in can overflow them. Internal to the core.
#pragma once

namespace ImagingClipRules {

// Clips a copy run of Size pixels from SrcPos (in [0, SrcMax)) to DstPos (in [DstMin, DstMax)).
// A negative destination start is also taken off a negative source start, as the rule has it.
template <class TInt>
void ClipCopyRange(TInt& SrcPos, TInt& DstPos, TInt& Size, TInt SrcMax, TInt DstMin, TInt DstMax) {
  const TInt Neg = DstPos < 0 ? DstPos : 0;
  if (DstPos < DstMin) {
    const TInt D = DstMin - DstPos;
    Size -= D;
    SrcPos += D;
    DstPos = DstMin;
  }
  if (SrcPos < 0) {
    Size = Size + SrcPos - Neg;
    DstPos = DstPos - SrcPos + Neg;
    SrcPos = 0;
  }
  if (SrcPos + Size > SrcMax) Size = SrcMax - SrcPos;
  if (DstPos + Size > DstMax) Size = DstMax - DstPos;
}

// Clips a stretch run, keeping its single-precision scale; Round takes a float to TInt with
// halves to even.
template <class TInt, class TRound>
void ClipStretchRange(TInt& SrcPos, TInt& DstPos, TInt& SrcSize, TInt& DstSize, TInt SrcMax, TInt DstMin,
                      TInt DstMax, TRound Round) {
  if (SrcSize == 0 || DstSize == 0) return; // no scale to keep
  const float Scale = float(DstSize) / float(SrcSize);
  if (DstPos < DstMin) {
    const TInt D = DstMin - DstPos;
    DstSize -= D;
    const TInt SrcD = Round(float(D) / Scale);
    SrcPos += SrcD;
    SrcSize -= SrcD;
    DstPos = DstMin;
  }
  if (SrcPos < 0) {
    SrcSize += SrcPos;
    const TInt DstD = Round(float(SrcPos) * Scale);
    DstPos -= DstD;
    DstSize += DstD;
    SrcPos = 0;
  }
  if (SrcPos + SrcSize > SrcMax) {
    const TInt Old = SrcSize;
    SrcSize = SrcMax - SrcPos;
    if (Old != 0) DstSize = Round(float(SrcSize) / float(Old) * float(DstSize));
  }
  if (DstPos + DstSize > DstMax) {
    const TInt Old = DstSize;
    DstSize = DstMax - DstPos;
    if (Old != 0) SrcSize = Round(float(DstSize) / float(Old) * float(SrcSize));
  }
}

} // namespace ImagingClipRules
