// Generic blending: the blend rules on single floating-point pixels, factor validation, clipping
// of draws, and agreement of plain and stretched draws with the image operations.
#include "CanvasTestSupport.h"

#include "ImagingFormatTable.h"

namespace {

// Every factor, alpha and stretch case uses four-channel 32-bit float pixels, so results can be
// checked to 1e-6 without 8-bit rounding, and additive sums above 1 survive.
constexpr TImageFormat FloatFormat = TImageFormat::A32R32G32B32F;

// Compares all four channels, indexed 0 to 3, with an absolute tolerance of 1e-6; What labels the
// failing check in the message.
void ExpectColorNear(const TColorFPRec& Actual, const TColorFPRec& Expected, const std::string& What) {
  for (int32_t C = 0; C < 4; ++C) EXPECT_NEAR(Actual.Channels[C], Expected.Channels[C], 1e-6f) << What << " ch " << C;
}

// One parameter row: the source and destination factors passed to the blend, and the pixel they
// must produce from the fixed S and D below.
struct TFactorCase {
  TBlendingFactor Src, Dst;
  TColorFPRec Expected;
};

// S = (R .2, G .4, B .6, A .5) onto D = (R .8, G .6, B .4, A .25).
class CanvasBlendFactors : public testing::TestWithParam<TFactorCase> {};

// Checks that DrawBlend and FillRectBlend give the same pixel for one factor pair. For bfDstAlpha
// with bfOneMinusDstAlpha: R = .2 x .25 + .8 x .75 = .65 and A = .5 x .25 + .25 x .75 = .3125.
TEST_P(CanvasBlendFactors, CombineSourceAndDestinationPerChannel) {
  const TFactorCase Case = GetParam();
  TTestImage Src(1, 1, FloatFormat), Dst(1, 1, FloatFormat);
  Src.FP(0, 0) = FPColor(0.2f, 0.4f, 0.6f, 0.5f);
  Dst.FP(0, 0) = FPColor(0.8f, 0.6f, 0.4f, 0.25f);
  TImagingCanvas SrcCanvas(&Src.Data), DstCanvas(&Dst.Data);
  // A 1 x 1 source rectangle drawn at (0, 0) blends the single pixel onto the destination in
  // place.
  SrcCanvas.DrawBlend({0, 0, 1, 1}, DstCanvas, 0, 0, Case.Src, Case.Dst);
  ExpectColorNear(Dst.FP(0, 0), Case.Expected, "draw");

  // FillRectBlend applies the same rule with the fill colour as the source.
  TTestImage Filled(1, 1, FloatFormat);
  // Same starting destination as the draw case, so both results compare against one expectation.
  Filled.FP(0, 0) = FPColor(0.8f, 0.6f, 0.4f, 0.25f);
  TImagingCanvas FillCanvas(&Filled.Data);
  FillCanvas.SetFillColorFP(FPColor(0.2f, 0.4f, 0.6f, 0.5f));
  FillCanvas.FillRectBlend({0, 0, 1, 1}, Case.Src, Case.Dst);
  ExpectColorNear(Filled.FP(0, 0), Case.Expected, "fill");
}

// For bfOne with bfOneMinusSrcColor each channel is S + D x (1 - S), e.g. R = .2 + .8 x .8 = .84.
// bfOneMinusDstColor with bfSrcColor gives S x (1 - D) + D x S, which is S again.
INSTANTIATE_TEST_SUITE_P(
    Factors, CanvasBlendFactors,
    testing::Values(TFactorCase{bfOne, bfZero, FPColor(0.2f, 0.4f, 0.6f, 0.5f)},
                    TFactorCase{bfZero, bfOne, FPColor(0.8f, 0.6f, 0.4f, 0.25f)},
                    TFactorCase{bfSrcAlpha, bfOneMinusSrcAlpha, FPColor(0.5f, 0.5f, 0.5f, 0.375f)},
                    TFactorCase{bfDstAlpha, bfOneMinusDstAlpha, FPColor(0.65f, 0.55f, 0.45f, 0.3125f)},
                    TFactorCase{bfDstColor, bfZero, FPColor(0.16f, 0.24f, 0.24f, 0.125f)},
                    TFactorCase{bfOneMinusDstColor, bfSrcColor, FPColor(0.2f, 0.4f, 0.6f, 0.5f)},
                    TFactorCase{bfOne, bfOneMinusSrcColor, FPColor(0.84f, 0.76f, 0.76f, 0.625f)},
                    TFactorCase{bfOneMinusSrcAlpha, bfOne, FPColor(0.9f, 0.8f, 0.7f, 0.5f)}));

struct TAlphaCase {
  TColorFPRec Src, Dst, Expected;
};

class CanvasAlphaOver : public testing::TestWithParam<TAlphaCase> {};

// The cases follow result alpha = Sa + Da x (1 - Sa), with colour mixing source and destination in
// the ratio Sa to Da x (1 - Sa).
TEST_P(CanvasAlphaOver, ComposesAlphaAndWeightsColourBySourceShare) {
  const TAlphaCase Case = GetParam();
  TTestImage Src(1, 1, FloatFormat), Dst(1, 1, FloatFormat);
  Src.FP(0, 0) = Case.Src;
  Dst.FP(0, 0) = Case.Dst;
  TImagingCanvas SrcCanvas(&Src.Data), DstCanvas(&Dst.Data);
  SrcCanvas.DrawAlpha({0, 0, 1, 1}, DstCanvas, 0, 0);
  ExpectColorNear(Dst.FP(0, 0), Case.Expected, "alpha over");
}

// The last case traces as alpha .5 + .5 x .5 = .75 and R = (.9 x .5 + 0 x .25) / .75 = .6. When
// both alphas are zero, the expected pixel is the untouched destination.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasAlphaOver,
    testing::Values(
        // Half-transparent over fully transparent: the source colour, half alpha.
        TAlphaCase{FPColor(0.2f, 0.4f, 0.6f, 0.5f), FPColor(0.9f, 0.9f, 0.9f, 0.0f), FPColor(0.2f, 0.4f, 0.6f, 0.5f)},
        // Opaque source replaces; transparent source keeps the destination.
        TAlphaCase{FPColor(0.2f, 0.4f, 0.6f, 1.0f), FPColor(0.9f, 0.1f, 0.3f, 0.5f), FPColor(0.2f, 0.4f, 0.6f, 1.0f)},
        TAlphaCase{FPColor(0.2f, 0.4f, 0.6f, 0.0f), FPColor(0.9f, 0.1f, 0.3f, 0.5f), FPColor(0.9f, 0.1f, 0.3f, 0.5f)},
        TAlphaCase{FPColor(0.2f, 0.4f, 0.6f, 0.0f), FPColor(0.9f, 0.1f, 0.3f, 0.0f), FPColor(0.9f, 0.1f, 0.3f, 0.0f)},
        // Half over half: alpha .75, the source contributes two thirds.
        TAlphaCase{FPColor(0.9f, 0.0f, 0.3f, 0.5f), FPColor(0.0f, 0.9f, 0.6f, 0.5f),
                   FPColor(0.6f, 0.3f, 0.4f, 0.75f)}));

