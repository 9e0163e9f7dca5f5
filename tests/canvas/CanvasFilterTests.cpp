// Convolution, neighbourhood filters, point transforms, histogram and channel fills. The
// floating-point format keeps every computed value, so the rules show without rounding.
#include "CanvasTestSupport.h"

namespace {

constexpr TImageFormat FloatFormat = TImageFormat::A32R32G32B32F;

// With edge neighbours clamped into the image, each pixel of the 3 x 3 image samples the bright
// centre exactly once.
TEST(CanvasConvolution, BoxKernelAveragesWithNeighboursClampedIntoTheClip) {
  TTestImage Image(3, 3, FloatFormat);
  Image.FillFP(FPColor(0.0f, 0.0f, 0.0f, 0.5f));
  Image.FP(1, 1) = FPColor(0.9f, 0.45f, 0.0f, 1.0f);
  TImagingCanvas Canvas(&Image.Data);
  // Nine ones with divisor 9 form a plain average, and the bias is 0.
  const TConvolutionFilter3x3 Box = {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0.0f};
  // Corner (0, 0) reads columns 0, 0, 1 and rows 0, 0, 1, so (1, 1) appears once among its nine
  // samples.
  Canvas.ApplyConvolution3x3(Box);
  // Every clamped neighbourhood holds the bright centre exactly once.
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 3; ++X) {
      // Red is 0.9 / 9 = 0.1 and green is 0.45 / 9 = 0.05; the background colour is 0, so it adds
      // nothing.
      EXPECT_NEAR(Image.FP(X, Y).R, 0.1f, 1e-6f) << X << "," << Y;
      EXPECT_NEAR(Image.FP(X, Y).G, 0.05f, 1e-6f);
      EXPECT_FLOAT_EQ(Image.FP(X, Y).A, X == 1 && Y == 1 ? 1.0f : 0.5f); // alpha is the pixel's own
    }
}

// Divisors 0, 1 and -4 must all leave the weighted sum unscaled.
TEST(CanvasConvolution, DivisorBelowTwoMeansNoScalingAndBiasIsAdded) {
  const int32_t Kernel[] = {0, 0, 0, 0, 2, 0, 0, 0, 0};
  for (int32_t Divisor : {0, 1, -4}) {
    TTestImage Image(2, 1, FloatFormat);
    Image.FillFP(FPColor(0.375f, 0.25f, 0.125f, 0.5f));
    TImagingCanvas Canvas(&Image.Data);
    // The arguments are the kernel, size 3, the divisor, bias 0.5, and false for no clamping, so
    // results above 1 survive.
    Canvas.ApplyConvolution(Kernel, 3, Divisor, 0.5f, false);
    // Unclamped: 2 x .375 + .5.
    EXPECT_FLOAT_EQ(Image.FP(0, 0).R, 1.25f) << Divisor;
    // Green is 2 × 0.25 + 0.5 = 1.0, and blue is 2 × 0.125 + 0.5 = 0.75.
    EXPECT_FLOAT_EQ(Image.FP(1, 0).G, 1.0f);
    EXPECT_FLOAT_EQ(Image.FP(1, 0).B, 0.75f);
  }
  TTestImage Clamped(1, 1, FloatFormat);
  Clamped.FP(0, 0) = FPColor(0.75f, 0.0f, 0.25f, 1.5f);
  TImagingCanvas Canvas(&Clamped.Data);
  // Doubling the centre and then adding a bias of -0.75 drives green and blue below zero.
  const TConvolutionFilter3x3 Sharp = {{0, 0, 0, 0, 2, 0, 0, 0, 0}, 1, -0.75f};
  Canvas.ApplyConvolution3x3(Sharp);
  // Red is 2 × 0.75 − 0.75 = 0.75, which is already in range, so it is unchanged.
  EXPECT_FLOAT_EQ(Clamped.FP(0, 0).R, 0.75f);
  EXPECT_FLOAT_EQ(Clamped.FP(0, 0).G, 0.0f);  // -0.75 clamped
  EXPECT_FLOAT_EQ(Clamped.FP(0, 0).B, 0.0f);  // -0.25 clamped
  EXPECT_FLOAT_EQ(Clamped.FP(0, 0).A, 1.0f);  // clamped as well
}

