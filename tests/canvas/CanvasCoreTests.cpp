// Canvas registry, construction, state and properties, and the rectangular pen and fill rules.
#include "CanvasTestSupport.h"

#include "ImagingClasses.h"
#include "ImagingFormatTable.h"

namespace {

// CanvasClassForFormat returns the fast class for A8R8G8B8 alone. Every other format listed,
// including Default and the value 300, falls back to the generic TImagingCanvas class.
TEST(CanvasRegistry, PicksTheFastCanvasOnlyForA8R8G8B8) {
  EXPECT_EQ(CanvasClassForFormat(TImageFormat::A8R8G8B8), TFastARGB32Canvas::ClassType());
  for (TImageFormat Format : {TImageFormat::Index8, TImageFormat::R8G8B8, TImageFormat::X8R8G8B8,
                              TImageFormat::A32R32G32B32F, TImageFormat::DXT1, TImageFormat::Default, TImageFormat(300)})
    EXPECT_EQ(CanvasClassForFormat(Format), TImagingCanvas::ClassType()) << int(Format);
  // CanvasClassForImage gives the same answers when it looks up the image's own format.
  TTestImage Argb(1, 1, TImageFormat::A8R8G8B8), Indexed(1, 1, TImageFormat::Index8);
  EXPECT_EQ(CanvasClassForImage(Argb.Data), TFastARGB32Canvas::ClassType());
  EXPECT_EQ(CanvasClassForImage(Indexed.Data), TImagingCanvas::ClassType());
  // A class already registered is not added twice, so the lookup result stays the same.
  AddCanvasClass(TFastARGB32Canvas::ClassType());
  EXPECT_EQ(CanvasClassForImage(Argb.Data), TFastARGB32Canvas::ClassType());
  // Registering a null class fails an assertion rather than being ignored.
  EXPECT_THROW(AddCanvasClass(nullptr), EAssertionFailed);
}

// The generic canvas's set holds Index8 and 199 but none of 0, 1, 9, 200, 206 or 207. The fast
// canvas's set holds A8R8G8B8 but not X8R8G8B8 or Default.
TEST(CanvasRegistry, SupportedFormatsAreTheOrdinaryFormats) {
  const TImageFormats Generic = TImagingCanvas::GetSupportedFormats();
  EXPECT_TRUE(Generic.Has(TImageFormat::Index8));
  EXPECT_TRUE(Generic.Has(TImageFormat(199)));
  for (int32_t Value : {0, 1, 9, 200, 206, 207})
    EXPECT_FALSE(Generic.Has(TImageFormat(Value))) << Value;
  const TImageFormats Fast = TFastARGB32Canvas::GetSupportedFormats();
  EXPECT_TRUE(Fast.Has(TImageFormat::A8R8G8B8));
  EXPECT_FALSE(Fast.Has(TImageFormat::X8R8G8B8));
  EXPECT_FALSE(Fast.Has(TImageFormat::Default));
}

// Construction throws EImagingCanvasError for a null pointer, for image data that fails
// validation, and for a format the class does not support. The message names TImagingCanvas
// whichever class is built.
TEST(CanvasConstruction, RejectsNullInvalidAndUnsupportedImages) {
  EXPECT_EQ(MessageOf<EImagingCanvasError>([] { TImagingCanvas Canvas(nullptr); }),
            "Invalid pointer (00000000) to TImageData passed to TImagingCanvas constructor.");

  TImageData Invalid;
  Invalid.Width = 4;
  Invalid.Height = 4;
  Invalid.Format = TImageFormat::A8R8G8B8;
  Invalid.Size = 3; // not 4 x 4 x 4
  // The invalid-data message embeds DescribeImageData of the rejected record.
  EXPECT_EQ(MessageOf<EImagingCanvasError>([&] { TFastARGB32Canvas Canvas(&Invalid); }),
            "Invalid image data passed to TImagingCanvas constructor (" + DescribeImageData(Invalid) + ").");

  // DXT1 is rejected by both classes with the same unsupported-format text, which, unlike the
  // invalid-data message, has no closing full stop.
  TTestImage Compressed(4, 4, TImageFormat::DXT1);
  const std::string Unsupported =
      "Image passed to TImagingCanvas constructor is in unsupported format (" + DescribeImageData(Compressed.Data) + ")";
  EXPECT_EQ(MessageOf<EImagingCanvasError>([&] { TImagingCanvas Canvas(&Compressed.Data); }), Unsupported);
  EXPECT_EQ(MessageOf<EImagingCanvasError>([&] { TFastARGB32Canvas Canvas(&Compressed.Data); }), Unsupported);

  // R8G8B8 shows the split between the classes: the generic canvas supports it and the fast one
  // refuses it.
  TTestImage Rgb(2, 2, TImageFormat::R8G8B8);
  EXPECT_THROW(TFastARGB32Canvas Canvas(&Rgb.Data), EImagingCanvasError);
  EXPECT_NO_THROW(TImagingCanvas Canvas(&Rgb.Data));
  // The canvas errors belong to the imaging error family.
  EXPECT_THROW(TImagingCanvas Canvas(nullptr), EImagingError);
}

// Built through the registry, the canvas starts with an opaque white pen in both 32-bit and float
// form and an opaque black fill. Pen width is 1, both modes are solid, and the clip covers the
// whole 5 x 3 image.
TEST(CanvasConstruction, StartsWithWhitePenBlackFillAndTheWholeImageAsClip) {
  TTestImage Image(5, 3, TImageFormat::R8G8B8);
  std::unique_ptr<TImagingCanvas> Canvas = CanvasClassForImage(Image.Data)->CreateForData(&Image.Data);
  EXPECT_EQ(Canvas->PenColor32(), 0xFFFFFFFFu);
  EXPECT_EQ(Canvas->PenColorFP().R, 1.0f);
  EXPECT_EQ(Canvas->PenColorFP().A, 1.0f);
  EXPECT_EQ(Canvas->FillColor32(), 0xFF000000u);
  EXPECT_EQ(Canvas->PenWidth(), 1);
  EXPECT_EQ(Canvas->PenMode(), pmSolid);
  EXPECT_EQ(Canvas->FillMode(), fmSolid);
  EXPECT_EQ(Canvas->ClipRect(), (TRect{0, 0, 5, 3}));
  EXPECT_EQ(Canvas->FormatInfo().Format, TImageFormat::R8G8B8);
  EXPECT_TRUE(Canvas->Valid());
}

// Create() yields a canvas with no image, so Valid() is false and drawing throws. CreateForData
// makes it valid. A failed CreateForData(nullptr) throws and leaves it invalid again, so later
// drawing throws too.
TEST(CanvasConstruction, AnUnattachedOrFailedCanvasRefusesToDraw) {
  std::unique_ptr<TImagingCanvas> Canvas = TFastARGB32Canvas::ClassType()->Create();
  EXPECT_FALSE(Canvas->Valid());
  EXPECT_EQ(MessageOf<EImagingCanvasError>([&] { Canvas->Clear(); }), "Canvas is not attached to an image.");

  TTestImage Image(2, 2, TImageFormat::A8R8G8B8);
  Canvas->CreateForData(&Image.Data);
  EXPECT_TRUE(Canvas->Valid());
  EXPECT_THROW(Canvas->CreateForData(nullptr), EImagingCanvasError);
  EXPECT_FALSE(Canvas->Valid());
  EXPECT_THROW(Canvas->FillRect({0, 0, 2, 2}), EImagingCanvasError);
}

TEST(CanvasConstruction, DrawsOnTheCurrentImageOfAnImageObject) {
  // Two 3 x 2 A8R8G8B8 images; the canvas class is chosen from the current one, and the canvas is
  // attached to it.
  std::unique_ptr<TMultiImage> Images = TMultiImage::CreateFromParams(3, 2, TImageFormat::A8R8G8B8, 2);
  std::unique_ptr<TImagingCanvas> Canvas =
      CanvasClassForImage(*Images->ImageDataPointer())->CreateForImage(*Images);
  EXPECT_EQ(Canvas->CanvasClass(), TFastARGB32Canvas::ClassType());
  Canvas->SetFillColor32(0xFF336699);
  Canvas->Clear();
  // Index 5 is the last of the current image's 3 x 2 = 6 pixels, showing that Clear reached the
  // whole image.
  EXPECT_EQ(static_cast<uint32_t*>(Images->Bits())[5], 0xFF336699u);
}

// After CreateImageData reallocates Image.Data as 8 x 3, the canvas reports invalid and refuses to
// draw until UpdateCanvasState rereads the image. After that, the clip becomes {0, 0, 8, 3} and
// the three scanline pointers point at the new rows.
TEST(CanvasState, ACanvasWhoseImageChangedMustBeUpdatedBeforeDrawing) {
  TTestImage Image(4, 4, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data);
  ASSERT_TRUE(CreateImageData(8, 3, TImageFormat::A8R8G8B8, Image.Data));
  EXPECT_FALSE(Canvas.Valid());
  EXPECT_THROW(Canvas.Clear(), EImagingCanvasError);
  EXPECT_THROW(Canvas.SetPixel32(7, 1, 0), EImagingCanvasError);

  Canvas.UpdateCanvasState();
  EXPECT_TRUE(Canvas.Valid());
  EXPECT_EQ(Canvas.ClipRect(), (TRect{0, 0, 8, 3}));
  ASSERT_EQ(Canvas.Scanlines().size(), 3u);
  // Row 1's scanline starts at the address of pixel (0, 1) in the new buffer.
  EXPECT_EQ(static_cast<void*>(Canvas.Scanlines()[1]), static_cast<void*>(&Image.ARGB(0, 1)));
  Canvas.SetPixel32(7, 1, 0x12345678);
  EXPECT_EQ(Image.ARGB(7, 1), 0x12345678u);
}

// Widths above 256 become 256 and negative widths become 0; values in range are kept.
TEST(CanvasProperties, PenWidthIsClampedTo0Through256) {
  TTestImage Image(1, 1, TImageFormat::Gray8);
  TImagingCanvas Canvas(&Image.Data);
  const int32_t Cases[][2] = {{300, 256}, {-1, 0}, {256, 256}, {0, 0}, {7, 7}};
  for (const auto& Case : Cases) {
    Canvas.SetPenWidth(Case[0]);
    EXPECT_EQ(Canvas.PenWidth(), Case[1]) << Case[0];
  }
}

// The corners are sorted first and the result is then intersected with the image. For example, {8,
// 2, 3, 12} sorts to {3, 2, 8, 12} and is cut to height 10. A rectangle beyond the image becomes
// all zeros.
TEST(CanvasProperties, ClipRectIsOrderedThenLimitedToTheImage) {
  TTestImage Image(10, 10, TImageFormat::Gray8);
  TImagingCanvas Canvas(&Image.Data);
  const TRect Cases[][2] = {
      {{8, 2, 3, 12}, {3, 2, 8, 10}},    // reversed horizontally, too tall
      {{-5, 9, 4, -3}, {0, 0, 4, 9}},    // reversed vertically, starts outside
      {{20, 20, 30, 30}, {0, 0, 0, 0}},  // misses the image
      {{1, 1, 2, 2}, {1, 1, 2, 2}},
  };
  for (const auto& Case : Cases) {
    Canvas.SetClipRect(Case[0]);
    EXPECT_EQ(Canvas.ClipRect(), Case[1]);
  }
  // ResetClipRect restores the whole 10 x 10 image.
  Canvas.ResetClipRect();
  EXPECT_EQ(Canvas.ClipRect(), (TRect{0, 0, 10, 10}));
}

TEST(CanvasProperties, ColoursKeepTheir32BitAndFloatingPointFormsInStep) {
  TTestImage Image(1, 1, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data);
  // 0x80FF0033 splits into alpha 0x80, red 0xFF, green 0 and blue 0x33; each float channel is the
  // byte divided by 255.
  Canvas.SetFillColor32(0x80FF0033);
  EXPECT_FLOAT_EQ(Canvas.FillColorFP().R, 1.0f);
  EXPECT_FLOAT_EQ(Canvas.FillColorFP().G, 0.0f);
  EXPECT_FLOAT_EQ(Canvas.FillColorFP().B, 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(Canvas.FillColorFP().A, 128 / 255.0f);
  // 0.5 rounds to the 16-bit 32768, which narrows to 127.
  Canvas.SetPenColorFP(FPColor(0.5f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(Canvas.PenColor32(), 0xFF7F00FFu);
}

// Clear paints every pixel with the fill colour, even with a 1 x 1 clip and fmClear set.
TEST(CanvasFill, ClearFillsTheWholeImageWhateverClipAndFillMode) {
  TTestImage Image(4, 3, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.SetClipRect({1, 1, 2, 2});
  Canvas.SetFillMode(fmClear);
  Canvas.SetFillColor32(0xFF102030);
  Canvas.Clear();
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 4; ++X) EXPECT_EQ(Image.ARGB(X, Y), 0xFF102030u);
}

// The fill {-3, 1, 3, 9} meets the clip {1, 0, 6, 3} in {1, 1, 3, 3}, so only four pixels change.
// Opaque red becomes 0xF800, the five red bits at the top of R5G6B5.
TEST(CanvasFill, FillRectIsClippedAndWritesTheNativeColour) {
  TTestImage Image(6, 4, TImageFormat::R5G6B5);
  TImagingCanvas Canvas(&Image.Data);
  Canvas.SetClipRect({1, 0, 6, 3});
  Canvas.SetFillColor32(0xFFFF0000);
  Canvas.FillRect({-3, 1, 3, 9});
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 6; ++X) {
      const uint16_t Pixel = static_cast<uint16_t*>(Image.Data.Bits)[Y * 6 + X];
      const bool Inside = X >= 1 && X < 3 && Y >= 1 && Y < 3;
      EXPECT_EQ(Pixel, Inside ? 0xF800 : 0) << X << "," << Y;
    }
  // With fmClear, FillRect writes nothing, so the red pixel survives a white fill over the whole
  // image.
  Canvas.SetFillMode(fmClear);
  Canvas.SetFillColor32(0xFFFFFFFF);
  Canvas.FillRect({0, 0, 6, 4});
  EXPECT_EQ(static_cast<uint16_t*>(Image.Data.Bits)[1 * 6 + 1], 0xF800);
}

// 0xFF10F010 lies nearest to palette entry 2, pure green. Entries 3 to 255 are set to black, so
// only entries 0 to 2 differ. Pixel 0 lies outside the fill and stays index 0.
TEST(CanvasFill, IndexedImagesTakeTheNearestPaletteEntry) {
  TTestImage Image(3, 1, TImageFormat::Index8);
  Image.Data.Palette[0].Color = 0xFF000000;
  Image.Data.Palette[1].Color = 0xFFFF0000;
  Image.Data.Palette[2].Color = 0xFF00FF00;
  for (int32_t I = 3; I < 256; ++I) Image.Data.Palette[I].Color = 0xFF000000;
  TImagingCanvas Canvas(&Image.Data);
  Canvas.SetFillColor32(0xFF10F010);
  Canvas.FillRect({1, 0, 3, 1});
  EXPECT_EQ(Image.Byte(0), 0);
  EXPECT_EQ(Image.Byte(1), 2);
  EXPECT_EQ(Image.Byte(2), 2);
}

// Rows a pen line of the given width covers around row 5, and columns around column 5.
struct TPenWidthCase {
  // Pen width under test.
  int32_t Width;
  // First and last covered row (for HorzLine) or column (for VertLine); First greater than Last
  // means none is covered.
  int32_t First, Last;
};

class CanvasPenWidth : public testing::TestWithParam<TPenWidthCase> {};

// A width w covers 5 - w / 2 through 5 + (w - 1) / 2 in integer division; for example, w = 4 gives
// 3 to 6. The same loop checks the vertical image transposed.
TEST_P(CanvasPenWidth, HorzAndVertLinesCoverWidthRowsAndLeaveOutTheFarEnd) {
  const TPenWidthCase Case = GetParam();
  TTestImage Image(12, 12, TImageFormat::A8R8G8B8), Vertical(12, 12, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data), VertCanvas(&Vertical.Data);
  Canvas.SetPenWidth(Case.Width);
  VertCanvas.SetPenWidth(Case.Width);
  // HorzLine is given 10 before 0, yet column 10 is the one left out, so the larger end is
  // excluded whatever the order.
  Canvas.HorzLine(10, 0, 5);
  VertCanvas.VertLine(5, 0, 10);
  for (int32_t A = 0; A < 12; ++A)
    for (int32_t B = 0; B < 12; ++B) {
      const bool Expected = B < 10 && A >= Case.First && A <= Case.Last;
      EXPECT_EQ(Image.ARGB(B, A), Expected ? 0xFFFFFFFFu : 0u) << "x " << B << " y " << A;
      EXPECT_EQ(Vertical.ARGB(A, B), Expected ? 0xFFFFFFFFu : 0u) << "x " << A << " y " << B;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, CanvasPenWidth,
                         testing::Values(TPenWidthCase{1, 5, 5}, TPenWidthCase{2, 4, 5}, TPenWidthCase{3, 4, 6},
                                         TPenWidthCase{4, 3, 6}, TPenWidthCase{0, 1, 0}));

// The rectangle's right and bottom edges are exclusive, so the border runs on columns 2 and 6 and
// rows 2 and 5.
TEST(CanvasPen, FrameRectDrawsTheBorderOfTheRectangle) {
  TTestImage Image(8, 8, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.FrameRect({2, 2, 7, 6});
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 8; ++X) {
      const bool Inside = X >= 2 && X < 7 && Y >= 2 && Y < 6;
      const bool Border = Inside && (X == 2 || X == 6 || Y == 2 || Y == 5);
      EXPECT_EQ(Image.ARGB(X, Y), Border ? 0xFFFFFFFFu : 0u) << X << "," << Y;
    }
}

// Rectangle fills the inside with the fill colour, then frames it with the white pen. (4, 3) lies
// on the last column and (5, 5) lies outside.
TEST(CanvasPen, RectangleFillsThenFrames) {
  TTestImage Image(6, 6, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.SetFillColor32(0xFF0000FF);
  Canvas.Rectangle({1, 1, 5, 5});
  EXPECT_EQ(Image.ARGB(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(Image.ARGB(2, 2), 0xFF0000FFu);
  EXPECT_EQ(Image.ARGB(4, 3), 0xFFFFFFFFu);
  EXPECT_EQ(Image.ARGB(5, 5), 0u);
}

// With pmClear, none of the four pen calls writes anything, so all 36 pixels stay zero.
TEST(CanvasPen, ClearPenModeDrawsNoLines) {
  TTestImage Image(6, 6, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.SetPenMode(pmClear);
  Canvas.HorzLine(0, 6, 1);
  Canvas.VertLine(1, 0, 6);
  Canvas.Line(0, 0, 5, 3);
  Canvas.FrameRect({0, 0, 6, 6});
  for (int32_t I = 0; I < 36; ++I) EXPECT_EQ(static_cast<uint32_t*>(Image.Data.Bits)[I], 0u);
}

// The lines lie far off the image even at width 256, while the fill covers it, so (3, 3) holds the
// default black fill. The calls must return without wrapping coordinates into the image.
TEST(CanvasPen, ExtremeCoordinatesAreClippedWithoutOverflow) {
  TTestImage Image(4, 4, TImageFormat::A8R8G8B8);
  TFastARGB32Canvas Canvas(&Image.Data);
  Canvas.SetPenWidth(256);
  Canvas.HorzLine(INT32_MIN, INT32_MAX, INT32_MAX);
  Canvas.VertLine(INT32_MIN, INT32_MIN, INT32_MAX);
  Canvas.FrameRect({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  Canvas.FillRect({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  EXPECT_EQ(Image.ARGB(3, 3), 0xFF000000u);
}

} // namespace
