// Nearest-neighbour stretching and separable kernel resampling.
#include "ImagingResampling.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "ImagingColorReduction.h"
#include "ImagingErrors.h"
#include "ImagingFormatTable.h"

// Filled by InitResampling and indexed by the values ResizeFilterKernelIndex returns; KernelRadii
// holds each kernel's support at the same index.
TKernelFunction KernelTable[KernelCount];
float KernelRadii[KernelCount];

namespace {

constexpr double Pi = std::numbers::pi;

// sinc(0) is taken as its limit 1, which avoids computing 0 / 0.
double Sinc(double T) {
  if (T == 0) return 1;
  return std::sin(Pi * T) / (Pi * T);
}

// Rows are assumed to be exactly Width * Bpp bytes apart. Offsets are computed in size_t so that
// large images do not overflow 32-bit arithmetic.
uint8_t* PixelAt(const TImageData& Image, int32_t X, int32_t Y, int32_t Bpp) {
  return static_cast<uint8_t*>(Image.Bits) + (size_t(Y) * size_t(Image.Width) + size_t(X)) * size_t(Bpp);
}

// Unlike RectInsideImage, this requires positive sizes; the stretchers divide by the destination
// sizes.
bool RectInside(const TImageData& Image, int32_t X, int32_t Y, int32_t Width, int32_t Height) {
  return X >= 0 && Y >= 0 && Width > 0 && Height > 0 && int64_t(X) + Width <= Image.Width &&
         int64_t(Y) + Height <= Image.Height;
}

// Both rectangles must lie inside their images and the images share one ordinary format.
const TImageFormatInfo& CheckStretchArguments(const TImageData& SrcImage, int32_t SrcX, int32_t SrcY,
                                              int32_t SrcWidth, int32_t SrcHeight, const TImageData& DstImage,
                                              int32_t DstX, int32_t DstY, int32_t DstWidth, int32_t DstHeight) {
  ImagingAssert(SrcImage.Format == DstImage.Format);
  PImageFormatInfo Info = GetFormatInfo(SrcImage.Format);
  ImagingAssert(Info != nullptr && !Info->IsSpecial);
  ImagingAssert(RectInside(SrcImage, SrcX, SrcY, SrcWidth, SrcHeight));
  ImagingAssert(RectInside(DstImage, DstX, DstY, DstWidth, DstHeight));
  return *Info;
}

// Copies one destination row from a source row through a precomputed table of source columns.
template <size_t N> void StretchRow(uint8_t* Dst, const uint8_t* SrcRow, const int32_t* Columns, int32_t Count) {
  // N is a compile-time constant, so each memcpy is a fixed-size copy. Columns holds source column
  // offsets relative to SrcRow.
  for (int32_t C = 0; C < Count; ++C, Dst += N) std::memcpy(Dst, SrcRow + size_t(Columns[C]) * N, N);
}

using TStretchRow = void (*)(uint8_t*, const uint8_t*, const int32_t*, int32_t);

// Only these pixel sizes have a row copier; any other size throws EImagingError.
TStretchRow SelectStretchRow(int32_t Bpp) {
  switch (Bpp) {
  case 1: return StretchRow<1>;
  case 2: return StretchRow<2>;
  case 3: return StretchRow<3>;
  case 4: return StretchRow<4>;
  case 6: return StretchRow<6>;
  case 8: return StretchRow<8>;
  case 12: return StretchRow<12>;
  case 16: return StretchRow<16>;
  default: throw EImagingError(FormatText("Pixels of %d bytes cannot be stretched.", {Bpp}));
  }
}

// Positions beyond the edge of the whole source wrap around to the other side.
int32_t WrapPosition(int32_t J, int32_t Extent) {
  // In C++, % keeps the sign of J, so a negative remainder is shifted up: J = -1 with Extent 10
  // gives 9, and J = 12 gives 2.
  const int32_t R = J % Extent;
  return R < 0 ? R + Extent : R;
}

// Makes the weights of a cluster sum to exactly 1 by correcting its middle point.
void NormalizeCluster(TCluster& Cluster) {
  if (Cluster.empty()) return;
  float Sum = 0;
  for (const TPointRec& Point : Cluster) Sum += Point.Weight;
  // Sampled kernels seldom sum to exactly 1, which would darken or brighten flat areas. The whole
  // difference goes to the middle point, index (size - 1) / 2 (index 1 of 4), so a sum of 0.98
  // adds 0.02 there.
  if (Sum != 1) Cluster[(Cluster.size() - 1) / 2].Weight -= Sum - 1;
}

} // namespace