// The 5 x 5 blur reads neighbours only from inside the clip, so the black square averages to black
// with no white from around it.
TEST(CanvasConvolution, OnlyTheClipRectangleIsReadAndWritten) {
  TTestImage Image(4, 4, FloatFormat);
  Image.FillFP(FPColor(1.0f, 1.0f, 1.0f, 1.0f));
  for (int32_t Y = 1; Y < 3; ++Y)
    for (int32_t X = 1; X < 3; ++X) Image.FP(X, Y) = FPColor(0.0f, 0.0f, 0.0f, 1.0f);
  TImagingCanvas Canvas(&Image.Data);
  // The clip is the inner 2 x 2 square, from (1, 1) to (2, 2).
  Canvas.SetClipRect({1, 1, 3, 3});
  const TConvolutionFilter5x5 Blur = {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 25, 0.0f};
  Canvas.ApplyConvolution5x5(Blur);
  EXPECT_FLOAT_EQ(Image.FP(1, 1).R, 0.0f);
  EXPECT_FLOAT_EQ(Image.FP(2, 2).R, 0.0f);
  // Pixel (0, 0) is outside the clip and stays untouched.
  EXPECT_FLOAT_EQ(Image.FP(0, 0).R, 1.0f);
}

// Each filter ranks the neighbourhood by luminance and keeps the whole chosen pixel, alpha
// included.
TEST(CanvasNonLinearFilters, PickByLuminance) {
  // A dark 3 x 3 image with one bright pixel and one mid pixel.
  auto Make = [](TTestImage& Image) {
    Image.FillFP(FPColor(0.1f, 0.1f, 0.1f, 1.0f));
    Image.FP(1, 1) = FPColor(1.0f, 1.0f, 1.0f, 1.0f);
    // A black pixel at half alpha has luminance 0, the darkest in the image.
    Image.FP(2, 2) = FPColor(0.0f, 0.0f, 0.0f, 0.5f);
  };
  TTestImage Median(3, 3, FloatFormat), Min(3, 3, FloatFormat), Max(3, 3, FloatFormat);
  Make(Median);
  Make(Min);
  Make(Max);
  // Each filter runs on its own image, so the results do not feed one another.
  TImagingCanvas(&Median.Data).ApplyMedianFilter(3);
  TImagingCanvas(&Min.Data).ApplyMinFilter(3);
  TImagingCanvas(&Max.Data).ApplyMaxFilter(3);
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 3; ++X) {
      // Even corner (2, 2), whose clamped window reads (2, 2) four times, (1, 1) once and dark
      // pixels four times, has the dark 0.1 as its fifth ranked value.
      EXPECT_FLOAT_EQ(Median.FP(X, Y).R, 0.1f) << X << "," << Y;
      // The bright centre is within reach of every pixel of a 3 x 3 image.
      EXPECT_FLOAT_EQ(Max.FP(X, Y).R, 1.0f);
    }
  // The darkest pixel wins where it is in reach, with its own alpha.
  EXPECT_FLOAT_EQ(Min.FP(1, 1).R, 0.0f);
  EXPECT_FLOAT_EQ(Min.FP(1, 1).A, 0.5f);
  // Pixel (0, 0) reaches only columns and rows 0 and 1, so the black pixel at (2, 2) is out of its
  // reach.
  EXPECT_FLOAT_EQ(Min.FP(0, 0).R, 0.1f);
}

