// TImagingCanvas measurements and channel fills: the histogram of the clip rectangle and
// setting one channel of every pixel in it.
#include <algorithm>
#include <cmath>

#include "ImagingCanvases.h"

void TImagingCanvas::GetHistogram(THistogramArray& Red, THistogramArray& Green, THistogramArray& Blue,
                                  THistogramArray& Alpha, THistogramArray& Gray) {
  CheckCanvasState();
  Red.fill(0);
  Green.fill(0);
  Blue.fill(0);
  Alpha.fill(0);
  Gray.fill(0);
  for (int32_t Y = FClipRect.Top; Y < FClipRect.Bottom; ++Y) {
    for (int32_t X = FClipRect.Left; X < FClipRect.Right; ++X) {
      TColor32Rec Color;
      Color.Color = GetPixel32(X, Y);
      ++Red[Color.R];
      ++Green[Color.G];
      ++Blue[Color.B];
      ++Alpha[Color.A];
      // Single-precision weights summed in double, as the gray conversions do; nearbyint rounds
      // halves to even.
      const double Luma = double(0.299f) * Color.R + double(0.587f) * Color.G + double(0.114f) * Color.B;
      ++Gray[size_t(std::clamp(std::nearbyint(Luma), 0.0, 255.0))];
    }
  }
}

void TImagingCanvas::FillChannel(int32_t ChannelId, uint8_t NewChannelValue) {
  CheckCanvasState();
  ImagingAssert(ChannelId >= BlueChannel && ChannelId <= AlphaChannel);
  for (int32_t Y = FClipRect.Top; Y < FClipRect.Bottom; ++Y) {
    for (int32_t X = FClipRect.Left; X < FClipRect.Right; ++X) {
      TColor32Rec Color;
      Color.Color = GetPixel32(X, Y);
      Color.Channels[ChannelId] = NewChannelValue;
      SetPixel32(X, Y, Color.Color);
    }
  }
}

void TImagingCanvas::FillChannelFP(int32_t ChannelId, float NewChannelValue) {
  CheckCanvasState();
  ImagingAssert(ChannelId >= BlueChannel && ChannelId <= AlphaChannel);
  for (int32_t Y = FClipRect.Top; Y < FClipRect.Bottom; ++Y) {
    for (int32_t X = FClipRect.Left; X < FClipRect.Right; ++X) {
      TColorFPRec Color = GetPixelFP(X, Y);
      Color.Channels[ChannelId] = NewChannelValue;
      SetPixelFP(X, Y, Color);
    }
  }
}