// The interval is open at -0.5 and closed at 0.5, so a sample exactly between two pixels counts on
// one side only.
float BoxKernel(float X) { return X > -0.5f && X <= 0.5f ? 1.0f : 0.0f; }

float TriangleKernel(float X) {
  const float A = std::fabs(X);
  return A < 1 ? 1 - A : 0;
}

float CosineKernel(float X) {
  if (std::fabs(X) >= 1) return 0;
  return float((std::cos(Pi * X) + 1) / 2);
}

float HermiteKernel(float X) {
  const float A = std::fabs(X);
  return A < 1 ? (2 * A - 3) * A * A + 1 : 0;
}

float QuadraticKernel(float X) {
  const float A = std::fabs(X);
  if (A < 0.5f) return 0.75f - A * A;
  if (A < 1.5f) return 0.5f * (A - 1.5f) * (A - 1.5f);
  return 0;
}

// exp(-2x²) has area sqrt(pi/2), so the factor sqrt(2/pi) gives the kernel an area of 1. It never
// reaches 0, so the radius of 1.25 in InitResampling cuts it off.
float GaussianKernel(float X) { return float(std::exp(-2.0 * X * X) * std::sqrt(2 / Pi)); }

float BSplineKernel(float X) {
  const float A = std::fabs(X);
  // Cubic B-spline: smooth, but its value at 0 is 2/3, so it does not pass through the samples.
  if (A < 1) return A * A * A / 2 - A * A + 2.0f / 3;
  if (A < 2) return (2 - A) * (2 - A) * (2 - A) / 6;
  return 0;
}

float Lanczos3Kernel(float X) {
  if (std::fabs(X) >= 3) return 0;
  return float(Sinc(X) * Sinc(X / 3.0));
}

// Mitchell-Netravali cubic with B = C = 1/3.
float MitchellKernel(float X) {
  const float A = std::fabs(X);
  if (A < 1) return (7 * A * A * A - 12 * A * A + 16.0f / 3) / 6;
  if (A < 2) return (-(7.0f / 3) * A * A * A + 12 * A * A - 20 * A + 32.0f / 3) / 6;
  return 0;
}

// Catmull-Rom cubic (B = 0, C = 1/2): 1 at 0 and 0 at every other integer, so it reproduces the
// samples.
float CatmullRomKernel(float X) {
  const float A = std::fabs(X);
  if (A < 1) return ((3 * A - 5) * A * A + 2) / 2;
  if (A < 2) return (A * (A * (5 - A) - 8) + 4) / 2;
  return 0;
}

// Triangle for bilinear, Catmull-Rom for bicubic and Lanczos3 for lanczos; -1 means the filter has
// no kernel here.
int32_t ResizeFilterKernelIndex(TResizeFilter Filter) {
  switch (Filter) {
  case rfBilinear: return 1;
  case rfBicubic: return 9;
  case rfLanczos: return 7;
  default: return -1;
  }
}

void InitResampling() {
  const TKernelFunction Kernels[KernelCount] = {BoxKernel,      TriangleKernel, CosineKernel,   HermiteKernel,
                                                QuadraticKernel, GaussianKernel, BSplineKernel,  Lanczos3Kernel,
                                                MitchellKernel, CatmullRomKernel};
  // Radii line up with Kernels by position. Each is the distance beyond which BuildResampleMap
  // stops sampling that kernel.
  const float Radii[KernelCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.5f, 1.25f, 2.0f, 3.0f, 2.0f, 2.0f};
  for (int32_t I = 0; I < KernelCount; ++I) {
    KernelTable[I] = Kernels[I];
    KernelRadii[I] = Radii[I];
  }
}

void FreeResampling() { FreeColorReductionState(); }