// The selector receives the clamped neighbourhood in row-major order, and the pixel it returns
// becomes the new value.
TEST(CanvasNonLinearFilters, SelectorSeesTheNeighbourhoodRowMajor) {
  TTestImage Image(3, 2, FloatFormat);
  for (int32_t I = 0; I < 6; ++I) Image.FP(I % 3, I / 3) = FPColor(float(I), 0.0f, 0.0f, 1.0f);
  TImagingCanvas Canvas(&Image.Data);
  std::vector<float> Seen;
  Canvas.SetClipRect({1, 0, 2, 1});
  // Window size 3 gives the selector nine pixels.
  Canvas.ApplyNonLinearFilter(3, [&](TDynFPPixelArray& Pixels) {
    for (const TColorFPRec& P : Pixels) Seen.push_back(P.R);
    // Returning the first sample leaves the pixel as it was here.
    return Pixels[0];
  });
  // Only pixel (1, 0) is in the clip, so its neighbours all clamp to it.
  EXPECT_EQ(Seen, std::vector<float>(9, 1.0f));
}

// One named point transform and the colour expected at (0, 0) afterwards.
struct TTransformCase {
  const char* Name;
  std::function<void(TImagingCanvas&)> Apply;
  TColorFPRec Expected;
};

class CanvasPointTransform : public testing::TestWithParam<TTransformCase> {};

TEST_P(CanvasPointTransform, MapsEachColourChannelAndKeepsAlpha) {
  const TTransformCase& Case = GetParam();
  TTestImage Image(2, 1, FloatFormat);
  Image.FillFP(FPColor(0.25f, 0.5f, 1.0f, 0.5f));
  TImagingCanvas Canvas(&Image.Data);
  // Only (0, 0) is in the clip; (1, 0) checks that the transform stays inside it.
  Canvas.SetClipRect({0, 0, 1, 1});
  Case.Apply(Canvas);
  for (int32_t C = 0; C < 4; ++C) EXPECT_NEAR(Image.FP(0, 0).Channels[C], Case.Expected.Channels[C], 1e-6f) << C;
  EXPECT_FLOAT_EQ(Image.FP(1, 0).R, 0.25f); // outside the clip
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, CanvasPointTransform,
    testing::Values(
        TTransformCase{"Contrast", [](TImagingCanvas& C) { C.ModifyContrastBrightness(100, 10); },
                       FPColor(0.6f, 1.1f, 2.1f, 0.5f)},
        TTransformCase{"Gamma", [](TImagingCanvas& C) { C.GammaCorection(2, 1, 0.5f); }, FPColor(0.5f, 0.5f, 1.0f, 0.5f)},
        TTransformCase{"Invert", [](TImagingCanvas& C) { C.InvertColors(); }, FPColor(0.75f, 0.5f, 0.0f, 0.5f)},
        TTransformCase{"Threshold", [](TImagingCanvas& C) { C.Threshold(0.3f, 0.5f, 0.9f); },
                       FPColor(0.0f, 1.0f, 1.0f, 0.5f)},
        TTransformCase{"Levels", [](TImagingCanvas& C) { C.AdjustColorLevels(0.25f, 0.75f, 1.0f); },
                       FPColor(0.0f, 0.5f, 1.5f, 0.5f)},
        TTransformCase{"LevelsMid", [](TImagingCanvas& C) { C.AdjustColorLevels(0.0f, 1.0f, 0.5f); },
                       FPColor(0.0625f, 0.25f, 1.0f, 0.5f)},
        TTransformCase{"Premultiply", [](TImagingCanvas& C) { C.PremultiplyAlpha(); },
                       FPColor(0.125f, 0.25f, 0.5f, 0.5f)},
        TTransformCase{"UnPremultiply", [](TImagingCanvas& C) { C.UnPremultiplyAlpha(); },
                       FPColor(0.5f, 1.0f, 2.0f, 0.5f)},
        TTransformCase{"Custom",
                       [](TImagingCanvas& C) {
                         // The function gets the three extra arguments 1, 2, 3 after the pixel;
                         // the alpha it returns is kept as well.
                         C.PointTransform([](const TColorFPRec& P, float A, float B, float D) {
                           return FPColor(P.R + A, P.G + B, P.B + D, 1.0f);
                         }, 1, 2, 3);
                       },
                       FPColor(1.25f, 2.5f, 4.0f, 1.0f)}),
    [](const testing::TestParamInfo<TTransformCase>& Info) { return std::string(Info.param.Name); });

