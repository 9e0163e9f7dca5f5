// Generic blending of TImagingCanvas: the three blend routines, factor validation, and drawing a
// rectangle of one canvas onto another, plain or stretched, in single-precision floating point.
#include <algorithm>
#include <vector>

#include "ImagingCanvasInternal.h"
#include "ImagingCanvases.h"
#include "ImagingResampling.h"

using namespace ImagingCanvasDetail;

namespace {

// Both helpers go through the format's own floating-point accessors. Every blend routine therefore
// works on one four-channel float value, whatever the storage layout of the destination, and
// SetPixelFP converts the result back to the destination format.
TColorFPRec ReadDestPixel(const void* DestPtr, const TImageFormatInfo& DestInfo) {
  // Blend destinations are never indexed (ValidateBlendFactors), so no palette is needed.
  return DestInfo.GetPixelFP(DestPtr, &DestInfo, nullptr);
}

void WriteDestPixel(void* DestPtr, const TImageFormatInfo& DestInfo, const TColorFPRec& Color) {
  DestInfo.SetPixelFP(DestPtr, &DestInfo, nullptr, Color);
}

// Returns the weight that one factor gives to channel Channel. Alpha factors give the same weight
// to all four channels, and colour factors use the channel itself. S is the source, and D is the
// destination as it was before this blend. bfIgnore falls into the default and weighs as zero.
float FactorChannel(TBlendingFactor Factor, const TColorFPRec& S, const TColorFPRec& D, int32_t Channel) {
  switch (Factor) {
  case bfOne: return 1.0f;
  case bfSrcAlpha: return S.A;
  case bfOneMinusSrcAlpha: return 1.0f - S.A;
  case bfDstAlpha: return D.A;
  case bfOneMinusDstAlpha: return 1.0f - D.A;
  case bfSrcColor: return S.Channels[Channel];
  case bfOneMinusSrcColor: return 1.0f - S.Channels[Channel];
  case bfDstColor: return D.Channels[Channel];
  case bfOneMinusDstColor: return 1.0f - D.Channels[Channel];
  default: return 0.0f; // bfZero, and bfIgnore, which has no meaning as a factor
  }
}

} // namespace

void TImagingCanvas::BlendWithFactors(const TColorFPRec& SrcPix, void* DestPtr, const TImageFormatInfo& DestInfo,
                                      TBlendingFactor SrcFactor, TBlendingFactor DestFactor) {
  TColorFPRec D = ReadDestPixel(DestPtr, DestInfo);
  // The factors read this untouched copy because D is overwritten channel by channel in the loop.
  // Without it, a destination-based factor would see channels that were already blended earlier in
  // the same loop.
  const TColorFPRec OldD = D;
  for (int32_t C = 0; C < 4; ++C)
    D.Channels[C] = SrcPix.Channels[C] * FactorChannel(SrcFactor, SrcPix, OldD, C) +
                    OldD.Channels[C] * FactorChannel(DestFactor, SrcPix, OldD, C);
  WriteDestPixel(DestPtr, DestInfo, D);
}

// Porter-Duff "over" on colours that are not premultiplied, ignoring both factor arguments. The
// new alpha is As + Ad - As*Ad, and T is the source's share of it. For example, As = 0.5 and Ad =
// 0.5 give alpha 0.75 and T = 2/3, so R = 2/3*Rs + 1/3*Rd.
void TImagingCanvas::BlendAlphaOver(const TColorFPRec& SrcPix, void* DestPtr, const TImageFormatInfo& DestInfo,
                                    TBlendingFactor, TBlendingFactor) {
  TColorFPRec D = ReadDestPixel(DestPtr, DestInfo);
  D.A = SrcPix.A + D.A - SrcPix.A * D.A;
  // When both alphas are zero the new alpha is zero. T then becomes 0 instead of a division by
  // zero, and the colour channels keep the destination's values.
  const float T = D.A != 0.0f ? SrcPix.A / D.A : 0.0f;
  D.R = T * SrcPix.R + (1.0f - T) * D.R;
  D.G = T * SrcPix.G + (1.0f - T) * D.G;
  D.B = T * SrcPix.B + (1.0f - T) * D.B;
  WriteDestPixel(DestPtr, DestInfo, D);
}

