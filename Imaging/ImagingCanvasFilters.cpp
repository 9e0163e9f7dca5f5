// TImagingCanvas image processing: convolution, neighbourhood (non-linear) filters and point
// transforms, all inside the clip rectangle and in floating point.
#include <algorithm>

#include "ImagingCanvases.h"
#include "ImagingOperations.h"
#include "ImagingUtility.h"

namespace {

// A clone of the canvas image that the filters read from while they write the original, so
// every output pixel sees the unfiltered neighbourhood. Released on every way out.
class TSourceCopy {
public:
  // Raises before any pixel is written when the clone fails, so a filter either runs against a
  // full copy or leaves the canvas untouched.
  explicit TSourceCopy(const TImageData& Image) {
    if (!CloneImageData(Image, FCopy)) RaiseImagingError("Cannot copy the canvas image for filtering.");
  }
  ~TSourceCopy() { ReleaseImageData(FCopy); }
  // Copying is deleted so that the clone is released exactly once, by the destructor.
  TSourceCopy(const TSourceCopy&) = delete;
  TSourceCopy& operator=(const TSourceCopy&) = delete;

  // Rows are taken as packed with no padding: the offset is (Y * Width + X) * BytesPerPixel, e.g.
  // (3, 2) in a 100-pixel-wide 4-byte image is (200 + 3) * 4 = 812. There is no bounds check here;
  // callers clamp coordinates into the clip rectangle first.
  TColorFPRec Pixel(const TImageFormatInfo& Info, int32_t X, int32_t Y) const {
    const uint8_t* Bits = static_cast<const uint8_t*>(FCopy.Bits) +
                          (size_t(Y) * size_t(FCopy.Width) + size_t(X)) * size_t(Info.BytesPerPixel);
    return Info.GetPixelFP(Bits, &Info, FCopy.Palette);
  }

private:
  TImageData FCopy;
};

// The weights add up to 1, and alpha is ignored, so two pixels that differ only in alpha compare
// as equally bright.
float Luminance(const TColorFPRec& C) { return 0.299f * C.R + 0.587f * C.G + 0.114f * C.B; }

// The classic in-place quick sort (middle pivot, Hoare partition), ordering by luminance. Its
// order of equally bright pixels decides which one a median filter picks.
void QuickSortByLuminance(TDynFPPixelArray& Pixels, int32_t L, int32_t R) {
  // Recurses only into the left part and handles the right part by looping with L = I, which keeps
  // the recursion depth down. The sort is not stable.
  int32_t I;
  do {
    I = L;
    int32_t J = R;
    const float Pivot = Luminance(Pixels[size_t((L + R) >> 1)]);
    do {
      while (Luminance(Pixels[size_t(I)]) < Pivot) ++I;
      while (Luminance(Pixels[size_t(J)]) > Pivot) --J;
      if (I <= J) {
        std::swap(Pixels[size_t(I)], Pixels[size_t(J)]);
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) QuickSortByLuminance(Pixels, L, J);
    L = I;
  } while (I < R);
}

// Sorts the neighbourhood in place and takes index size / 2: the 5th of 9 for a 3x3 window, and
// the upper of the two middle values for an even count (index 2 of 4).
TColorFPRec SelectMedian(TDynFPPixelArray& Pixels) {
  QuickSortByLuminance(Pixels, 0, int32_t(Pixels.size()) - 1);
  return Pixels[Pixels.size() / 2];
}

// The strict comparison keeps the first of equally dark pixels, which is the topmost, leftmost one
// in row-major order.
TColorFPRec SelectMin(TDynFPPixelArray& Pixels) {
  size_t Best = 0;
  for (size_t I = 1; I < Pixels.size(); ++I)
    if (Luminance(Pixels[I]) < Luminance(Pixels[Best])) Best = I;
  return Pixels[Best];
}

// As in SelectMin, ties keep the first pixel in row-major order.
TColorFPRec SelectMax(TDynFPPixelArray& Pixels) {
  size_t Best = 0;
  for (size_t I = 1; I < Pixels.size(); ++I)
    if (Luminance(Pixels[I]) > Luminance(Pixels[Best])) Best = I;
  return Pixels[Best];
}

// Point transforms. Alpha passes through unless the operation is about alpha.
TColorFPRec TransformContrastBrightness(const TColorFPRec& Pixel, float P1, float P2, float) {
  TColorFPRec Result = Pixel;
  // Nothing is clamped here; values outside 0..1 go to SetPixelFP as they are.
  Result.R = Pixel.R * P1 + P2;
  Result.G = Pixel.G * P1 + P2;
  Result.B = Pixel.B * P1 + P2;
  return Result;
}

TColorFPRec TransformGamma(const TColorFPRec& Pixel, float Red, float Green, float Blue) {
  TColorFPRec Result = Pixel;
  // The exponent is the reciprocal of the argument: Red = 2 maps 0.25 to 0.5.
  Result.R = FloatPower(Pixel.R, 1.0f / Red);
  Result.G = FloatPower(Pixel.G, 1.0f / Green);
  Result.B = FloatPower(Pixel.B, 1.0f / Blue);
  return Result;
}

TColorFPRec TransformInvert(const TColorFPRec& Pixel, float, float, float) {
  TColorFPRec Result = Pixel;
  Result.R = 1.0f - Pixel.R;
  Result.G = 1.0f - Pixel.G;
  Result.B = 1.0f - Pixel.B;
  return Result;
}

TColorFPRec TransformThreshold(const TColorFPRec& Pixel, float Red, float Green, float Blue) {
  TColorFPRec Result = Pixel;
  // The test is inclusive: a threshold of 0.5 maps 0.5 to 1 and 0.49 to 0.
  Result.R = Pixel.R >= Red ? 1.0f : 0.0f;
  Result.G = Pixel.G >= Green ? 1.0f : 0.0f;
  Result.B = Pixel.B >= Blue ? 1.0f : 0.0f;
  return Result;
}

TColorFPRec TransformLevels(const TColorFPRec& Pixel, float Black, float White, float Exponent) {
  // Channels at or below Black become 0. Others are normalised to the Black..White range and
  // raised to Exponent: Black 0.2, White 0.8 and exponent 1 map 0.5 to 0.5.
  auto Level = [&](float C) { return C > Black ? FloatPower((C - Black) / (White - Black), Exponent) : 0.0f; };
  TColorFPRec Result = Pixel;
  Result.R = Level(Pixel.R);
  Result.G = Level(Pixel.G);
  Result.B = Level(Pixel.B);
  return Result;
}

TColorFPRec TransformPremultiply(const TColorFPRec& Pixel, float, float, float) {
  TColorFPRec Result = Pixel;
  Result.R = Pixel.R * Pixel.A;
  Result.G = Pixel.G * Pixel.A;
  Result.B = Pixel.B * Pixel.A;
  return Result;
}

TColorFPRec TransformUnPremultiply(const TColorFPRec& Pixel, float, float, float) {
  TColorFPRec Result = Pixel;
  // A fully transparent pixel gets zero colour instead of a division by zero.
  Result.R = Pixel.A != 0.0f ? Pixel.R / Pixel.A : 0.0f;
  Result.G = Pixel.A != 0.0f ? Pixel.G / Pixel.A : 0.0f;
  Result.B = Pixel.A != 0.0f ? Pixel.B / Pixel.A : 0.0f;
  return Result;
}

} // namespace

void TImagingCanvas::ApplyConvolution(const int32_t* Kernel, int32_t KernelSize, int32_t Divisor, float Bias,
                                      bool ClampChannels) {
  CheckCanvasState();
  ImagingAssertMsg(Kernel != nullptr && KernelSize > 0, "Convolution needs a kernel of positive size.");
  const TRect Clip = FClipRect;
  // Returns before the image is cloned when the clip rectangle is empty.
  if (Clip.Left >= Clip.Right || Clip.Top >= Clip.Bottom) return;
  const TSourceCopy Source(*FPData);
  // Any Divisor below 2 (0, 1 or negative) means the sum is not scaled.
  const float Scale = Divisor >= 2 ? 1.0f / float(Divisor) : 1.0f;
  // Centres the kernel: size 3 covers offsets -1..1, while an even size 4 covers -2..1.
  const int32_t Reach = KernelSize / 2;
  for (int32_t Y = Clip.Top; Y < Clip.Bottom; ++Y) {
    for (int32_t X = Clip.Left; X < Clip.Right; ++X) {
      float SumR = 0.0f, SumG = 0.0f, SumB = 0.0f;
      for (int32_t R = 0; R < KernelSize; ++R) {
        // Neighbours beyond the clip edges are replaced by the nearest edge pixel inside the clip,
        // so pixels outside the clip rectangle never contribute.
        const int32_t NY = std::clamp(Y + R - Reach, Clip.Top, Clip.Bottom - 1);
        for (int32_t C = 0; C < KernelSize; ++C) {
          const int32_t NX = std::clamp(X + C - Reach, Clip.Left, Clip.Right - 1);
          const TColorFPRec Neighbour = Source.Pixel(FFormatInfo, NX, NY);
          const float Weight = float(Kernel[R * KernelSize + C]);
          SumR += Weight * Neighbour.R;
          SumG += Weight * Neighbour.G;
          SumB += Weight * Neighbour.B;
        }
      }
      TColorFPRec Result;
      Result.R = SumR * Scale + Bias;
      Result.G = SumG * Scale + Bias;
      Result.B = SumB * Scale + Bias;
      // Only R, G and B are convolved; alpha is copied from the unfiltered pixel.
      Result.A = Source.Pixel(FFormatInfo, X, Y).A;
      // The 3x3 and 5x5 wrappers always ask for clamping to 0..1.
      if (ClampChannels)
        for (float& Channel : Result.Channels) Channel = std::clamp(Channel, 0.0f, 1.0f);
      FFormatInfo.SetPixelFP(PixelPtr(X, Y), &FFormatInfo, FPData->Palette, Result);
    }
  }
}

void TImagingCanvas::ApplyConvolution3x3(const TConvolutionFilter3x3& Filter) {
  ApplyConvolution(Filter.Kernel, 3, Filter.Divisor, Filter.Bias, true);
}

void TImagingCanvas::ApplyConvolution5x5(const TConvolutionFilter5x5& Filter) {
  ApplyConvolution(Filter.Kernel, 5, Filter.Divisor, Filter.Bias, true);
}

void TImagingCanvas::ApplyNonLinearFilter(int32_t FilterSize, const TSelectPixelFunction& SelectFunc) {
  CheckCanvasState();
  ImagingAssertMsg(FilterSize > 0 && SelectFunc, "Non-linear filter needs a positive size and a selector.");
  const TRect Clip = FClipRect;
  if (Clip.Left >= Clip.Right || Clip.Top >= Clip.Bottom) return;
  // Reading from the copy means that outputs already written never feed into later neighbourhoods.
  const TSourceCopy Source(*FPData);
  const int32_t Reach = FilterSize / 2;
  TDynFPPixelArray Pixels(size_t(FilterSize) * size_t(FilterSize));
  for (int32_t Y = Clip.Top; Y < Clip.Bottom; ++Y) {
    for (int32_t X = Clip.Left; X < Clip.Right; ++X) {
      // The selector gets a non-const reference and could change the array's length; resizing each
      // time restores the FilterSize x FilterSize count it expects.
      Pixels.resize(size_t(FilterSize) * size_t(FilterSize));
      size_t I = 0;
      for (int32_t R = 0; R < FilterSize; ++R) {
        const int32_t NY = std::clamp(Y + R - Reach, Clip.Top, Clip.Bottom - 1);
        for (int32_t C = 0; C < FilterSize; ++C)
          Pixels[I++] = Source.Pixel(FFormatInfo, std::clamp(X + C - Reach, Clip.Left, Clip.Right - 1), NY);
      }
      // Unlike convolution, the chosen pixel's alpha is written along with its colour.
      FFormatInfo.SetPixelFP(PixelPtr(X, Y), &FFormatInfo, FPData->Palette, SelectFunc(Pixels));
    }
  }
}

void TImagingCanvas::ApplyMedianFilter(int32_t FilterSize) { ApplyNonLinearFilter(FilterSize, SelectMedian); }

void TImagingCanvas::ApplyMinFilter(int32_t FilterSize) { ApplyNonLinearFilter(FilterSize, SelectMin); }

void TImagingCanvas::ApplyMaxFilter(int32_t FilterSize) { ApplyNonLinearFilter(FilterSize, SelectMax); }

// Works in place with no copy, because each output depends only on its own pixel. When the clip
// rectangle is empty, nothing runs.
void TImagingCanvas::PointTransform(const TPointTransformFunction& Transform, float Param1, float Param2,
                                    float Param3) {
  CheckCanvasState();
  ImagingAssertMsg(bool(Transform), "Point transform needs a function.");
  for (int32_t Y = FClipRect.Top; Y < FClipRect.Bottom; ++Y) {
    for (int32_t X = FClipRect.Left; X < FClipRect.Right; ++X) {
      uint8_t* Pixel = PixelPtr(X, Y);
      const TColorFPRec Color = FFormatInfo.GetPixelFP(Pixel, &FFormatInfo, FPData->Palette);
      FFormatInfo.SetPixelFP(Pixel, &FFormatInfo, FPData->Palette, Transform(Color, Param1, Param2, Param3));
    }
  }
}

void TImagingCanvas::ModifyContrastBrightness(float Contrast, float Brightness) {
  // Contrast 50 and Brightness 10 give P1 = 1.5 and P2 = 0.1, so a channel of 0.4 becomes 0.7.
  PointTransform(TransformContrastBrightness, 1.0f + Contrast / 100.0f, Brightness / 100.0f, 0.0f);
}

void TImagingCanvas::GammaCorection(float Red, float Green, float Blue) {
  PointTransform(TransformGamma, Red, Green, Blue);
}

// TFastARGB32Canvas overrides this path with an integer XOR over the same clip rectangle.
void TImagingCanvas::InvertColors() { PointTransform(TransformInvert, 0.0f, 0.0f, 0.0f); }

void TImagingCanvas::Threshold(float Red, float Green, float Blue) {
  PointTransform(TransformThreshold, Red, Green, Blue);
}

void TImagingCanvas::AdjustColorLevels(float BlackPoint, float WhitePoint, float MidPoint) {
  // MidPoint is passed as an exponent of 1 / MidPoint, so MidPoint 2 gives an exponent of 0.5,
  // which maps a normalised 0.25 to 0.5.
  PointTransform(TransformLevels, BlackPoint, WhitePoint, 1.0f / MidPoint);
}

// For example, (R 1, G 0.5, B 0) with alpha 0.5 becomes (0.5, 0.25, 0), and alpha is kept.
void TImagingCanvas::PremultiplyAlpha() { PointTransform(TransformPremultiply, 0.0f, 0.0f, 0.0f); }

void TImagingCanvas::UnPremultiplyAlpha() { PointTransform(TransformUnPremultiply, 0.0f, 0.0f, 0.0f); }
