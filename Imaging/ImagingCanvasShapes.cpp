// TImagingCanvas shapes: Bresenham lines (with wide pens), ellipses and flood fill.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ImagingCanvases.h"

namespace {

// Restores a flag on every way out, also when drawing raises.
class TFlagGuard {
public:
  explicit TFlagGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TFlagGuard() { FFlag = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  bool& FFlag;
};

int64_t Abs64(int64_t V) { return V < 0 ? -V : V; }

} // namespace

void TImagingCanvas::Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  CheckCanvasState();
  if (FPenMode == pmClear) return;
  if (X1 == X2) {
    VertLine(X1, Y1, Y2);
    return;
  }
  if (Y1 == Y2) {
    HorzLine(X1, X2, Y1);
    return;
  }
  if (FPenWidth > 1 && !FLineRecursion) {
    // A wide pen is drawn as parallel one-pixel lines: Half on the positive side and Half - 1
    // (even widths) or Half (odd widths) on the negative side, plus the centre line below.
    const TFlagGuard Recursion(FLineRecursion);
    const bool Steep = Abs64(int64_t(Y2) - Y1) > Abs64(int64_t(X2) - X1);
    const int64_t Half = FPenWidth / 2;
    const int64_t NegativeCount = FPenWidth % 2 == 0 ? Half - 1 : Half;
    auto DrawOffset = [&](int64_t Offset) {
      if (Steep)
        DrawLineCore(int64_t(X1) + Offset, Y1, int64_t(X2) + Offset, Y2);
      else
        DrawLineCore(X1, int64_t(Y1) + Offset, X2, int64_t(Y2) + Offset);
    };
    for (int64_t D = 1; D <= NegativeCount; ++D) DrawOffset(-D);
    for (int64_t D = 1; D <= Half; ++D) DrawOffset(D);
  }
  DrawLineCore(X1, Y1, X2, Y2);
}

void TImagingCanvas::DrawLineCore(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2) {
  const TRect& Clip = FClipRect;
  if ((X1 < Clip.Left && X2 < Clip.Left) || (X1 >= Clip.Right && X2 >= Clip.Right) ||
      (Y1 < Clip.Top && Y2 < Clip.Top) || (Y1 >= Clip.Bottom && Y2 >= Clip.Bottom))
    return;
  ColorToNative(FPenColorFP, FNativeColor);
  const bool Steep = Abs64(Y2 - Y1) > Abs64(X2 - X1);
  if (Steep) {
    std::swap(X1, Y1);
    std::swap(X2, Y2);
  }
  if (X1 > X2) {
    std::swap(X1, X2);
    std::swap(Y1, Y2);
  }
  const int64_t DeltaX = X2 - X1, DeltaY = Abs64(Y2 - Y1);
  const int64_t YStep = Y1 < Y2 ? 1 : -1;
  // Only the part of the major axis inside the clip rectangle is walked. The error term there
  // is what the walk from X1 would have reached: after n steps y has moved
  // floor((2 n dy + dx) / (2 dx)) times, so far-away end points cost nothing.
  const int64_t MajorMin = Steep ? Clip.Top : Clip.Left, MajorMax = Steep ? Clip.Bottom : Clip.Right;
  const int64_t MinorMin = Steep ? Clip.Left : Clip.Top, MinorMax = Steep ? Clip.Right : Clip.Bottom;
  const int64_t First = std::max(X1, MajorMin), Last = std::min(X2, MajorMax - 1);
  if (First > Last || DeltaX == 0) return;
  const __int128 Steps = First - X1;
  const __int128 Moves = (2 * Steps * DeltaY + DeltaX) / (2 * __int128(DeltaX));
  int64_t Y = Y1 + YStep * int64_t(Moves);
  int64_t Error = int64_t(Steps * DeltaY - Moves * DeltaX);
  for (int64_t X = First; X <= Last; ++X) {
    if ((YStep > 0 && Y >= MinorMax) || (YStep < 0 && Y < MinorMin)) break; // left the clip for good
    if (Steep)
      PlotNative(int32_t(Y), int32_t(X), FNativeColor);
    else
      PlotNative(int32_t(X), int32_t(Y), FNativeColor);
    Error += DeltaY;
    if (2 * Error >= DeltaX) {
      Y += YStep;
      Error -= DeltaX;
    }
  }
}