void BuildResampleMap(int32_t DstLow, int32_t DstHigh, int32_t SrcLow, int32_t SrcHigh, int32_t SrcImageExtent,
                      TKernelFunction Kernel, float Radius, bool WrapEdges, TMappingTable& Map) {
  Map.clear();
  const int64_t DstSize = int64_t(DstHigh) - DstLow;
  const int64_t SrcSize = int64_t(SrcHigh) - SrcLow;
  // An empty destination or source range leaves Map empty.
  if (DstSize <= 0 || SrcSize <= 0) return;
  // A single source pixel needs no filtering, so every destination pixel takes it with weight 1.
  if (SrcSize == 1) {
    Map.assign(size_t(DstSize), TCluster{TPointRec{SrcLow, 1.0f}});
    return;
  }
  ImagingAssert(Kernel != nullptr);
  // Clamps to the source rectangle, not the whole image, so the rectangle's edge pixels repeat.
  auto Clamp = [&](int64_t J) { return int32_t(J < SrcLow ? SrcLow : J >= SrcHigh ? SrcHigh - 1 : J); };
  const float Scale = float(DstSize) / float(SrcSize);
  Map.resize(size_t(DstSize));

  if (Scale < 1) {
    // Shrinking: the kernel is stretched over 1/Scale source pixels so every source pixel
    // contributes.
    const float Width = Radius / Scale;
    for (int64_t I = 0; I < DstSize; ++I) {
      TCluster& Cluster = Map[size_t(I)];
      // Shrinking 10 source pixels to 4 gives Scale = 0.4. Pixel 0 is then centred at SrcLow +
      // 0.75, and the kernel reaches Radius / 0.4 = 2.5 * Radius source pixels each way.
      const float Center = float(SrcLow) - 0.5f + (float(I) + 0.5f) / Scale;
      const int64_t Left = int64_t(std::floor(Center - Width));
      const int64_t Right = int64_t(std::ceil(Center + Width));
      for (int64_t J = Left; J <= Right; ++J) {
        // Multiplying by Scale keeps the widened kernel's total weight near 1.
        const float Weight = Scale * Kernel(Scale * (Center - float(J)));
        if (Weight != 0) Cluster.push_back({Clamp(J), Weight});
      }
      // If every sample fell on a zero of the kernel, source pixel floor(Center) is taken with
      // weight 1.
      if (Cluster.empty())
        Cluster.push_back({Clamp(int64_t(std::floor(Center))), 1.0f});
      else
        NormalizeCluster(Cluster);
    }
    return;
  }

  // Enlarging or equal size: the kernel keeps its own width and each destination centre is mapped
  // back into the source. For 4 to 10 pixels, InvScale = 0.4 and pixel 0 is centred at SrcLow -
  // 0.3.
  const float InvScale = 1 / Scale;
  for (int64_t I = 0; I < DstSize; ++I) {
    TCluster& Cluster = Map[size_t(I)];
    const float Center = float(SrcLow) - 0.5f + (float(I) + 0.5f) * InvScale;
    const int64_t Left = int64_t(std::floor(Center - Radius));
    const int64_t Right = int64_t(std::ceil(Center + Radius));
    for (int64_t J = Left; J <= Right; ++J) {
      const float Weight = Kernel(Center - float(J));
      if (Weight == 0) continue;
      int32_t Pos;
      // Wrapping applies only to positions outside the whole image. Positions inside the image but
      // outside the rectangle are still clamped, and the shrinking branch always clamps.
      if (WrapEdges && SrcImageExtent > 0 && (J < 0 || J >= SrcImageExtent))
        Pos = WrapPosition(int32_t(J), SrcImageExtent);
      else
        Pos = Clamp(J);
      Cluster.push_back({Pos, Weight});
    }
    NormalizeCluster(Cluster);
  }
}

// Low and High are written only when some cluster holds a point, so callers seed them with
// fallback values first.
void ResampleMapBounds(const TMappingTable& Map, int32_t& Low, int32_t& High) {
  bool Found = false;
  int32_t MinPos = 0, MaxPos = 0;
  for (const TCluster& Cluster : Map)
    for (const TPointRec& Point : Cluster) {
      if (!Found || Point.Pos < MinPos) MinPos = Point.Pos;
      if (!Found || Point.Pos > MaxPos) MaxPos = Point.Pos;
      Found = true;
    }
  if (Found) {
    Low = MinPos;
    High = MaxPos;
  }
}

void NearestStretchRect(const TImageData& SrcImage, int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                        TImageData& DstImage, int32_t DstX, int32_t DstY, int32_t DstWidth, int32_t DstHeight) {
  const TImageFormatInfo& Info =
      CheckStretchArguments(SrcImage, SrcX, SrcY, SrcWidth, SrcHeight, DstImage, DstX, DstY, DstWidth, DstHeight);
  const int32_t Bpp = Info.BytesPerPixel;
  const TStretchRow CopyRow = SelectStretchRow(Bpp);
  // 16.16 fixed-point steps, held in 64 bits so that sources of 32768 pixels and more do not
  // overflow the step.
  const int64_t XStep = int64_t(SrcWidth) * 65536 / DstWidth;
  const int64_t YStep = int64_t(SrcHeight) * 65536 / DstHeight;
  std::vector<int32_t> Columns(static_cast<size_t>(DstWidth));
  int64_t X = 0;
  // Column C samples source column (C * XStep) >> 16. For 3 source columns stretched to 4, XStep
  // is 49152 and the columns are 0, 0, 1, 2.
  for (int32_t C = 0; C < DstWidth; ++C, X += XStep) Columns[size_t(C)] = int32_t(X >> 16);

  const size_t RowBytes = size_t(DstWidth) * size_t(Bpp);
  int64_t Y = 0;
  int32_t PreviousSrcRow = -1;
  for (int32_t R = 0; R < DstHeight; ++R, Y += YStep) {
    const int32_t SrcRow = SrcY + int32_t(Y >> 16);
    uint8_t* Dst = PixelAt(DstImage, DstX, DstY + R, Bpp);
    // When enlarging, consecutive rows often come from the same source row: copy the row
    // just produced instead of sampling it again.
    if (SrcRow == PreviousSrcRow)
      std::memcpy(Dst, PixelAt(DstImage, DstX, DstY + R - 1, Bpp), RowBytes);
    else
      CopyRow(Dst, PixelAt(SrcImage, SrcX, SrcRow, Bpp), Columns.data(), DstWidth);
    // Updated after a copy too, so in a run of equal source rows each row is copied from the
    // destination row just before it.
    PreviousSrcRow = SrcRow;
  }
}