// Adds the source to the destination on all four channels, alpha included. No clamping happens
// here, and the factor arguments are ignored.
void TImagingCanvas::BlendAdditive(const TColorFPRec& SrcPix, void* DestPtr, const TImageFormatInfo& DestInfo,
                                   TBlendingFactor, TBlendingFactor) {
  TColorFPRec D = ReadDestPixel(DestPtr, DestInfo);
  for (int32_t C = 0; C < 4; ++C) D.Channels[C] = D.Channels[C] + SrcPix.Channels[C];
  WriteDestPixel(DestPtr, DestInfo, D);
}

// Rejects a source factor taken from the source colour, a destination factor taken from the
// destination colour, and an indexed destination, whose pixels the blend helpers read and write
// without a palette. bfIgnore, which the fixed-formula draws pass, gets through this check.
void TImagingCanvas::ValidateBlendFactors(TBlendingFactor SrcFactor, TBlendingFactor DestFactor,
                                          const TImagingCanvas& DestCanvas) const {
  if (SrcFactor == bfSrcColor || SrcFactor == bfOneMinusSrcColor)
    throw EImagingCanvasBlendingError("Invalid source blending factor. Check the documentation for TBlendingFactor.");
  if (DestFactor == bfDstColor || DestFactor == bfOneMinusDstColor)
    throw EImagingCanvasBlendingError(
        "Invalid destination blending factor. Check the documentation for TBlendingFactor.");
  if (DestCanvas.FFormatInfo.IsIndexed)
    throw EImagingCanvasBlendingError("Blending destination canvas cannot be in indexed mode.");
}

// Shared driver of the unscaled draws. It checks both canvases' state and the factors first, then
// clips the source rectangle placed at (DestX, DestY) against the source image and the
// destination's clip rectangle. For every pixel of the clipped area it reads the source as float,
// with its palette so indexed sources work, and hands it to BlendRoutine together with the
// destination pixel's address.
void TImagingCanvas::DrawBlended(const TRect& SrcRect, TImagingCanvas& DestCanvas, int32_t DestX, int32_t DestY,
                                 TBlendRoutine BlendRoutine, TBlendingFactor SrcFactor, TBlendingFactor DestFactor) {
  CheckCanvasState();
  DestCanvas.CheckCanvasState();
  ValidateBlendFactors(SrcFactor, DestFactor, DestCanvas);
  TCopyArea Area;
  if (!ClipDrawArea(SrcRect, DestX, DestY, FPData->Width, FPData->Height, DestCanvas.FClipRect, Area)) return;
  const TImageFormatInfo& SrcInfo = FFormatInfo;
  const TImageFormatInfo& DstInfo = DestCanvas.FFormatInfo;
  // The two pointers step by each format's own pixel size, so the source and destination may be in
  // different formats.
  const size_t SrcBpp = size_t(SrcInfo.BytesPerPixel), DstBpp = size_t(DstInfo.BytesPerPixel);
  for (int32_t Y = 0; Y < Area.Height; ++Y) {
    const uint8_t* Src = PixelPtr(Area.SrcX, Area.SrcY + Y);
    uint8_t* Dst = DestCanvas.PixelPtr(Area.DstX, Area.DstY + Y);
    for (int32_t X = 0; X < Area.Width; ++X, Src += SrcBpp, Dst += DstBpp)
      BlendRoutine(SrcInfo.GetPixelFP(Src, &SrcInfo, FPData->Palette), Dst, DstInfo, SrcFactor, DestFactor);
  }
}

