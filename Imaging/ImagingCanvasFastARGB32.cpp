// TFastARGB32Canvas: the A8R8G8B8 canvas. It keeps one pointer per image row and replaces the
// hot operations with integer code that touches the 32-bit pixels directly, without a call to
// the format's accessors per pixel.
#include <algorithm>

#include "ImagingCanvasInternal.h"
#include "ImagingCanvases.h"

using namespace ImagingCanvasDetail;

TFastARGB32Canvas::TFastARGB32Canvas() = default;

TFastARGB32Canvas::TFastARGB32Canvas(PImageData ImageDataPointer) {
  // Attached here rather than through the base constructor, so that the format check and the
  // state update see this class.
  CreateForData(ImageDataPointer);
}

TFastARGB32Canvas::~TFastARGB32Canvas() = default;

TImagingCanvasClass TFastARGB32Canvas::ClassType() {
  static const TImagingCanvasClassInfo Info{"TFastARGB32Canvas", &TFastARGB32Canvas::GetSupportedFormats,
                                            []() -> std::unique_ptr<TImagingCanvas> {
                                              return std::make_unique<TFastARGB32Canvas>();
                                            }};
  return &Info;
}

TImagingCanvasClass TFastARGB32Canvas::CanvasClass() const { return ClassType(); }

TImageFormats TFastARGB32Canvas::GetSupportedFormats() { return TImageFormats{TImageFormat::A8R8G8B8}; }

void TFastARGB32Canvas::UpdateCanvasState() {
  FScanlines.clear();
  TImagingCanvas::UpdateCanvasState();
  FScanlines.resize(size_t(FPData->Height));
  auto* Bits = static_cast<TColor32Rec*>(FPData->Bits);
  for (size_t Row = 0; Row < FScanlines.size(); ++Row) FScanlines[Row] = Bits + Row * size_t(FPData->Width);
}

uint32_t TFastARGB32Canvas::GetPixel32(int32_t X, int32_t Y) {
  CheckCanvasState();
  if (X < 0 || Y < 0 || X >= FPData->Width || Y >= FPData->Height) return 0;
  return FScanlines[size_t(Y)][X].Color;
}

void TFastARGB32Canvas::SetPixel32(int32_t X, int32_t Y, uint32_t Value) {
  CheckCanvasState();
  if (InsideClip(X, Y)) FScanlines[size_t(Y)][X].Color = Value;
}

void TFastARGB32Canvas::DrawAlpha(const TRect& SrcRect, TImagingCanvas& DestCanvas, int32_t DestX, int32_t DestY) {
  if (DestCanvas.CanvasClass() != ClassType()) {
    TImagingCanvas::DrawAlpha(SrcRect, DestCanvas, DestX, DestY);
    return;
  }
  auto& Dest = static_cast<TFastARGB32Canvas&>(DestCanvas);
  CheckCanvasState();
  Dest.CheckCanvasState();
  TCopyArea Area;
  if (!ClipDrawArea(SrcRect, DestX, DestY, FPData->Width, FPData->Height, Dest.FClipRect, Area)) return;
  for (int32_t Y = 0; Y < Area.Height; ++Y) {
    const TColor32Rec* Src = FScanlines[size_t(Area.SrcY + Y)] + Area.SrcX;
    TColor32Rec* Dst = Dest.FScanlines[size_t(Area.DstY + Y)] + Area.DstX;
    for (int32_t X = 0; X < Area.Width; ++X) FastAlphaBlendPixel(Src[X], Dst[X]);
  }
}

namespace {

// One axis of the bilinear walk: the source index of a destination position and the weight of
// the following source pixel, in 16.16 fixed point.
struct TBilinearTap {
  int64_t Index;
  int64_t Fraction;
  bool Negative;
};

TBilinearTap BilinearTap(int64_t Accumulator, int64_t Last) {
  if (Accumulator < 0) return {0, 0, true};
  // The steps never carry the index past the last source pixel; the limit only keeps a
  // rounding surprise inside the image.
  return {std::min<int64_t>(Accumulator >> 16, Last), Accumulator & 0xFFFF, false};
}

} // namespace

