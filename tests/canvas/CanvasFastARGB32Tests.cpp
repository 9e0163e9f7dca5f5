// TFastARGB32Canvas: the integer alpha rule (exact at both ends), its stretched forms, and
// agreement with the generic canvas where the two must agree.
#include <random>

#include "CanvasTestSupport.h"

namespace {

// One pixel case: the source and destination ARGB words, and the word the destination must hold
// after the source is drawn over it.
struct TFastAlphaCase {
  uint32_t Src, Dst, Expected;
};

// Each TFastAlphaCase is run through plain drawing, nearest stretching and bilinear stretching.
class CanvasFastAlpha : public testing::TestWithParam<TFastAlphaCase> {};

TEST_P(CanvasFastAlpha, BlendsWithTheIntegerRule) {
  const TFastAlphaCase Case = GetParam();
  TTestImage Src(1, 1, TImageFormat::A8R8G8B8), Dst(1, 1, TImageFormat::A8R8G8B8);
  Src.ARGB(0, 0) = Case.Src;
  Dst.ARGB(0, 0) = Case.Dst;
  TFastARGB32Canvas SrcCanvas(&Src.Data), DstCanvas(&Dst.Data);
  // Both canvases are fast ones, so the integer rule applies here rather than the generic rule.
  SrcCanvas.DrawAlpha({0, 0, 1, 1}, DstCanvas, 0, 0);
  EXPECT_EQ(Dst.ARGB(0, 0), Case.Expected) << std::hex << Case.Src << " over " << Case.Dst;

  // Stretching 1 x 1 onto 1 x 1 blends the same single pixel.
  Dst.ARGB(0, 0) = Case.Dst;
  SrcCanvas.StretchDrawAlpha({0, 0, 1, 1}, DstCanvas, {0, 0, 1, 1}, rfNearest);
  EXPECT_EQ(Dst.ARGB(0, 0), Case.Expected) << "nearest";
  // The destination is reset before each draw, because every draw blends into whatever is already
  // there.
  Dst.ARGB(0, 0) = Case.Dst;
  SrcCanvas.StretchDrawAlpha({0, 0, 1, 1}, DstCanvas, {0, 0, 1, 1}, rfBilinear);
  EXPECT_EQ(Dst.ARGB(0, 0), Case.Expected) << "bilinear";
}

// The expected words fit colour = (sC f + dC (256 − f)) >> 8. As an example, sA 0x40 over dA 0
// gives a = 0 + 64 + 1 = 65 (0x41) and f = 16384 / 65 = 252. Red is then 0x80 × 252 >> 8 = 126
// (0x7E), and blue is 0x20 × 252 >> 8 = 31 (0x1F).
INSTANTIATE_TEST_SUITE_P(
    Pixels, CanvasFastAlpha,
    testing::Values(
        // Opaque sources replace the destination exactly.
        TFastAlphaCase{0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}, TFastAlphaCase{0xFF123456, 0x00ABCDEF, 0xFF123456},
        // Transparent sources leave it alone, also a transparent destination.
        TFastAlphaCase{0x00000000, 0x00000000, 0x00000000}, TFastAlphaCase{0x00FF0000, 0x80112233, 0x80112233},
        // Between the ends: a = ((256 - sA) dA >> 8) + sA + 1, f = (sA << 8) / a.
        TFastAlphaCase{0x80FF0000, 0xFF0000FF, 0xFF7F007F},   // a 256 -> 255, f 128
        TFastAlphaCase{0x40804020, 0x00000000, 0x417E3F1F},   // a 65, f 252
        TFastAlphaCase{0x01FFFFFF, 0xFF000000, 0xFF000000})); // f 1: (255 + 0) >> 8

// Every source pixel is either fully opaque or fully transparent, so the fast and generic blends
// must match bit for bit.
TEST(CanvasFastARGB32, AgreesWithTheGenericCanvasForOpaqueAndTransparentSources) {
  // A fixed seed gives the same pixels on every run.
  std::mt19937 Random(7);
  TTestImage Src(9, 7, TImageFormat::A8R8G8B8), FastDst(8, 8, TImageFormat::A8R8G8B8),
      GenericDst(8, 8, TImageFormat::A8R8G8B8);
  for (int32_t Y = 0; Y < 7; ++Y)
    for (int32_t X = 0; X < 9; ++X)
      Src.ARGB(X, Y) = (Random() & 0x00FFFFFF) | (Random() % 2 ? 0xFF000000u : 0u);
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 8; ++X) FastDst.ARGB(X, Y) = GenericDst.ARGB(X, Y) = uint32_t(Random());
  TFastARGB32Canvas FastSrc(&Src.Data), FastCanvas(&FastDst.Data);
  TImagingCanvas GenericSrc(&Src.Data), GenericCanvas(&GenericDst.Data);
  // Offset (-1, 2) places the 9 x 7 source over columns -1 to 7 and rows 2 to 8 of the 8 x 8
  // destination, so one column on the left and one row at the bottom are clipped away.
  FastSrc.DrawAlpha({0, 0, 9, 7}, FastCanvas, -1, 2);
  GenericSrc.DrawAlpha({0, 0, 9, 7}, GenericCanvas, -1, 2);
  // SameBits compares whole images, so pixels outside the drawn area must stay equal as well.
  EXPECT_TRUE(FastDst.SameBits(GenericDst));
}

