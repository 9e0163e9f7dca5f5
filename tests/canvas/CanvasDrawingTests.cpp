// Lines, ellipses and flood fill.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CanvasTestSupport.h"

namespace {

using TPixelSet = std::set<std::pair<int32_t, int32_t>>;

TPixelSet PixelsOfColor(TTestImage& Image, uint32_t Color) {
  TPixelSet Pixels;
  for (int32_t Y = 0; Y < Image.Data.Height; ++Y)
    for (int32_t X = 0; X < Image.Data.Width; ++X)
      if (Image.ARGB(X, Y) == Color) Pixels.insert({X, Y});
  return Pixels;
}

// The plain Bresenham walk over every step from end to end, kept only where it falls into a
// Width x Height image: the model the canvas's clipped walk must reproduce.
TPixelSet ModelLine(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2, int32_t Width, int32_t Height) {
  const bool Steep = std::abs(Y2 - Y1) > std::abs(X2 - X1);
  if (Steep) {
    std::swap(X1, Y1);
    std::swap(X2, Y2);
  }
  if (X1 > X2) {
    std::swap(X1, X2);
    std::swap(Y1, Y2);
  }
  const int64_t Dx = X2 - X1, Dy = std::abs(Y2 - Y1), Step = Y1 < Y2 ? 1 : -1;
  TPixelSet Pixels;
  int64_t Error = 0, Y = Y1;
  for (int64_t X = X1; X <= X2; ++X) {
    const int64_t PX = Steep ? Y : X, PY = Steep ? X : Y;
    if (PX >= 0 && PX < Width && PY >= 0 && PY < Height) Pixels.insert({int32_t(PX), int32_t(PY)});
    Error += Dy;
    if (2 * Error >= Dx) {
      Y += Step;
      Error -= Dx;
    }
  }
  return Pixels;
}

TEST(CanvasLine, FollowsBresenhamInEitherDirection) {
  const TPixelSet Expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
  const TPixelSet ExpectedSteep = {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}};
  const int32_t Lines[][4] = {{0, 0, 5, 2}, {5, 2, 0, 0}};
  for (const auto& L : Lines) {
    TTestImage Image(8, 8, TImageFormat::A8R8G8B8), Steep(8, 8, TImageFormat::A8R8G8B8);
    TFastARGB32Canvas Canvas(&Image.Data), SteepCanvas(&Steep.Data);
    Canvas.Line(L[0], L[1], L[2], L[3]);
    SteepCanvas.Line(L[1], L[0], L[3], L[2]);
    EXPECT_EQ(PixelsOfColor(Image, 0xFFFFFFFF), Expected);
    EXPECT_EQ(PixelsOfColor(Steep, 0xFFFFFFFF), ExpectedSteep);
  }
}

TEST(CanvasLine, FarEndPointsGiveTheSamePixelsAsTheFullWalk) {
  const int64_t Lines[][4] = {{-1000000, -400000, 1000000, 400000},
                              {-3, 900001, 17, -900000},
                              {20, -7, -1, 30},
                              {-500000, 3, 500000, 4},
                              {7, -999999, 8, 999999}};
  for (const auto& L : Lines) {
    TTestImage Image(16, 16, TImageFormat::A8R8G8B8);
    TFastARGB32Canvas Canvas(&Image.Data);
    Canvas.Line(int32_t(L[0]), int32_t(L[1]), int32_t(L[2]), int32_t(L[3]));
    EXPECT_EQ(PixelsOfColor(Image, 0xFFFFFFFF), ModelLine(L[0], L[1], L[2], L[3], 16, 16)) << L[0] << "," << L[1];
  }
}