namespace {

constexpr int64_t NeverVisible = INT64_MAX / 4;

// How many of the next steps keep a row or column that moves by Dir (+1 or -1) per step
// outside [Lo, Hi).
int64_t HiddenSteps(int64_t Pos, int64_t Dir, int64_t Lo, int64_t Hi) {
  if (Dir > 0) {
    if (Pos + 1 >= Hi) return NeverVisible;
    return Pos + 1 >= Lo ? 0 : Lo - Pos - 1;
  }
  if (Pos - 1 < Lo) return NeverVisible;
  return Pos - 1 < Hi ? 0 : Pos - Hi;
}

bool Hidden(int64_t Pos, int64_t Lo, int64_t Hi) { return Pos < Lo || Pos >= Hi; }

// The largest k in 0..Limit for which Holds(k) is true, for a Holds that is true up to some k.
template <class F> int64_t LargestHolding(int64_t Limit, F Holds) {
  int64_t Low = 0, High = Limit;
  while (Low < High) {
    const int64_t Mid = Low + (High - Low + 1) / 2;
    if (Holds(Mid))
      Low = Mid;
    else
      High = Mid - 1;
  }
  return Low;
}

} // namespace

// Jumps over runs of ellipse steps whose pixels all fall outside the clip rectangle, with the
// closed forms of the step recurrences, so a huge ellipse costs about as much as a small one.
// The state after a jump is exactly what the single steps would have left.
void TImagingCanvas::SkipHiddenEllipseSteps(__int128& T, __int128& G, __int128& F, int64_t& A, __int128 A2,
                                            __int128 B2, int64_t& UpperRow, int64_t& LowerRow, int64_t& LeftCol,
                                            int64_t& RightCol) const {
  const TRect& Clip = FClipRect;
  if (T > 0) {
    // Steps that only move the rows: after m of them T = T - m (A2 + F) - A2 m (m - 1) / 2,
    // and each stays row-only while that is still positive.
    // Each such step takes at least A2 off T, and T never exceeds a b^2, so at most
    // b^2 / a + 1 of them can follow; that bound also keeps the products below 2^127.
    const int64_t Possible = int64_t(std::min<__int128>(T / A2 + 1, NeverVisible));
    const int64_t Limit = std::min({Possible, HiddenSteps(UpperRow, -1, Clip.Top, Clip.Bottom),
                                    HiddenSteps(LowerRow, 1, Clip.Top, Clip.Bottom)});
    auto RowsAfter = [&](int64_t M) { return T - __int128(M) * (A2 + F) - A2 * M * (M - 1) / 2; };
    const int64_t M = LargestHolding(Limit, [&](int64_t K) { return RowsAfter(K) > 0; });
    T = RowsAfter(M);
    F = F + A2 * M;
    UpperRow -= M;
    LowerRow += M;
    return;
  }
  // Steps that only move the columns: before step j (0-based) T = T + j G - B2 j (j + 1) / 2,
  // which grows with j; each stays column-only while that is not positive.
  int64_t Limit = A;
  if (!Hidden(UpperRow, Clip.Top, Clip.Bottom) || !Hidden(LowerRow, Clip.Top, Clip.Bottom))
    Limit = std::min({Limit, HiddenSteps(LeftCol, 1, Clip.Left, Clip.Right),
                      HiddenSteps(RightCol, -1, Clip.Left, Clip.Right)});
  auto ColumnsBefore = [&](int64_t J) { return T + __int128(J) * G - B2 * J * (J + 1) / 2; };
  const int64_t K = LargestHolding(Limit, [&](int64_t Steps) { return ColumnsBefore(Steps - 1) <= 0; });
  T = ColumnsBefore(K);
  G = G - B2 * K;
  A -= K;
  LeftCol += K;
  RightCol -= K;
}