// A fast source drawn onto a canvas of another class or format goes through the generic draw.
TEST(CanvasFastARGB32, FallsBackToTheGenericDrawForOtherDestinations) {
  TTestImage Src(1, 1, TImageFormat::A8R8G8B8), Dst(1, 1, TImageFormat::A8R8G8B8), Expected(1, 1, TImageFormat::A8R8G8B8);
  Src.ARGB(0, 0) = 0x80FF0000;
  Dst.ARGB(0, 0) = Expected.ARGB(0, 0) = 0x00000000;
  TFastARGB32Canvas SrcCanvas(&Src.Data);
  TImagingCanvas DstCanvas(&Dst.Data);
  // Under the integer rule this pixel would become 0x81FD0000: a = 129, f = 32768 / 129 = 254, and
  // red is 255 × 254 >> 8 = 253.
  SrcCanvas.DrawAlpha({0, 0, 1, 1}, DstCanvas, 0, 0);
  // Generic rule: alpha .5 over nothing keeps the source colour, unlike the integer rule.
  EXPECT_EQ(Dst.ARGB(0, 0), 0x80FF0000u);

  // R8G8B8 has no alpha byte, so this destination is not a 32-bit ARGB one.
  TTestImage Rgb(1, 1, TImageFormat::R8G8B8);
  TImagingCanvas RgbCanvas(&Rgb.Data);
  SrcCanvas.DrawAlpha({0, 0, 1, 1}, RgbCanvas, 0, 0);
  // Byte 2 is checked as red: 0x80 alpha of full red over black gives 128.
  EXPECT_EQ(Rgb.Byte(2), 128); // half of red over black
}