// Expected sums: .7 + .8 = 1.5 and alpha .5 + .75 = 1.25, so neither colour nor alpha is clamped
// to 1 in the float format.
TEST(CanvasBlending, AdditiveDrawAddsAllFourChannelsUnclamped) {
  TTestImage Src(1, 1, FloatFormat), Dst(1, 1, FloatFormat);
  Src.FP(0, 0) = FPColor(0.7f, 0.25f, 0.5f, 0.5f);
  Dst.FP(0, 0) = FPColor(0.8f, 0.25f, 0.0f, 0.75f);
  TImagingCanvas SrcCanvas(&Src.Data), DstCanvas(&Dst.Data);
  SrcCanvas.DrawAdd({0, 0, 1, 1}, DstCanvas, 0, 0);
  ExpectColorNear(Dst.FP(0, 0), FPColor(1.5f, 0.5f, 0.5f, 1.25f), "add");
}

// The checks run in a fixed order. An invalid source factor is reported first, even on an indexed
// destination. An invalid destination factor comes next. The indexed destination is reported only
// when both factors are valid.
TEST(CanvasBlending, FactorsAreCheckedBeforeTheDestinationAndBeforeAnyPixelChanges) {
  TTestImage Src(2, 2, TImageFormat::A8R8G8B8), Indexed(2, 2, TImageFormat::Index8), Rgb(2, 2, TImageFormat::R8G8B8);
  Src.FillARGB(0xFFFFFFFF);
  TFastARGB32Canvas SrcCanvas(&Src.Data);
  TImagingCanvas IndexedCanvas(&Indexed.Data), RgbCanvas(&Rgb.Data);
  const std::string SourceMessage = "Invalid source blending factor. Check the documentation for TBlendingFactor.";
  const std::string DestMessage = "Invalid destination blending factor. Check the documentation for TBlendingFactor.";
  const std::string IndexedMessage = "Blending destination canvas cannot be in indexed mode.";
  // Runs a 2 x 2 DrawBlend from the fast source canvas and returns the message of the
  // EImagingCanvasBlendingError it throws.
  auto Blend = [&](TImagingCanvas& Dest, TBlendingFactor S, TBlendingFactor D) {
    return MessageOf<EImagingCanvasBlendingError>([&] { SrcCanvas.DrawBlend({0, 0, 2, 2}, Dest, 0, 0, S, D); });
  };
  // bfSrcColor and bfOneMinusSrcColor are rejected as source factors; bfDstColor and
  // bfOneMinusDstColor are rejected as destination factors.
  EXPECT_EQ(Blend(IndexedCanvas, bfSrcColor, bfDstColor), SourceMessage);
  EXPECT_EQ(Blend(RgbCanvas, bfOneMinusSrcColor, bfZero), SourceMessage);
  EXPECT_EQ(Blend(IndexedCanvas, bfOne, bfOneMinusDstColor), DestMessage);
  EXPECT_EQ(Blend(RgbCanvas, bfOne, bfDstColor), DestMessage);
  EXPECT_EQ(Blend(IndexedCanvas, bfOne, bfZero), IndexedMessage);
  // DrawAlpha and DrawAdd take no factors, so the indexed check is the only one they can fail.
  EXPECT_EQ(MessageOf<EImagingCanvasBlendingError>([&] { SrcCanvas.DrawAlpha({0, 0, 2, 2}, IndexedCanvas, 0, 0); }),
            IndexedMessage);
  EXPECT_EQ(MessageOf<EImagingCanvasBlendingError>([&] { SrcCanvas.DrawAdd({0, 0, 2, 2}, IndexedCanvas, 0, 0); }),
            IndexedMessage);
  // Stretched draws and FillRectBlend apply the same factor and indexed checks as DrawBlend.
  EXPECT_EQ(MessageOf<EImagingCanvasBlendingError>(
                [&] { SrcCanvas.StretchDrawBlend({0, 0, 2, 2}, RgbCanvas, {0, 0, 2, 2}, bfSrcColor, bfOne); }),
            SourceMessage);
  EXPECT_EQ(MessageOf<EImagingCanvasBlendingError>(
                [&] { SrcCanvas.StretchDrawAlpha({0, 0, 2, 2}, IndexedCanvas, {0, 0, 2, 2}); }),
            IndexedMessage);
  EXPECT_EQ(MessageOf<EImagingCanvasBlendingError>([&] { RgbCanvas.FillRectBlend({0, 0, 2, 2}, bfOne, bfDstColor); }),
            DestMessage);
  // The 2 x 2 R8G8B8 image is 12 bytes; all of them still zero shows that the failed calls above
  // wrote no pixel.
  for (int32_t I = 0; I < 12; ++I) EXPECT_EQ(Rgb.Byte(I), 0) << I;
  // The blending error can also be caught as the general EImagingError.
  EXPECT_THROW(SrcCanvas.DrawAlpha({0, 0, 2, 2}, IndexedCanvas, 0, 0), EImagingError);

  // A fill that is switched off is not validated either.
  RgbCanvas.SetFillMode(fmClear);
  // With fmClear, invalid factors on both sides still throw nothing.
  EXPECT_NO_THROW(RgbCanvas.FillRectBlend({0, 0, 2, 2}, bfSrcColor, bfDstColor));
}