TEST(CanvasLine, ClipRectangleLimitsTheLine) {
  TTestImage Image(8, 8, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.SetClipRect({2, 0, 5, 8});
  Canvas.Line(0, 0, 7, 7);
  EXPECT_EQ(PixelsOfColor(Image, 0xFFFFFFFF), (TPixelSet{{2, 2}, {3, 3}, {4, 4}}));
}

TEST(CanvasLine, WidePensAddParallelLines) {
  TTestImage Image(10, 12, TImageFormat::A8R8G8B8), Even(10, 12, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data), EvenCanvas(&Even.Data);
  Canvas.SetPenWidth(3);
  EvenCanvas.SetPenWidth(4);
  Canvas.Line(0, 5, 9, 6);
  EvenCanvas.Line(0, 5, 9, 6);
  const TPixelSet Centre = ModelLine(0, 5, 9, 6, 10, 12);
  TPixelSet Three, Four;
  for (const auto& [X, Y] : Centre) {
    for (int32_t D = -1; D <= 1; ++D) Three.insert({X, Y + D});
    for (int32_t D = -1; D <= 2; ++D) Four.insert({X, Y + D});
  }
  EXPECT_EQ(PixelsOfColor(Image, 0xFFFFFFFF), Three);
  EXPECT_EQ(PixelsOfColor(Even, 0xFFFFFFFF), Four);
}

TEST(CanvasLine, ExtremeEndPointsFinishAndStayInside) {
  TTestImage Image(8, 8, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.SetPenWidth(256);
  Canvas.Line(INT32_MIN, INT32_MIN + 3, INT32_MAX, INT32_MAX - 5);
  Canvas.Line(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX);
  EXPECT_FALSE(PixelsOfColor(Image, 0xFFFFFFFF).empty());
}

TEST(CanvasEllipse, IsSymmetricFilledAndOutlined) {
  TTestImage Image(11, 9, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.SetFillColor32(0xFF0000FF);
  Canvas.Ellipse({10, 8, 0, 0}); // reversed corners are ordered first
  for (int32_t Y = 0; Y < 9; ++Y)
    for (int32_t X = 0; X < 11; ++X) {
      EXPECT_EQ(Image.ARGB(X, Y), Image.ARGB(10 - X, Y)) << X << "," << Y;
      EXPECT_EQ(Image.ARGB(X, Y), Image.ARGB(X, 8 - Y)) << X << "," << Y;
    }
  EXPECT_EQ(Image.ARGB(0, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Image.ARGB(10, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Image.ARGB(5, 4), 0xFF0000FFu);
  EXPECT_EQ(Image.ARGB(0, 0), 0u);
  EXPECT_FALSE(PixelsOfColor(Image, 0xFFFFFFFF).count({5, 4}));

  // Without fill only the outline is drawn, and the outline ignores the pen mode.
  TTestImage Outline(11, 9, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas OutlineCanvas(&Outline.Data);
  OutlineCanvas.SetFillMode(fmClear);
  OutlineCanvas.SetPenMode(pmClear);
  OutlineCanvas.Ellipse({0, 0, 10, 8});
  EXPECT_EQ(PixelsOfColor(Outline, 0xFFFFFFFF), PixelsOfColor(Image, 0xFFFFFFFF));
  EXPECT_EQ(Outline.ARGB(5, 4), 0u);
}

TEST(CanvasEllipse, HugeRectanglesAreClipped) {
  TTestImage Image(8, 8, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.Ellipse({-3000, -2000, 3008, 2008});
  // The middle of a huge ellipse is all fill.
  EXPECT_EQ(PixelsOfColor(Image, 0xFF000000).size(), 64u);
}

// The ellipse rule walked one step at a time over the whole outline, however far it runs
// outside the clip rectangle, into a plain Width x Height buffer of 32-bit colours: the model
// that the canvas, which jumps over hidden steps, must reproduce pixel for pixel.
void ModelEllipse(TRect Rect, const TRect& Clip, bool Filled, uint32_t Pen, uint32_t Fill, int32_t Width,
                  std::vector<uint32_t>& Pixels) {
  const int64_t Left = std::min(Rect.Left, Rect.Right), Right = std::max(Rect.Left, Rect.Right);
  const int64_t Top = std::min(Rect.Top, Rect.Bottom), Bottom = std::max(Rect.Top, Rect.Bottom);
  int64_t A = (Right - Left) / 2;
  const int64_t B = (Bottom - Top) / 2;
  const __int128 A2 = __int128(A) * A, B2 = __int128(B) * B;
  int64_t UpperRow = Top + B, LowerRow = Top + B, LeftCol = Left, RightCol = Right;
  __int128 T = A * B2, G = T, F = 0;
  auto Span = [&](int64_t Y) {
    if (Y < Clip.Top || Y >= Clip.Bottom) return;
    const int64_t X1 = std::max<int64_t>(std::min(LeftCol, RightCol), Clip.Left);
    const int64_t X2 = std::min<int64_t>(std::max(LeftCol, RightCol), Clip.Right);
    for (int64_t X = X1; X < X2; ++X) Pixels[size_t(Y * Width + X)] = Fill;
  };
  auto Plot = [&](int64_t X, int64_t Y) {
    if (X >= Clip.Left && X < Clip.Right && Y >= Clip.Top && Y < Clip.Bottom) Pixels[size_t(Y * Width + X)] = Pen;
  };
  if (Filled) Span(UpperRow);
  Plot(LeftCol, UpperRow);
  Plot(RightCol, UpperRow);
  while (A > 0) {
    const bool RowStep = T > 0;
    if (RowStep) T = T - A2 - F;
    if (T <= 0) {
      T = T + G - B2;
      G = G - B2;
      --A;
      ++LeftCol;
      --RightCol;
    }
    if (RowStep) {
      F = F + A2;
      --UpperRow;
      ++LowerRow;
      if (Filled) {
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

std::string Rows(TTestImage& Image, uint32_t Pen) {
  std::string Text;
  for (int32_t Y = 0; Y < Image.Data.Height; ++Y) {
    for (int32_t X = 0; X < Image.Data.Width; ++X) Text += Image.ARGB(X, Y) == Pen ? 'x' : '.';
    Text += '\n';
  }
  return Text;
}

TEST(CanvasEllipse, SmallOutlineIsExact) {
  // a = 3, b = 2: two row steps from the middle row, then three column steps along the top
  // and bottom rows.
  TTestImage Image(7, 5, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.SetFillMode(fmClear);
  Canvas.Ellipse({0, 0, 6, 4});
  EXPECT_EQ(Rows(Image, 0xFFFFFFFF), ".xxxxx.\n"
                                     "x.....x\n"
                                     "x.....x\n"
                                     "x.....x\n"
                                     ".xxxxx.\n");
}

struct TEllipseCase {
  TRect Rect, Clip;
  bool Filled;
};

std::string DescribeCase(const TEllipseCase& C) {
  auto R = [](const TRect& Rect) {
    return "{" + std::to_string(Rect.Left) + ", " + std::to_string(Rect.Top) + ", " + std::to_string(Rect.Right) +
           ", " + std::to_string(Rect.Bottom) + "}";
  };
  return "ellipse " + R(C.Rect) + " clip " + R(C.Clip) + (C.Filled ? " filled" : " outline");
}

// Random ellipses around a 40 x 30 image: small and medium ones anywhere near it, and huge ones
// (radii mostly up to 60,000 and a few up to two million, so that the plain walk stays quick)
// whose outline is placed to cross the image, or that cover it entirely, or miss it.
std::vector<TEllipseCase> RandomEllipses() {
  std::mt19937 Random(20261213);
  auto Uniform = [&](int64_t Lo, int64_t Hi) { return std::uniform_int_distribution<int64_t>(Lo, Hi)(Random); };
  std::vector<TEllipseCase> Cases;
  for (int I = 0; I < 420; ++I) {
    TEllipseCase C;
    C.Filled = I % 2 == 0;
    C.Clip = Uniform(0, 2) == 0 ? TRect{0, 0, 40, 30}
                                : TRect{int32_t(Uniform(0, 20)), int32_t(Uniform(0, 15)), int32_t(Uniform(20, 40)),
                                        int32_t(Uniform(15, 30))};
    int64_t CentreX, CentreY, A, B;
    const int Kind = I % 6;
    if (Kind <= 1) { // small, anywhere near the image
      A = Uniform(0, 25);
      B = Uniform(0, 25);
      CentreX = Uniform(-30, 70);
      CentreY = Uniform(-30, 60);
    } else if (Kind == 2) { // medium
      A = Uniform(0, 800);
      B = Uniform(0, 800);
      CentreX = Uniform(-900, 900);
      CentreY = Uniform(-900, 900);
    } else { // huge; Kind 3 and 4 put a point of the outline near the image
      A = Uniform(0, 3) == 0 ? Uniform(0, 40) : Uniform(5000, I % 60 == 3 ? 2000000 : 60000);
      B = Uniform(0, 3) == 0 ? Uniform(0, 40) : Uniform(5000, I % 60 == 4 ? 2000000 : 60000);
      const double Angle = std::uniform_real_distribution<double>(0, 6.283185307179586)(Random);
      const int64_t PX = Uniform(-10, 50), PY = Uniform(-10, 40);
      if (Kind == 5 && I % 12 == 5) { // the image well inside
        CentreX = 20 + Uniform(-A / 3, A / 3);
        CentreY = 15 + Uniform(-B / 3, B / 3);
      } else {
        CentreX = PX - int64_t(double(A) * std::cos(Angle));
        CentreY = PY - int64_t(double(B) * std::sin(Angle));
      }
    }
    const int64_t Left = CentreX - A, Right = CentreX + A + Uniform(0, 1);
    const int64_t Top = CentreY - B, Bottom = CentreY + B + Uniform(0, 1);
    // Corners given in either order.
    C.Rect = Uniform(0, 3) == 0 ? TRect{int32_t(Right), int32_t(Bottom), int32_t(Left), int32_t(Top)}
                                : TRect{int32_t(Left), int32_t(Top), int32_t(Right), int32_t(Bottom)};
    Cases.push_back(C);
  }
  return Cases;
}

template <class TCanvas> void ExpectEllipsesMatchTheModel(const char* CanvasName) {
  const uint32_t Pen = 0xFFFF0000, Fill = 0xFF0000FF, Background = 0xFF203040;
  int Mismatches = 0, HugeAndSeen = 0;
  for (const TEllipseCase& Case : RandomEllipses()) {
    TTestImage Image(40, 30, TImageFormat::A8R8G8B8);
    Image.FillARGB(Background);
    TCanvas Canvas(&Image.Data);
    Canvas.SetPenColor32(Pen);
    Canvas.SetFillColor32(Fill);
    Canvas.SetFillMode(Case.Filled ? fmSolid : fmClear);
    Canvas.SetClipRect(Case.Clip);
    Canvas.Ellipse(Case.Rect);
    std::vector<uint32_t> Expected(40 * 30, Background);
    ModelEllipse(Case.Rect, Canvas.ClipRect(), Case.Filled, Pen, Fill, 40, Expected);
    const std::vector<uint32_t> Actual(static_cast<uint32_t*>(Image.Data.Bits),
                                       static_cast<uint32_t*>(Image.Data.Bits) + 40 * 30);
    const bool Huge = std::abs(int64_t(Case.Rect.Right) - Case.Rect.Left) > 10000 ||
                      std::abs(int64_t(Case.Rect.Bottom) - Case.Rect.Top) > 10000;
    if (Huge && std::count(Expected.begin(), Expected.end(), Pen) > 0) ++HugeAndSeen;
    if (Actual != Expected && ++Mismatches <= 5) {
      const size_t At = size_t(std::mismatch(Actual.begin(), Actual.end(), Expected.begin()).first - Actual.begin());
      ADD_FAILURE() << CanvasName << ": " << DescribeCase(Case) << " differs first at pixel " << At % 40 << ","
                    << At / 40;
    }
  }
  EXPECT_EQ(Mismatches, 0) << CanvasName;
  // The table is only worth something if many huge outlines really cross the image.
  EXPECT_GE(HugeAndSeen, 60) << CanvasName;
}

TEST(CanvasEllipse, ClippedEllipsesGiveThePixelsOfTheFullWalk) {
  ExpectEllipsesMatchTheModel<TImagingCanvas>("generic canvas");
  ExpectEllipsesMatchTheModel<TFastARGB32Canvas>("fast canvas");
}

// A 7 x 7 image with a pen-coloured square ring from (1, 1) to (5, 5) and one odd pixel inside.
void DrawRing(TTestImage& Image) {
  Image.FillARGB(0xFF00FF00);
  for (int32_t I = 1; I <= 5; ++I)
    Image.ARGB(I, 1) = Image.ARGB(I, 5) = Image.ARGB(1, I) = Image.ARGB(5, I) = 0xFFFFFFFF;
  Image.ARGB(3, 3) = 0xFF123456;
}

TEST(CanvasFloodFill, FillsTheAreaOfTheSeedColour) {
  TTestImage Image(7, 7, TImageFormat::A8R8G8B8);
  DrawRing(Image);
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.SetFillColor32(0xFFFF0000);
  Canvas.FloodFill(2, 2);
  EXPECT_EQ(PixelsOfColor(Image, 0xFFFF0000).size(), 8u); // the ring's inside except the odd pixel
  EXPECT_EQ(Image.ARGB(3, 3), 0xFF123456u);
  EXPECT_EQ(Image.ARGB(0, 0), 0xFF00FF00u);
}

TEST(CanvasFloodFill, BoundaryModeFillsEverythingInsideThePenColour) {
  TTestImage Image(7, 7, TImageFormat::A8R8G8B8);
  DrawRing(Image);
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.SetFillColor32(0xFFFF0000);
  Canvas.FloodFill(3, 2, true);
  EXPECT_EQ(PixelsOfColor(Image, 0xFFFF0000).size(), 9u);
  EXPECT_EQ(Image.ARGB(6, 6), 0xFF00FF00u);
}

TEST(CanvasFloodFill, StaysInsideTheClipRectangle) {
  TTestImage Image(6, 6, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.SetFillColor32(0xFFFF0000);
  Canvas.SetClipRect({1, 2, 4, 5});
  Canvas.FloodFill(0, 0); // outside the clip: nothing
  EXPECT_TRUE(PixelsOfColor(Image, 0xFFFF0000).empty());
  Canvas.FloodFill(2, 3);
  EXPECT_EQ(PixelsOfColor(Image, 0xFFFF0000).size(), 9u);
}

TEST(CanvasFloodFill, EndsWhenTheFillColourCannotBeToldFromTheArea) {
  // The seed colour equals the fill colour.
  TTestImage Same(5, 5, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas SameCanvas(&Same.Data);
  SameCanvas.Clear();
  SameCanvas.FloodFill(2, 2);
  EXPECT_EQ(PixelsOfColor(Same, 0xFF000000).size(), 25u);

  // R5G6B5 cannot hold the fill colour, so a filled pixel never reads back as it.
  TTestImage Packed(5, 4, TImageFormat::R5G6B5);
  TImagingCanvas PackedCanvas(&Packed.Data);
  PackedCanvas.SetFillColor32(0xFF123456);
  PackedCanvas.SetPenColor32(0xFF654321);
  PackedCanvas.FloodFill(1, 1, true);
  const uint16_t First = static_cast<uint16_t*>(Packed.Data.Bits)[0];
  EXPECT_NE(First, 0);
  for (int32_t I = 0; I < 20; ++I) EXPECT_EQ(static_cast<uint16_t*>(Packed.Data.Bits)[I], First);
}

} // namespace