// Zero alpha would mean dividing by zero; the colour is expected to become 0 instead.
TEST(CanvasPointTransform, UnPremultiplyOfTransparentPixelsGivesBlack) {
  TTestImage Image(1, 1, FloatFormat);
  Image.FP(0, 0) = FPColor(0.5f, 0.5f, 0.5f, 0.0f);
  TImagingCanvas(&Image.Data).UnPremultiplyAlpha();
  EXPECT_EQ(Image.FP(0, 0).R, 0.0f);
  EXPECT_EQ(Image.FP(0, 0).A, 0.0f);
}

// Only row 0 is counted, and gray is the luminance rounded to a whole bin.
TEST(CanvasHistogram, CountsEachChannelAndRoundedGrayInsideTheClip) {
  TTestImage Image(3, 2, TImageFormat::A8R8G8B8);
  Image.ARGB(0, 0) = 0xFFFF0000; // gray 76.245 -> 76
  Image.ARGB(1, 0) = 0x80FFFFFF; // gray 255
  Image.ARGB(2, 0) = 0x00000000;
  Image.ARGB(0, 1) = 0xFF00FF00; // outside the clip
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.SetClipRect({0, 0, 3, 1});
  THistogramArray Red, Green, Blue, Alpha, Gray;
  // The array is prefilled with 99, so the checks below show that GetHistogram clears the arrays
  // rather than adding to them.
  Red.fill(99);
  Canvas.GetHistogram(Red, Green, Blue, Alpha, Gray);
  // The first two pixels have red 0xFF, and the transparent one has red 0.
  EXPECT_EQ(Red[255], 2);
  EXPECT_EQ(Red[0], 1);
  EXPECT_EQ(Green[255], 1);
  EXPECT_EQ(Green[0], 2);
  EXPECT_EQ(Alpha[255], 1);
  EXPECT_EQ(Alpha[0x80], 1);
  EXPECT_EQ(Alpha[0], 1);
  EXPECT_EQ(Gray[76], 1);
  EXPECT_EQ(Gray[255], 1);
  // Gray is counted from colour regardless of alpha, so the transparent black pixel falls in bin 0
  // and the half-transparent white one in bin 255.
  EXPECT_EQ(Gray[0], 1);
  int32_t Total = 0;
  for (int32_t Count : Red) Total += Count;
  // Exactly three pixels are counted, because row 1 is outside the clip.
  EXPECT_EQ(Total, 3);
}

TEST(CanvasChannels, FillChannelReplacesOneChannelInsideTheClip) {
  TTestImage Image(2, 2, TImageFormat::A8R8G8B8);
  Image.FillARGB(0x11223344);
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.SetClipRect({1, 0, 2, 2});
  // Only column 1 is in the clip, so column 0 keeps 0x11223344.
  Canvas.FillChannel(AlphaChannel, 0xEE);
  Canvas.FillChannel(BlueChannel, 0x00);
  EXPECT_EQ(Image.ARGB(0, 0), 0x11223344u);
  // Alpha 0x11 becomes 0xEE and blue 0x44 becomes 0x00; red and green are left as they were.
  EXPECT_EQ(Image.ARGB(1, 0), 0xEE223300u);
  EXPECT_EQ(Image.ARGB(1, 1), 0xEE223300u);
  // Channel indices run from 0 to 3; index 4 raises EAssertionFailed.
  EXPECT_THROW(Canvas.FillChannel(4, 0), EAssertionFailed);

  TTestImage Float(1, 1, FloatFormat);
  Float.FP(0, 0) = FPColor(0.1f, 0.2f, 0.3f, 0.4f);
  TImagingCanvas FloatCanvas(&Float.Data);
  // The float fill is not clamped to 1.
  FloatCanvas.FillChannelFP(GreenChannel, 2.5f);
  EXPECT_FLOAT_EQ(Float.FP(0, 0).G, 2.5f);
  EXPECT_FLOAT_EQ(Float.FP(0, 0).R, 0.1f);
}

} // namespace