// Source pixel X holds blue X + 1 with full alpha, so each landed pixel shows which source column
// it came from.
TEST(CanvasBlending, DrawingAtANegativePositionShiftsTheSourceStart) {
  TTestImage Src(4, 1, TImageFormat::A8R8G8B8), Dst(4, 1, TImageFormat::A8R8G8B8);
  for (int32_t X = 0; X < 4; ++X) Src.ARGB(X, 0) = 0xFF000000u | uint32_t(X + 1);
  TImagingCanvas SrcCanvas(&Src.Data), DstCanvas(&Dst.Data);
  // At -2, source columns 0 and 1 land off the left edge. Columns 2 and 3 (blue 3 and 4) land at 0
  // and 1, and destination 2 and 3 stay untouched.
  SrcCanvas.DrawAlpha({0, 0, 4, 1}, DstCanvas, -2, 0);
  EXPECT_EQ(Dst.ARGB(0, 0), 0xFF000003u);
  EXPECT_EQ(Dst.ARGB(1, 0), 0xFF000004u);
  EXPECT_EQ(Dst.ARGB(2, 0), 0u);

  // The source is clipped to its whole image, not to its own clip rectangle; the destination to
  // its clip rectangle.
  TTestImage Dst2(4, 1, TImageFormat::A8R8G8B8);
  TImagingCanvas DstCanvas2(&Dst2.Data);
  SrcCanvas.SetClipRect({0, 0, 1, 1});
  DstCanvas2.SetClipRect({1, 0, 3, 1});
  // The source rectangle starts at -1 and is cut to 0..4 but keeps its offset, so source column 0
  // maps to destination 1. The destination clip 1..3 then keeps only columns 1 and 2.
  SrcCanvas.DrawAlpha({-1, 0, 9, 1}, DstCanvas2, 0, 0);
  EXPECT_EQ(Dst2.ARGB(0, 0), 0u);
  EXPECT_EQ(Dst2.ARGB(1, 0), 0xFF000001u);
  EXPECT_EQ(Dst2.ARGB(2, 0), 0xFF000002u);
  EXPECT_EQ(Dst2.ARGB(3, 0), 0u);
}