// Opaque sources make the blend a plain copy, so the result must equal StretchImageRect's nearest
// resize on the same rectangles.
TEST(CanvasFastARGB32, NearestStretchMatchesStretchImageRectForOpaqueSources) {
  // Rectangles are left, top, right, bottom. The cases are an enlargement of 3 x 2 to 8 x 7, a
  // shrink of 6 x 5 to 3 x 2, and an 11 x 7 target from (-2, -1) that overhangs the 8 x 7
  // destination on three sides.
  const TRect Cases[][2] = {{{0, 0, 3, 2}, {0, 0, 8, 7}}, {{1, 0, 7, 5}, {1, 1, 4, 3}}, {{0, 0, 7, 5}, {-2, -1, 9, 6}}};
  for (const auto& Case : Cases) {
    TTestImage Src(7, 5, TImageFormat::A8R8G8B8), Dst(8, 7, TImageFormat::A8R8G8B8), Expected(8, 7, TImageFormat::A8R8G8B8);
    for (int32_t Y = 0; Y < 5; ++Y)
      for (int32_t X = 0; X < 7; ++X) Src.ARGB(X, Y) = 0xFF000000u | uint32_t(X * 0x10203 + Y * 0x30201);
    // Both destinations start from the same fill, so pixels outside the target must match too.
    Dst.FillARGB(0x40404040);
    Expected.FillARGB(0x40404040);
    TFastARGB32Canvas SrcCanvas(&Src.Data), DstCanvas(&Dst.Data);
    SrcCanvas.StretchDrawAlpha(Case[0], DstCanvas, Case[1], rfNearest);
    ASSERT_TRUE(StretchImageRect(Src.Data, Case[0].Left, Case[0].Top, Case[0].Width(), Case[0].Height(), Expected.Data,
                                 Case[1].Left, Case[1].Top, Case[1].Width(), Case[1].Height(), rfNearest));
    EXPECT_TRUE(Dst.SameBits(Expected)) << Case[1].Left << "," << Case[1].Top;
  }
}

// Opaque values 0 and 0xC8 (200) are stretched from 2 to 4 columns. The expected inner columns, 50
// (0x32) and 150 (0x96), lie a quarter and three quarters of the way; the outer columns equal the
// end pixels.
TEST(CanvasFastARGB32, BilinearStretchInterpolatesInFixedPoint) {
  TTestImage Src(2, 1, TImageFormat::A8R8G8B8), Dst(4, 2, TImageFormat::A8R8G8B8);
  Src.ARGB(0, 0) = 0xFF000000;
  Src.ARGB(1, 0) = 0xFFC8C8C8;
  // The half-transparent white background must be fully replaced, since every source pixel is
  // opaque.
  Dst.FillARGB(0x80FFFFFF);
  TFastARGB32Canvas SrcCanvas(&Src.Data), DstCanvas(&Dst.Data);
  SrcCanvas.StretchDrawAlpha({0, 0, 2, 1}, DstCanvas, {0, 0, 4, 2}, rfBilinear);
  // Both destination rows expect the same values, because the source has a single row.
  const uint32_t Expected[] = {0xFF000000, 0xFF323232, 0xFF969696, 0xFFC8C8C8};
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 4; ++X) EXPECT_EQ(Dst.ARGB(X, Y), Expected[X]) << X << "," << Y;
}

// Bicubic stretching from a fast canvas must give the same bits as the generic canvas, here with
// half-transparent (0x80) sources.
TEST(CanvasFastARGB32, BicubicStretchIsTheGenericOne) {
  TTestImage Src(3, 3, TImageFormat::A8R8G8B8), FastDst(7, 5, TImageFormat::A8R8G8B8),
      GenericDst(7, 5, TImageFormat::A8R8G8B8);
  for (int32_t I = 0; I < 9; ++I) Src.ARGB(I % 3, I / 3) = 0x80000000u | uint32_t(I * 0x1C1C1C);
  TFastARGB32Canvas FastSrc(&Src.Data), FastCanvas(&FastDst.Data);
  TImagingCanvas GenericSrc(&Src.Data), GenericCanvas(&GenericDst.Data);
  FastSrc.StretchDrawAlpha({0, 0, 3, 3}, FastCanvas, {0, 0, 7, 5}, rfBicubic);
  GenericSrc.StretchDrawAlpha({0, 0, 3, 3}, GenericCanvas, {0, 0, 7, 5}, rfBicubic);
  EXPECT_TRUE(FastDst.SameBits(GenericDst));
}