void TImagingCanvas::Ellipse(const TRect& Rect) {
  CheckCanvasState();
  alignas(16) uint8_t PenNative[sizeof(FNativeColor)], FillNative[sizeof(FNativeColor)];
  ColorToNative(FPenColorFP, PenNative);
  ColorToNative(FFillColorFP, FillNative);
  const int32_t Bpp = FFormatInfo.BytesPerPixel;
  int64_t Left = std::min(Rect.Left, Rect.Right), Right = std::max(Rect.Left, Rect.Right);
  int64_t Top = std::min(Rect.Top, Rect.Bottom), Bottom = std::max(Rect.Top, Rect.Bottom);
  // 128-bit terms: a x b^2 exceeds 64 bits for rectangles near the 32-bit limits.
  int64_t A = (Right - Left) / 2;
  const int64_t B = (Bottom - Top) / 2;
  const __int128 A2 = __int128(A) * A, B2 = __int128(B) * B;
  int64_t UpperRow = Top + B, LowerRow = Top + B;
  int64_t LeftCol = Left, RightCol = Right;
  __int128 T = A * B2, G = T, F = 0;

  auto Span = [&](int64_t Row) {
    if (Row < FClipRect.Top || Row >= FClipRect.Bottom) return;
    FillHorzSpan(int32_t(std::clamp<int64_t>(LeftCol, INT32_MIN, INT32_MAX)),
                 int32_t(std::clamp<int64_t>(RightCol, INT32_MIN, INT32_MAX)), int32_t(Row), FillNative, Bpp);
  };
  auto Plot = [&](int64_t X, int64_t Y) {
    if (X >= FClipRect.Left && X < FClipRect.Right && Y >= FClipRect.Top && Y < FClipRect.Bottom)
      PlotNative(int32_t(X), int32_t(Y), PenNative);
  };

  if (FFillMode != fmClear) Span(UpperRow);
  Plot(LeftCol, UpperRow);
  Plot(RightCol, UpperRow);
  while (A > 0) {
    // Rows only move outwards: once both have left the clip rectangle nothing more shows.
    if (UpperRow < FClipRect.Top && LowerRow >= FClipRect.Bottom) break;
    SkipHiddenEllipseSteps(T, G, F, A, A2, B2, UpperRow, LowerRow, LeftCol, RightCol);
    if (A <= 0) break;
    bool RowStep = false;
    if (T > 0) {
      T = T - A2 - F;
      RowStep = true;
    }
    if (T <= 0) {
      T = T + G - B2;
      G = G - B2;
      A = A - 1;
      ++LeftCol;
      --RightCol;
    }
    if (RowStep) {
      F = F + A2;
      --UpperRow;
      ++LowerRow;
      if (FFillMode != fmClear) {
        Span(UpperRow);
        Span(LowerRow);
      }
    }
    Plot(LeftCol, UpperRow);
    Plot(RightCol, UpperRow);
    Plot(LeftCol, LowerRow);
    Plot(RightCol, LowerRow);
  }
}

void TImagingCanvas::FloodFill(int32_t X, int32_t Y, bool BoundaryFillMode) {
  CheckCanvasState();
  if (!InsideClip(X, Y)) return;
  const TRect Clip = FClipRect;
  const size_t ClipWidth = size_t(Clip.Right - Clip.Left);
  // Pixels filled so far never count as fillable again. Without this the fill would never end
  // when the fill colour does not read back as itself (a format that cannot hold it exactly, a
  // palette) or when it equals the seed colour: the filled pixels would stay fillable.
  std::vector<bool> Filled(ClipWidth * size_t(Clip.Bottom - Clip.Top), false);
  auto FilledAt = [&](int32_t PX, int32_t PY) {
    return Filled[size_t(PY - Clip.Top) * ClipWidth + size_t(PX - Clip.Left)];
  };
  const uint32_t Seed = GetPixel32(X, Y);
  auto Fillable = [&](int32_t PX, int32_t PY) {
    if (FilledAt(PX, PY)) return false;
    const uint32_t Color = GetPixel32(PX, PY);
    return BoundaryFillMode ? Color != FFillColor32 && Color != FPenColor32 : Color == Seed;
  };

  std::vector<TPoint> Stack;
  Stack.reserve(4 * size_t(FPData->Width));
  Stack.push_back({X, Y});
  while (!Stack.empty()) {
    const TPoint Point = Stack.back();
    Stack.pop_back();
    if (!Fillable(Point.X, Point.Y)) continue; // filled since it was pushed
    int32_t PY = Point.Y;
    while (PY > Clip.Top && Fillable(Point.X, PY - 1)) --PY;
    bool SpanLeft = false, SpanRight = false;
    for (; PY < Clip.Bottom && Fillable(Point.X, PY); ++PY) {
      SetPixel32(Point.X, PY, FFillColor32);
      Filled[size_t(PY - Clip.Top) * ClipWidth + size_t(Point.X - Clip.Left)] = true;
      const bool HasLeft = Point.X > Clip.Left, HasRight = Point.X < Clip.Right - 1;
      if (!SpanLeft && HasLeft && Fillable(Point.X - 1, PY)) {
        Stack.push_back({Point.X - 1, PY});
        SpanLeft = true;
      } else if (SpanLeft && HasLeft && !Fillable(Point.X - 1, PY)) {
        SpanLeft = false;
      } else if (!SpanRight && HasRight && Fillable(Point.X + 1, PY)) {
        Stack.push_back({Point.X + 1, PY});
        SpanRight = true;
      } else if (SpanRight && HasRight && !Fillable(Point.X + 1, PY)) {
        SpanRight = false;
      }
    }
  }
}
