// Lines, ellipses and flood fill.
#include <set>
#include <utility>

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
