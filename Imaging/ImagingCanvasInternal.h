// Helpers shared by the ImagingCanvas*.cpp files; not part of the public interface.
#pragma once

#include <cstdint>

#include "ImagingTypes.h"

namespace ImagingCanvasDetail {

// A copy of Width x Height pixels from (SrcX, SrcY) of the source image to (DstX, DstY).
struct TCopyArea {
  int32_t SrcX, SrcY, DstX, DstY, Width, Height;
};

// A stretch of the source rectangle onto the destination rectangle.
struct TStretchArea {
  int32_t SrcX, SrcY, SrcWidth, SrcHeight, DstX, DstY, DstWidth, DstHeight;
};

// Clips a draw of SrcRect to (DestX, DestY) with ClipCopyRect against the whole source image
// and the destination clip rectangle. False when nothing is left. A true result lies inside
// both, whatever the arguments: rectangles far outside the 32-bit range are clipped in 64 bits
// instead of overflowing, and a result that would still reach outside is trimmed.
bool ClipDrawArea(const TRect& SrcRect, int32_t DestX, int32_t DestY, int32_t SrcImageWidth, int32_t SrcImageHeight,
                  const TRect& DestClip, TCopyArea& Area);

// The same for a stretched draw, with ClipStretchRect.
bool ClipStretchDrawArea(const TRect& SrcRect, const TRect& DestRect, int32_t SrcImageWidth, int32_t SrcImageHeight,
                         const TRect& DestClip, TStretchArea& Area);

// Alpha "over" of one A8R8G8B8 pixel in integers. An opaque source replaces the destination
// exactly and a transparent one leaves it alone; between them the 8-bit fixed-point rule.
inline void FastAlphaBlendPixel(TColor32Rec Src, TColor32Rec& Dst) {
  if (Src.A == 255) {
    Dst = Src;
    return;
  }
  if (Src.A == 0) return;
  const int32_t SA = Src.A;
  const int32_t A = (((256 - SA) * Dst.A) >> 8) + SA + 1; // at least 2, so the division is safe
  const int32_t F = (SA << 8) / A;
  const int32_t G = 256 - F;
  Dst.A = uint8_t(A > 255 ? 255 : A);
  Dst.R = uint8_t((Src.R * F + Dst.R * G) >> 8);
  Dst.G = uint8_t((Src.G * F + Dst.G * G) >> 8);
  Dst.B = uint8_t((Src.B * F + Dst.B * G) >> 8);
}

} // namespace ImagingCanvasDetail