// Every draw below maps outside the 3 x 3 destination, so the test only passes if its coordinate
// arithmetic does not wrap into the image.
TEST(CanvasBlending, RectanglesFarOutsideTheImagesDrawNothingAndDoNotOverflow) {
  TTestImage Src(3, 3, TImageFormat::A8R8G8B8), Dst(3, 3, TImageFormat::R8G8B8);
  Src.FillARGB(0xFFFFFFFF);
  TFastARGB32Canvas SrcCanvas(&Src.Data);
  TImagingCanvas DstCanvas(&Dst.Data);
  SrcCanvas.DrawAlpha({0, 0, 3, 3}, DstCanvas, INT32_MAX, INT32_MIN);
  SrcCanvas.DrawAlpha({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, DstCanvas, INT32_MAX - 1, 0);
  SrcCanvas.StretchDrawAlpha({INT32_MIN, 0, INT32_MAX, 3}, DstCanvas, {0, INT32_MIN, 3, INT32_MAX});
  SrcCanvas.StretchDrawAlpha({0, 0, 3, 3}, DstCanvas, {INT32_MAX - 2, 0, INT32_MAX, 3});
  // Extreme ratios of source to destination size push the clipping offsets out of 32 bits.
  SrcCanvas.StretchDrawAlpha({0, 0, 1 << 28, 3}, DstCanvas, {-(1 << 27), 0, 1 - (1 << 27), 3});
  SrcCanvas.StretchDrawAlpha({-(1 << 27), 0, 1 - (1 << 27), 3}, DstCanvas, {0, 0, 1 << 28, 3});
  // The 3 x 3 R8G8B8 image is 27 bytes, all still zero.
  for (int32_t I = 0; I < 27; ++I) EXPECT_EQ(Dst.Byte(I), 0) << I;
  TTestImage FastDst(3, 3, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas FastCanvas(&FastDst.Data);
  // The same far-off stretches are repeated onto an A8R8G8B8 destination with each filter. There
  // is no pixel check here; they pass by returning without throwing.
  for (TResizeFilter Filter : {rfNearest, rfBilinear, rfBicubic}) {
    SrcCanvas.StretchDrawAlpha({0, 0, 1 << 28, 3}, FastCanvas, {-(1 << 27), 0, 1 - (1 << 27), 3}, Filter);
    SrcCanvas.StretchDrawAlpha({INT32_MIN, 0, INT32_MAX, 3}, FastCanvas, {0, INT32_MIN, 3, INT32_MAX}, Filter);
  }
  // A negative source start combined with a negative destination start still ends inside.
  SrcCanvas.DrawAlpha({-7, -7, 13, 13}, DstCanvas, -5, -5);
}

// Adding onto an all-zero image writes the source itself, so a plain draw must match the raw
// copy and a stretched one the resampling of the image operations.
TEST(CanvasBlending, AddingOntoZeroMatchesCopyImageRect) {
  // For each format, DrawAdd onto a zeroed destination must give exactly the bytes CopyImageRect
  // writes, compared bit for bit.
  for (TImageFormat Format : {FloatFormat, TImageFormat::R8G8B8, TImageFormat::A16R16G16B16}) {
    TTestImage Src(7, 5, Format), Dst(6, 6, Format), Expected(6, 6, Format);
    for (int32_t I = 0; I < Src.Data.Size; ++I) Src.Byte(I) = uint8_t(I * 37 + 11);
    // Float pixels are overwritten with colours between 0 and 1 instead of the raw byte pattern.
    if (Format == FloatFormat)
      for (int32_t Y = 0; Y < 5; ++Y)
        for (int32_t X = 0; X < 7; ++X) Src.FP(X, Y) = FPColor(X / 7.0f, Y / 5.0f, 0.5f, (X + Y) / 12.0f);
    TImagingCanvas SrcCanvas(&Src.Data), DstCanvas(&Dst.Data);
    // The rectangle {1, 1, 6, 5} is 5 x 4 pixels, matching the width and height given to
    // CopyImageRect. Placed at y = -1, its first row falls above the destination.
    SrcCanvas.DrawAdd({1, 1, 6, 5}, DstCanvas, 2, -1);
    ASSERT_TRUE(CopyImageRect(Src.Data, 1, 1, 5, 4, Expected.Data, 2, -1));
    EXPECT_TRUE(Dst.SameBits(Expected)) << ImageFormatName(Format);
  }
}

class CanvasStretch : public testing::TestWithParam<TResizeFilter> {};

// The source is float with alpha 1. StretchDrawAdd onto zero must match StretchImageRect to within
// 1e-6 per channel for each filter.
TEST_P(CanvasStretch, AddingOntoZeroMatchesStretchImageRect) {
  const TResizeFilter Filter = GetParam();
  // Each row holds a source rectangle and the destination rectangle it is stretched into.
  const TRect Cases[][2] = {{{0, 0, 4, 3}, {0, 0, 9, 7}},   // enlarge
                            {{1, 1, 9, 8}, {2, 1, 5, 4}},   // shrink
                            {{0, 0, 9, 8}, {-3, 2, 12, 6}}}; // partly outside the destination
  for (const auto& Case : Cases) {
    TTestImage Src(9, 8, FloatFormat), Dst(10, 8, FloatFormat), Expected(10, 8, FloatFormat);
    for (int32_t Y = 0; Y < 8; ++Y)
      for (int32_t X = 0; X < 9; ++X)
        Src.FP(X, Y) = FPColor(float((X * 7 + Y * 3) % 10) / 10.0f, Y / 8.0f, X / 9.0f, 1.0f);
    TImagingCanvas SrcCanvas(&Src.Data), DstCanvas(&Dst.Data);
    SrcCanvas.StretchDrawAdd(Case[0], DstCanvas, Case[1], Filter);
    // Width() and Height() turn the right and bottom edges into the sizes StretchImageRect takes.
    ASSERT_TRUE(StretchImageRect(Src.Data, Case[0].Left, Case[0].Top, Case[0].Width(), Case[0].Height(), Expected.Data,
                                 Case[1].Left, Case[1].Top, Case[1].Width(), Case[1].Height(), Filter));
    // All 10 x 8 pixels are compared, so pixels the stretch must leave alone are checked to stay
    // zero too.
    for (int32_t Y = 0; Y < 8; ++Y)
      for (int32_t X = 0; X < 10; ++X)
        ExpectColorNear(Dst.FP(X, Y), Expected.FP(X, Y), "pixel " + std::to_string(X) + "," + std::to_string(Y));
  }
}

// rfNearest is checked separately below, by exact pixel values.
INSTANTIATE_TEST_SUITE_P(Filters, CanvasStretch, testing::Values(rfBilinear, rfBicubic, rfLanczos));

TEST(CanvasBlending, NearestStretchRepeatsSourcePixels) {
  TTestImage Src(2, 1, FloatFormat), Dst(4, 2, FloatFormat);
  Src.FP(0, 0) = FPColor(0.25f, 0.0f, 0.0f, 1.0f);
  Src.FP(1, 0) = FPColor(0.75f, 0.0f, 0.0f, 1.0f);
  TImagingCanvas SrcCanvas(&Src.Data), DstCanvas(&Dst.Data);
  SrcCanvas.StretchDrawAlpha({0, 0, 2, 1}, DstCanvas, {0, 0, 4, 2}, rfNearest);
  const float Expected[] = {0.25f, 0.25f, 0.75f, 0.75f};
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 4; ++X) EXPECT_FLOAT_EQ(Dst.FP(X, Y).R, Expected[X]) << X << "," << Y;
}

} // namespace