void TFastARGB32Canvas::StretchDrawAlpha(const TRect& SrcRect, TImagingCanvas& DestCanvas, const TRect& DestRect,
                                         TResizeFilter Filter) {
  if (Filter == rfBicubic || DestCanvas.CanvasClass() != ClassType()) {
    TImagingCanvas::StretchDrawAlpha(SrcRect, DestCanvas, DestRect, Filter);
    return;
  }
  auto& Dest = static_cast<TFastARGB32Canvas&>(DestCanvas);
  CheckCanvasState();
  Dest.CheckCanvasState();
  TStretchArea Area;
  if (!ClipStretchDrawArea(SrcRect, DestRect, FPData->Width, FPData->Height, Dest.FClipRect, Area)) return;
  // 16.16 fixed-point source steps per destination pixel; 64-bit so wide images cannot overflow.
  const int64_t XStep = int64_t(Area.SrcWidth) * 65536 / Area.DstWidth;
  const int64_t YStep = int64_t(Area.SrcHeight) * 65536 / Area.DstHeight;

  if (Filter == rfNearest) {
    for (int32_t J = 0; J < Area.DstHeight; ++J) {
      const TColor32Rec* Src = FScanlines[size_t(Area.SrcY + ((J * YStep) >> 16))] + Area.SrcX;
      TColor32Rec* Dst = Dest.FScanlines[size_t(Area.DstY + J)] + Area.DstX;
      for (int32_t I = 0; I < Area.DstWidth; ++I) FastAlphaBlendPixel(Src[(I * XStep) >> 16], Dst[I]);
    }
    return;
  }

  const int64_t LastRow = Area.SrcHeight - 1, LastCol = Area.SrcWidth - 1;
  int64_t RowAcc = YStep / 2 - 32768;
  for (int32_t J = 0; J < Area.DstHeight; ++J, RowAcc += YStep) {
    const TBilinearTap Row = BilinearTap(RowAcc, LastRow);
    const int64_t FY = Row.Fraction;
    const int64_t IY = Row.Negative ? 65536 : 65536 - FY;
    const TColor32Rec* Top = FScanlines[size_t(Area.SrcY + Row.Index)] + Area.SrcX;
    const TColor32Rec* Bottom = FScanlines[size_t(Area.SrcY + (Row.Index < LastRow ? Row.Index + 1 : Row.Index))] +
                                Area.SrcX;
    TColor32Rec* Dst = Dest.FScanlines[size_t(Area.DstY + J)] + Area.DstX;
    int64_t ColAcc = XStep / 2 - 32768;
    for (int32_t I = 0; I < Area.DstWidth; ++I, ColAcc += XStep) {
      const TBilinearTap Col = BilinearTap(ColAcc, LastCol);
      const int64_t FX = Col.Fraction;
      const int64_t Next = Col.Index < LastCol ? Col.Index + 1 : Col.Index;
      const int64_t WTopLeft = IY - (FX * IY) / 65536;
      const int64_t WTopRight = (FX * IY) >> 16;
      const int64_t WBottomLeft = FY - ((FX * FY) >> 16);
      const int64_t WBottomRight = (FX * FY) >> 16;
      TColor32Rec Pixel;
      for (int32_t C = 0; C < 4; ++C) {
        const int64_t Sum = WTopLeft * Top[Col.Index].Channels[C] + WTopRight * Top[Next].Channels[C] +
                            WBottomLeft * Bottom[Col.Index].Channels[C] + WBottomRight * Bottom[Next].Channels[C];
        Pixel.Channels[C] = uint8_t((Sum + 32768) >> 16);
      }
      FastAlphaBlendPixel(Pixel, Dst[I]);
    }
  }
}

void TFastARGB32Canvas::InvertColors() {
  CheckCanvasState();
  for (int32_t Y = FClipRect.Top; Y < FClipRect.Bottom; ++Y) {
    TColor32Rec* Row = FScanlines[size_t(Y)];
    for (int32_t X = FClipRect.Left; X < FClipRect.Right; ++X) Row[X].Color ^= 0x00FFFFFFu;
  }
}