// Scales SrcRect onto DestRect with a separable filter and blends every filtered colour into the
// destination. For each destination row it first filters vertically every source column that the
// horizontal map needs, then filters that line horizontally. A source pixel is therefore read once
// per row cluster entry, not once per destination pixel.
void TImagingCanvas::StretchDrawBlended(const TRect& SrcRect, TImagingCanvas& DestCanvas, const TRect& DestRect,
                                        TResizeFilter Filter, TBlendRoutine BlendRoutine, TBlendingFactor SrcFactor,
                                        TBlendingFactor DestFactor) {
  CheckCanvasState();
  DestCanvas.CheckCanvasState();
  ValidateBlendFactors(SrcFactor, DestFactor, DestCanvas);
  TStretchArea Area;
  if (!ClipStretchDrawArea(SrcRect, DestRect, FPData->Width, FPData->Height, DestCanvas.FClipRect, Area)) return;

  // rfNearest samples with the box kernel: one source pixel per destination pixel.
  int32_t KernelIndex = ResizeFilterKernelIndex(Filter);
  // A filter whose kernel index falls outside the table uses entry 0.
  if (KernelIndex < 0 || KernelIndex >= KernelCount) KernelIndex = 0;
  const TKernelFunction Kernel = KernelTable[KernelIndex];
  const float Radius = KernelRadii[KernelIndex];
  TMappingTable MapX, MapY;
  // MapX holds one cluster of (position, weight) pairs per destination column of the clipped run,
  // and MapY one per destination row. The loops below index them by Col and Row.
  BuildResampleMap(Area.DstX, Area.DstX + Area.DstWidth, Area.SrcX, Area.SrcX + Area.SrcWidth, FPData->Width, Kernel,
                   Radius, false, MapX);
  BuildResampleMap(Area.DstY, Area.DstY + Area.DstHeight, Area.SrcY, Area.SrcY + Area.SrcHeight, FPData->Height,
                   Kernel, Radius, false, MapY);
  if (MapX.empty() || MapY.empty()) return;
  // The range starts out empty, with XHigh one below XLow. After ResampleMapBounds, XLow..XHigh
  // sizes Line and offsets its index. If the range is still empty, no source column is referenced
  // and the draw ends.
  int32_t XLow = Area.SrcX, XHigh = Area.SrcX - 1;
  ResampleMapBounds(MapX, XLow, XHigh);
  if (XHigh < XLow) return;
  // The maps clamp every position into the source run; reading relies on that.
  int32_t YLow = Area.SrcY, YHigh = Area.SrcY - 1;
  ResampleMapBounds(MapY, YLow, YHigh);
  ImagingAssert(XLow >= Area.SrcX && XHigh < Area.SrcX + Area.SrcWidth);
  ImagingAssert(YLow >= Area.SrcY && YHigh < Area.SrcY + Area.SrcHeight);

  const TImageFormatInfo& SrcInfo = FFormatInfo;
  const TImageFormatInfo& DstInfo = DestCanvas.FFormatInfo;
  // Each needed source column is filtered vertically once per destination row into this line,
  // which the horizontal pass then reads.
  std::vector<TColorFPRec> Line(size_t(XHigh - XLow + 1));
  // For each destination row, Line receives the vertical sum of every column XLow..XHigh, weighted
  // by that row's cluster.
  for (int32_t Row = 0; Row < Area.DstHeight; ++Row) {
    const TCluster& RowCluster = MapY[size_t(Row)];
    for (int32_t X = XLow; X <= XHigh; ++X) {
      TColorFPRec Sum{};
      for (const TPointRec& Point : RowCluster) {
        const TColorFPRec Pixel = SrcInfo.GetPixelFP(PixelPtr(X, Point.Pos), &SrcInfo, FPData->Palette);
        for (int32_t C = 0; C < 4; ++C) Sum.Channels[C] += Point.Weight * Pixel.Channels[C];
      }
      Line[size_t(X - XLow)] = Sum;
    }
    uint8_t* Dst = DestCanvas.PixelPtr(Area.DstX, Area.DstY + Row);
    for (int32_t Col = 0; Col < Area.DstWidth; ++Col, Dst += DstInfo.BytesPerPixel) {
      TColorFPRec Sum{};
      for (const TPointRec& Point : MapX[size_t(Col)]) {
        // Point.Pos - XLow indexes Line because every horizontal position lies within XLow..XHigh.
        const TColorFPRec& Pixel = Line[size_t(Point.Pos - XLow)];
        for (int32_t C = 0; C < 4; ++C) Sum.Channels[C] += Point.Weight * Pixel.Channels[C];
      }
      // The filtered colour goes to the blend routine as it is, without clamping.
      BlendRoutine(Sum, Dst, DstInfo, SrcFactor, DestFactor);
    }
  }
}

