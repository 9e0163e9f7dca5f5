// Rotation: exact quarter turns, and any other angle by three shears (horizontal, vertical,
// horizontal) with sub-pixel weights, which keeps every pass a one-dimensional walk.
#include "ImagingOperations.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperationsInternal.h"
#include "ImagingUtility.h"

using namespace ImagingOperationsDetail;

namespace {

// Replaces Image by a new record of the same format turned by 90, 180 or 270 degrees
// counter-clockwise; the palette moves over unchanged.
void RotateQuarterTurns(TImageData& Image, int32_t Turn) {
  const int32_t W = Image.Width, H = Image.Height;
  const int32_t Bpp = InfoOf(Image).BytesPerPixel;
  TImageData Turned;
  if (Turn == 180 || W == H)
    CreateWorkImage(W, H, Image.Format, Turned);
  else
    CreateWorkImage(H, W, Image.Format, Turned);
  try {
    DispatchPixelSize(Bpp, [&](auto Size) {
      constexpr size_t N = decltype(Size)::Bytes;
      const uint8_t* Src = static_cast<const uint8_t*>(Image.Bits);
      uint8_t* Dst = static_cast<uint8_t*>(Turned.Bits);
      if (Turn == 180) {
        const size_t Count = size_t(W) * size_t(H);
        for (size_t I = 0; I < Count; ++I) std::memcpy(Dst + I * N, Src + (Count - 1 - I) * N, N);
        return;
      }
      for (int32_t Y = 0; Y < Turned.Height; ++Y)
        for (int32_t X = 0; X < Turned.Width; ++X) {
          // 90: the rightmost source column becomes the top row; 270: the leftmost column
          // becomes the top row, read bottom to top.
          const int32_t SrcX = Turn == 90 ? W - 1 - Y : Y;
          const int32_t SrcY = Turn == 90 ? X : H - 1 - X;
          std::memcpy(Dst, Src + (size_t(SrcY) * size_t(W) + size_t(SrcX)) * N, N);
          Dst += N;
        }
    });
  } catch (...) {
    ReleaseImageData(Turned);
    throw;
  }
  FreeBlock(Image.Bits);
  FreeBlock(Turned.Palette);
  Turned.Palette = Image.Palette;
  Image = Turned;
}

// A fractional shear distance split into a whole-pixel offset and the 1..255 weight of the
// part that spills into the next pixel.
struct TShearStep {
  int32_t Offset;
  int32_t Weight;
};

TShearStep SplitShear(double Value) {
  const double Offset = std::floor(Value);
  return {int32_t(Offset), int32_t((Value - Offset) * 255 + 1)};
}

// Moves one row (Vertical false) or column (Vertical true) of Src into Dst shifted by the
// step's offset, blending every byte with the part its neighbour passed on, so the edges of
// the sheared run are antialiased.
void ShearLine(const TImageData& Src, TImageData& Dst, int32_t Line, int32_t Bpp, TShearStep Step, bool Vertical) {
  const int32_t SrcLength = Vertical ? Src.Height : Src.Width;
  const int32_t DstLength = Vertical ? Dst.Height : Dst.Width;
  auto SrcPixel = [&](int32_t I) { return Vertical ? PixelAddress(Src, Line, I, Bpp) : PixelAddress(Src, I, Line, Bpp); };
  auto DstPixel = [&](int32_t I) { return Vertical ? PixelAddress(Dst, Line, I, Bpp) : PixelAddress(Dst, I, Line, Bpp); };
  int32_t OldLeft[4] = {0, 0, 0, 0};
  int32_t Left[4];
  uint8_t Pixel[4];
  for (int32_t I = 0; I < SrcLength; ++I) {
    std::memcpy(Pixel, SrcPixel(I), size_t(Bpp));
    for (int32_t K = 0; K < Bpp; ++K) Left[K] = (Pixel[K] * Step.Weight) >> 8;
    const int64_t Target = int64_t(I) + Step.Offset;
    if (Target >= 0 && Target < DstLength) {
      for (int32_t K = 0; K < Bpp; ++K) {
        const int32_t Value = Pixel[K] - (Left[K] - OldLeft[K]);
        Pixel[K] = uint8_t(Value < 0 ? 0 : Value > 255 ? 255 : Value);
      }
      std::memcpy(DstPixel(int32_t(Target)), Pixel, size_t(Bpp));
    }
    std::memcpy(OldLeft, Left, sizeof Left);
  }
  const int64_t Trailing = int64_t(SrcLength) + Step.Offset;
  if (Trailing >= 0 && Trailing < DstLength) {
    uint8_t* Out = DstPixel(int32_t(Trailing));
    for (int32_t K = 0; K < Bpp; ++K) Out[K] = uint8_t(OldLeft[K]);
  }
}

bool IsShearedDirectly(TImageFormat Format) {
  using F = TImageFormat;
  switch (Format) {
  case F::Gray8: case F::A8Gray8: case F::Gray16: case F::Gray32: case F::A16Gray16:
  case F::R8G8B8: case F::A8R8G8B8: case F::X8R8G8B8:
    return true;
  default:
    return false;
  }
}

int32_t CheckedExtent(double Value) {
  if (!(Value >= 0 && Value < double(INT32_MAX)))
    throw EImagingError("The rotated image would be too large.");
  return int32_t(Value);
}

// Rotation by an angle in (-45, 45] or (315, 360) degrees through three shears. The result
// is larger than the source; pixels no source pixel reaches stay zero.
void ShearRotate(TImageData& Image, float Angle) {
  if (!IsShearedDirectly(Image.Format)) ConvertImageData(Image, TImageFormat::A8R8G8B8);
  const TImageFormat Format = Image.Format;
  const int32_t Bpp = InfoOf(Image).BytesPerPixel;
  const float Radians = float(Angle * std::numbers::pi / 180);
  const float S = float(std::sin(double(Radians)));
  const float C = float(std::cos(double(Radians)));
  const float T = float(std::sin(Radians / 2.0) / std::cos(Radians / 2.0));
  const int32_t W = Image.Width, H = Image.Height;

  TImageData First, Second;
  try {
    const int32_t W1 = CheckedExtent(double(H) * std::fabs(T) + W + 0.5);
    CreateWorkImage(W1, H, Format, First);
    for (int32_t I = 0; I < H; ++I) {
      const double V = T >= 0 ? T * (I + 0.5) : T * (I - H + 0.5);
      ShearLine(Image, First, I, Bpp, SplitShear(V), false);
    }
    ReleaseImageData(Image);

    const int32_t H2 = CheckedExtent(double(W) * std::fabs(S) + double(H) * C + 0.5) + 1;
    CreateWorkImage(W1, H2, Format, Second);
    double V = S >= 0 ? double(S) * (W - 1) : -double(S) * (W - W1);
    for (int32_t I = 0; I < W1; ++I) {
      ShearLine(First, Second, I, Bpp, SplitShear(V), true);
      V -= S;
    }
    ReleaseImageData(First);

    const int32_t W3 = CheckedExtent(double(H) * std::fabs(S) + double(W) * C + 0.5) + 1;
    CreateWorkImage(W3, H2, Format, Image);
    V = S >= 0 ? -double(T) * S * (W - 1) : double(T) * (-double(S) * (W - 1) + 1 - H2);
    for (int32_t I = 0; I < H2; ++I) {
      ShearLine(Second, Image, I, Bpp, SplitShear(V), false);
      V += T;
    }
    ReleaseImageData(Second);
  } catch (...) {
    ReleaseImageData(First);
    ReleaseImageData(Second);
    throw;
  }
}

} // namespace