// Separable filter. For each destination row, the vertical pass blends source rows into Line, a
// float row covering every source column MapX refers to. The horizontal pass then blends Line into
// the destination pixels.
void ResampleRect(const TImageData& SrcImage, int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                  TImageData& DstImage, int32_t DstX, int32_t DstY, int32_t DstWidth, int32_t DstHeight,
                  TKernelFunction Kernel, float Radius, bool WrapEdges) {
  const TImageFormatInfo& Info =
      CheckStretchArguments(SrcImage, SrcX, SrcY, SrcWidth, SrcHeight, DstImage, DstX, DstY, DstWidth, DstHeight);
  // Indexed pixels cannot be blended, and every pixel is read and written through the format's
  // float get and set functions.
  ImagingAssert(!Info.IsIndexed);
  ImagingAssert(Info.GetPixelFP != nullptr && Info.SetPixelFP != nullptr);
  TMappingTable MapX, MapY;
  BuildResampleMap(DstX, DstX + DstWidth, SrcX, SrcX + SrcWidth, SrcImage.Width, Kernel, Radius, WrapEdges, MapX);
  BuildResampleMap(DstY, DstY + DstHeight, SrcY, SrcY + SrcHeight, SrcImage.Height, Kernel, Radius, WrapEdges, MapY);
  // Empty maps arise only from empty ranges, which CheckStretchArguments asserts against; in that
  // case nothing is written.
  if (MapX.empty() || MapY.empty()) return;

  // Seeded with SrcX so Line has one entry if MapX holds no points. Afterwards the bounds span the
  // lowest to highest column referenced, which with wrapping may lie outside the source rectangle.
  int32_t XLow = SrcX, XHigh = SrcX;
  ResampleMapBounds(MapX, XLow, XHigh);
  const int32_t Bpp = Info.BytesPerPixel;
  const TGetPixelFPFunc GetPixel = Info.GetPixelFP;
  const TSetPixelFPProc SetPixel = Info.SetPixelFP;
  std::vector<TColorFPRec> Line(static_cast<size_t>(XHigh - XLow + 1));

  for (int32_t R = 0; R < DstHeight; ++R) {
    // Vertical pass: every needed source column filtered down to this destination row.
    const TCluster& Vertical = MapY[size_t(R)];
    for (int32_t X = XLow; X <= XHigh; ++X) {
      // Zero-initialised so each channel starts the weighted sum at 0.
      TColorFPRec Sum{};
      for (const TPointRec& Point : Vertical) {
        const TColorFPRec C = GetPixel(PixelAt(SrcImage, X, Point.Pos, Bpp), &Info, SrcImage.Palette);
        Sum.B += Point.Weight * C.B;
        Sum.G += Point.Weight * C.G;
        Sum.R += Point.Weight * C.R;
        Sum.A += Point.Weight * C.A;
      }
      Line[size_t(X - XLow)] = Sum;
    }
    // Horizontal pass over the line; the writer limits out-of-range values.
    for (int32_t C = 0; C < DstWidth; ++C) {
      TColorFPRec Sum{};
      for (const TPointRec& Point : MapX[size_t(C)]) {
        // Every Pos in MapX lies between XLow and XHigh, because those bounds were taken from MapX
        // itself, so the index stays inside Line.
        const TColorFPRec& V = Line[size_t(Point.Pos - XLow)];
        Sum.B += Point.Weight * V.B;
        Sum.G += Point.Weight * V.G;
        Sum.R += Point.Weight * V.R;
        Sum.A += Point.Weight * V.A;
      }
      SetPixel(PixelAt(DstImage, DstX + C, DstY + R, Bpp), &Info, DstImage.Palette, Sum);
    }
  }
}
