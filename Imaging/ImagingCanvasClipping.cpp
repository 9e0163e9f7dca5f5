// Clipping of the canvas draws: the copy and stretch clipping rules of the utility module,
// guarded so that any rectangle a caller (or a file) hands in ends inside both images.
#include <algorithm>
#include <cmath>

#include "ImagingCanvasInternal.h"
#include "ImagingClipRules.h"

namespace ImagingCanvasDetail {

namespace {

int64_t RoundHalfEven64(float Value) {
  // Clamped first: converting a float beyond the int64 range is undefined. Anything this far
  // away lies outside every image, and a few such values still add up without overflow.
  const float Limit = 4.0e15f;
  return int64_t(std::nearbyint(std::clamp(Value, -Limit, Limit)));
}

// Plain geometric clipping of a copy run: the last word on bounds, so that a quirk of the
// clipping rules (a negative source start combined with a negative destination start) can
// never leave a run that reaches outside either image.
void TrimCopyRange(int64_t& SrcPos, int64_t& DstPos, int64_t& Size, int64_t SrcMax, int64_t DstMin, int64_t DstMax) {
  if (DstPos < DstMin) {
    const int64_t D = DstMin - DstPos;
    Size -= D;
    SrcPos += D;
    DstPos = DstMin;
  }
  if (SrcPos < 0) {
    Size += SrcPos;
    DstPos -= SrcPos;
    SrcPos = 0;
  }
  if (SrcPos + Size > SrcMax) Size = SrcMax - SrcPos;
  if (DstPos + Size > DstMax) Size = DstMax - DstPos;
}

// Limits a run to [Min, Max); the stretch keeps its own mapping inside what is left.
void TrimRun(int64_t& Pos, int64_t& Size, int64_t Min, int64_t Max) {
  const int64_t End = std::min(Pos + Size, Max);
  Pos = std::max(Pos, Min);
  Size = End - Pos;
}

} // namespace

bool ClipDrawArea(const TRect& SrcRect, int32_t DestX, int32_t DestY, int32_t SrcImageWidth, int32_t SrcImageHeight,
                  const TRect& DestClip, TCopyArea& Area) {
  int64_t SX = SrcRect.Left, SY = SrcRect.Top, DX = DestX, DY = DestY;
  int64_t W = int64_t(SrcRect.Right) - SrcRect.Left, H = int64_t(SrcRect.Bottom) - SrcRect.Top;
  // In 64 bits, so that no rectangle a caller hands in can overflow the rule.
  ImagingClipRules::ClipCopyRange<int64_t>(SX, DX, W, SrcImageWidth, DestClip.Left, DestClip.Right);
  ImagingClipRules::ClipCopyRange<int64_t>(SY, DY, H, SrcImageHeight, DestClip.Top, DestClip.Bottom);
  TrimCopyRange(SX, DX, W, SrcImageWidth, DestClip.Left, DestClip.Right);
  TrimCopyRange(SY, DY, H, SrcImageHeight, DestClip.Top, DestClip.Bottom);
  if (W <= 0 || H <= 0) return false;
  Area = {int32_t(SX), int32_t(SY), int32_t(DX), int32_t(DY), int32_t(W), int32_t(H)};
  return true;
}

bool ClipStretchDrawArea(const TRect& SrcRect, const TRect& DestRect, int32_t SrcImageWidth, int32_t SrcImageHeight,
                         const TRect& DestClip, TStretchArea& Area) {
  int64_t SX = SrcRect.Left, SY = SrcRect.Top, DX = DestRect.Left, DY = DestRect.Top;
  int64_t SW = int64_t(SrcRect.Right) - SrcRect.Left, SH = int64_t(SrcRect.Bottom) - SrcRect.Top;
  int64_t DW = int64_t(DestRect.Right) - DestRect.Left, DH = int64_t(DestRect.Bottom) - DestRect.Top;
  // Always in 64 bits: the rule divides by the scale, so even small rectangles with an extreme
  // ratio of sizes produce offsets far beyond the 32-bit range.
  ImagingClipRules::ClipStretchRange<int64_t>(SX, DX, SW, DW, SrcImageWidth, DestClip.Left, DestClip.Right,
                                              RoundHalfEven64);
  ImagingClipRules::ClipStretchRange<int64_t>(SY, DY, SH, DH, SrcImageHeight, DestClip.Top, DestClip.Bottom,
                                              RoundHalfEven64);
  if (SW <= 0 || SH <= 0 || DW <= 0 || DH <= 0) return false;
  TrimRun(SX, SW, 0, SrcImageWidth);
  TrimRun(SY, SH, 0, SrcImageHeight);
  TrimRun(DX, DW, DestClip.Left, DestClip.Right);
  TrimRun(DY, DH, DestClip.Top, DestClip.Bottom);
  if (SW <= 0 || SH <= 0 || DW <= 0 || DH <= 0) return false;
  Area = {int32_t(SX), int32_t(SY), int32_t(SW), int32_t(SH), int32_t(DX), int32_t(DY), int32_t(DW), int32_t(DH)};
  return true;
}

} // namespace ImagingCanvasDetail