void RotateImageData(TImageData& Image, float Angle) {
  if (!IsImageDataValid(Image)) return;
  // An angle that is not a number (or infinite) names no rotation.
  if (!std::isfinite(Angle)) return;
  // A valid record may have no pixels at all; it looks the same at every angle.
  if (Image.Width <= 0 || Image.Height <= 0) return;
  try {
    // fmod gives exactly what subtracting or adding 360 until the angle lies in [0, 360)
    // gives, without looping forever on huge angles where x - 360 == x.
    Angle = std::fmod(Angle, 360.0f);
    if (Angle < 0) Angle += 360;
    if (Angle == 0 || std::fabs(Angle) == 360) return;

    const TImageFormat OriginalFormat = Image.Format;
    if (InfoOf(Image).IsSpecial) ConvertImageData(Image, TImageFormat::Default);

    if (Angle > 45 && Angle <= 135) {
      RotateQuarterTurns(Image, 90);
      Angle -= 90;
    } else if (Angle > 135 && Angle <= 225) {
      RotateQuarterTurns(Image, 180);
      Angle -= 180;
    } else if (Angle > 225 && Angle <= 315) {
      RotateQuarterTurns(Image, 270);
      Angle -= 270;
    }
    if (Angle != 0) ShearRotate(Image, Angle);

    if (Image.Format != OriginalFormat) ConvertImageData(Image, OriginalFormat);
  } catch (...) {
    PrefixCurrentException("Error while rotating image %s by %.2n degrees", {DescribeImageData(Image), double(Angle)});
  }
}