// Each pixel holds its index in all four bytes; for example, index 16 gives 0x10101010.
TEST(CanvasFastARGB32, InvertColorsAgreesWithTheGenericTransformInsideTheClip) {
  TTestImage Fast(16, 17, TImageFormat::A8R8G8B8), Generic(16, 17, TImageFormat::A8R8G8B8);
  for (int32_t I = 0; I < 16 * 17; ++I)
    Fast.ARGB(I % 16, I / 16) = Generic.ARGB(I % 16, I / 16) = uint32_t(I) * 0x01010101u;
  TFastARGB32Canvas FastCanvas(&Fast.Data);
  TImagingCanvas GenericCanvas(&Generic.Data);
  // The clip leaves row 0 out.
  FastCanvas.SetClipRect({0, 1, 16, 17});
  GenericCanvas.SetClipRect({0, 1, 16, 17});
  FastCanvas.InvertColors();
  GenericCanvas.InvertColors();
  EXPECT_TRUE(Fast.SameBits(Generic));
  // Pixel (3, 0) lies above the clip and keeps 3 in every byte.
  EXPECT_EQ(Fast.ARGB(3, 0), 0x03030303u);
  // Pixel 16 (0x10101010) has its colour bytes inverted to 0xEF, while its alpha 0x10 is kept.
  EXPECT_EQ(Fast.ARGB(0, 1), 0x10EFEFEFu);
}

// Both canvases view the same image, so a write through one is read back through the other.
TEST(CanvasFastARGB32, PixelAccessReadsAnywhereAndWritesInsideTheClip) {
  TTestImage Image(3, 2, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data);
  TImagingCanvas Generic(&Image.Data);
  // The clip excludes column 0 of the 3 x 2 image, so the write to (0, 0) is dropped.
  Canvas.SetClipRect({1, 0, 3, 2});
  Canvas.SetPixel32(0, 0, 0xFFFFFFFF);
  Canvas.SetPixel32(2, 1, 0x11223344);
  // Column 3 is past the image, so this write is dropped too.
  Canvas.SetPixel32(3, 1, 0xFFFFFFFF);
  EXPECT_EQ(Image.ARGB(0, 0), 0u);
  EXPECT_EQ(Canvas.GetPixel32(2, 1), 0x11223344u);
  EXPECT_EQ(Generic.GetPixel32(2, 1), 0x11223344u);
  // Reads outside the image return 0.
  EXPECT_EQ(Canvas.GetPixel32(-1, 0), 0u);
  EXPECT_EQ(Canvas.GetPixel32(0, 2), 0u);
  EXPECT_EQ(Generic.GetPixel32(3, 0), 0u);
  // GetPixelFP scales each byte by 1/255; here red is 0x22 and alpha is 0x11 of 0x11223344.
  const TColorFPRec FP = Generic.GetPixelFP(2, 1);
  EXPECT_FLOAT_EQ(FP.R, 0x22 / 255.0f);
  EXPECT_FLOAT_EQ(FP.A, 0x11 / 255.0f);
}

TEST(CanvasFastARGB32, ReattachingRebuildsTheRowTable) {
  TTestImage First(2, 2, TImageFormat::A8R8G8B8), Second(5, 3, TImageFormat::A8R8G8B8);
  // The canvas is made through its class type's factory and then used through the base pointer.
  std::unique_ptr<TImagingCanvas> Canvas = TFastARGB32Canvas::ClassType()->CreateForData(&First.Data);
  // Attaching Second must replace the two-row table built for First.
  Canvas->CreateForData(&Second.Data);
  const auto& Fast = static_cast<TFastARGB32Canvas&>(*Canvas);
  ASSERT_EQ(Fast.Scanlines().size(), 3u);
  // The last row pointer must address the first pixel of Second's row 2.
  EXPECT_EQ(static_cast<void*>(Fast.Scanlines()[2]), static_cast<void*>(&Second.ARGB(0, 2)));
  // Pixel (4, 2) is beyond First's 2 x 2 size, so a write landing in Second shows that the canvas
  // now addresses Second.
  Canvas->SetPixel32(4, 2, 0xABCDEF01);
  EXPECT_EQ(Second.ARGB(4, 2), 0xABCDEF01u);
}

} // namespace