// The fixed-formula routines ignore their factors, so bfIgnore is passed for both, and it passes
// validation.
void TImagingCanvas::DrawAlpha(const TRect& SrcRect, TImagingCanvas& DestCanvas, int32_t DestX, int32_t DestY) {
  DrawBlended(SrcRect, DestCanvas, DestX, DestY, BlendAlphaOver, bfIgnore, bfIgnore);
}

// DrawBlended validates the factors before any pixel is touched. An invalid pair raises
// EImagingCanvasBlendingError and leaves the destination unchanged.
void TImagingCanvas::DrawBlend(const TRect& SrcRect, TImagingCanvas& DestCanvas, int32_t DestX, int32_t DestY,
                               TBlendingFactor SrcFactor, TBlendingFactor DestFactor) {
  DrawBlended(SrcRect, DestCanvas, DestX, DestY, BlendWithFactors, SrcFactor, DestFactor);
}

void TImagingCanvas::DrawAdd(const TRect& SrcRect, TImagingCanvas& DestCanvas, int32_t DestX, int32_t DestY) {
  DrawBlended(SrcRect, DestCanvas, DestX, DestY, BlendAdditive, bfIgnore, bfIgnore);
}

void TImagingCanvas::StretchDrawAlpha(const TRect& SrcRect, TImagingCanvas& DestCanvas, const TRect& DestRect,
                                      TResizeFilter Filter) {
  StretchDrawBlended(SrcRect, DestCanvas, DestRect, Filter, BlendAlphaOver, bfIgnore, bfIgnore);
}

// Filter comes last in this signature, after the factors, and is passed on in StretchDrawBlended's
// own order.
void TImagingCanvas::StretchDrawBlend(const TRect& SrcRect, TImagingCanvas& DestCanvas, const TRect& DestRect,
                                      TBlendingFactor SrcFactor, TBlendingFactor DestFactor, TResizeFilter Filter) {
  StretchDrawBlended(SrcRect, DestCanvas, DestRect, Filter, BlendWithFactors, SrcFactor, DestFactor);
}

void TImagingCanvas::StretchDrawAdd(const TRect& SrcRect, TImagingCanvas& DestCanvas, const TRect& DestRect,
                                    TResizeFilter Filter) {
  StretchDrawBlended(SrcRect, DestCanvas, DestRect, Filter, BlendAdditive, bfIgnore, bfIgnore);
}

// Blends the fill colour into every pixel of Rect intersected with the clip, using the factor
// formula. fmClear draws nothing. An empty intersection returns before validation, so invalid
// factors raise only when something would be drawn.
void TImagingCanvas::FillRectBlend(const TRect& Rect, TBlendingFactor SrcFactor, TBlendingFactor DestFactor) {
  CheckCanvasState();
  if (FFillMode == fmClear) return;
  const int32_t Left = std::max(Rect.Left, FClipRect.Left), Top = std::max(Rect.Top, FClipRect.Top);
  const int32_t Right = std::min(Rect.Right, FClipRect.Right), Bottom = std::min(Rect.Bottom, FClipRect.Bottom);
  if (Left >= Right || Top >= Bottom) return;
  ValidateBlendFactors(SrcFactor, DestFactor, *this);
  for (int32_t Y = Top; Y < Bottom; ++Y) {
    uint8_t* Dst = PixelPtr(Left, Y);
    for (int32_t X = Left; X < Right; ++X, Dst += FFormatInfo.BytesPerPixel)
      BlendWithFactors(FFillColorFP, Dst, FFormatInfo, SrcFactor, DestFactor);
  }
}
