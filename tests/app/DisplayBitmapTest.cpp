/*
 * Checks how imaging-core images become ARGB32 display bitmaps. A8R8G8B8 must be copied verbatim.
 * A table of formats with direct paths is checked against hand-worked pixels, and the other
 * ordinary formats are checked pixel by pixel against their format's GetPixel32 reader. A
 * block-compressed image must show like its A8R8G8B8 conversion and keep its own bytes.
 * CopyRegionToDisplayBitmap must write only the clipped rectangle and raise EAssertionFailed on
 * bad input. TImage ties each image record to the test's scope.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <random>
#include <vector>

#include "ImagingErrors.h"
#include "ImagingFmx.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"

namespace {

// An image record released when the test ends.
struct TImage {
  TImage(int32_t Width, int32_t Height, TImageFormat Format) {
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a void-returning function
    // and cannot be used in a constructor.
    EXPECT_TRUE(CreateImageData(Width, Height, Format, Data));
  }
  TImage(const TImage&) = delete;
  TImage& operator=(const TImage&) = delete;
  ~TImage() { ReleaseImageData(Data); }
  uint8_t* Bytes() { return static_cast<uint8_t*>(Data.Bits); }
  TImageData Data;
};

// Returns the pixel's four bytes in memory order; for Format_ARGB32 on a little-endian machine
// that is B, G, R, A.
std::vector<uint8_t> DisplayBytes(const QImage& Bitmap, int X, int Y) {
  const uint8_t* Pixel = Bitmap.constScanLine(Y) + X * 4;
  return {Pixel[0], Pixel[1], Pixel[2], Pixel[3]};
}

// A fixed seed gives the same bytes on every run; Size counts bytes, not pixels.
void FillRandom(TImageData& Image, uint32_t Seed) {
  std::mt19937 Random(Seed);
  auto* Bytes = static_cast<uint8_t*>(Image.Bits);
  for (int32_t I = 0; I < Image.Size; ++I)
    Bytes[I] = static_cast<uint8_t>(Random());
}

struct TDirectCase {
  const char* Name;
  TImageFormat Format;
  std::vector<uint8_t> Source;  // one source pixel
  std::vector<uint8_t> Display; // B, G, R, A
};

class DirectFormatTest : public ::testing::TestWithParam<TDirectCase> {};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const TDirectCase& Case, std::ostream* Stream) { *Stream << Case.Name; }

} // namespace

TEST(ImageDataToDisplayBitmap, A8R8G8B8IsCopiedByteForByteIntoAResizedBitmap) {
  TImage Image(3, 2, TImageFormat::A8R8G8B8);
  // Values wrap modulo 256, e.g. I = 23 gives 23 × 11 + 1 = 254, so every byte of the 3 × 2 × 4 =
  // 24 differs from its neighbours.
  for (int I = 0; I < Image.Data.Size; ++I)
    Image.Bytes()[I] = static_cast<uint8_t>(I * 11 + 1);
  QImage Bitmap;
  ImageDataToDisplayBitmap(Image.Data, Bitmap);
  ASSERT_EQ(Bitmap.size(), QSize(3, 2));
  ASSERT_EQ(Bitmap.format(), QImage::Format_ARGB32);
  for (int Y = 0; Y < 2; ++Y)
    EXPECT_EQ(std::memcmp(Bitmap.constScanLine(Y), Image.Bytes() + Y * 12, 12), 0);
}

// The formats copied without the general pixel readers; 16-bit channels give their high byte.
TEST_P(DirectFormatTest, WritesTheDocumentedDisplayPixel) {
  TImage Image(1, 1, GetParam().Format);
  std::memcpy(Image.Bytes(), GetParam().Source.data(), GetParam().Source.size());
  // Only the indexed case has a palette. Entry 7 is the one its source byte selects, and its alpha
  // of 0 checks that transparency is passed through.
  if (Image.Data.Palette != nullptr) {
    TColor32Rec& Entry = Image.Data.Palette[7];
    Entry.B = 10;
    Entry.G = 20;
    Entry.R = 30;
    Entry.A = 0;
  }
  QImage Bitmap;
  ImageDataToDisplayBitmap(Image.Data, Bitmap);
  EXPECT_EQ(DisplayBytes(Bitmap, 0, 0), GetParam().Display);
}

// 16-bit channels are little-endian words, so {0xFF, 0x12} is 0x12FF and shows its high byte 0x12;
// the 0xFF low bytes check that they are dropped. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Formats, DirectFormatTest,
    ::testing::Values(
        TDirectCase{"Index8TransparentEntry", TImageFormat::Index8, {7}, {10, 20, 30, 0}},
        TDirectCase{"Gray8", TImageFormat::Gray8, {0x5A}, {0x5A, 0x5A, 0x5A, 255}},
        TDirectCase{"A8Gray8", TImageFormat::A8Gray8, {0x5A, 0x80}, {0x5A, 0x5A, 0x5A, 0x80}},
        TDirectCase{"Gray16", TImageFormat::Gray16, {0xFF, 0x12}, {0x12, 0x12, 0x12, 255}},
        TDirectCase{"R8G8B8", TImageFormat::R8G8B8, {1, 2, 3}, {1, 2, 3, 255}},
        TDirectCase{"R16G16B16", TImageFormat::R16G16B16, {0xFF, 1, 0xFF, 2, 0xFF, 3}, {1, 2, 3, 255}},
        TDirectCase{"A16R16G16B16", TImageFormat::A16R16G16B16,
                    {0xFF, 1, 0xFF, 2, 0xFF, 3, 0xFF, 4}, {1, 2, 3, 4}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Every other ordinary format goes through its own 32-bit reader.
TEST(ImageDataToDisplayBitmap, OtherFormatsMatchTheirPixelReader) {
  for (TImageFormat Format : {TImageFormat::R5G6B5, TImageFormat::A1R5G5B5, TImageFormat::X8R8G8B8,
                              TImageFormat::A16B16G16R16, TImageFormat::A32R32G32B32F,
                              TImageFormat::R16F, TImageFormat::A16Gray16}) {
    // Labels any failure with the format being tested.
    SCOPED_TRACE(ImageFormatName(Format));
    TImage Image(5, 3, Format);
    // Seeding with the format's value gives each format distinct but repeatable bytes.
    FillRandom(Image.Data, static_cast<uint32_t>(Format));
    PImageFormatInfo Info = GetFormatInfo(Format);
    ASSERT_NE(Info, nullptr);
    QImage Bitmap;
    ImageDataToDisplayBitmap(Image.Data, Bitmap);
    for (int Y = 0; Y < 3; ++Y)
      for (int X = 0; X < 5; ++X) {
        // Pixel (X, Y) starts (Y × 5 + X) × BytesPerPixel bytes in, e.g. (2, 1) is at 7 ×
        // BytesPerPixel.
        TColor32Rec Expected = Info->GetPixel32(
            Image.Bytes() + (Y * 5 + X) * Info->BytesPerPixel, Info, Image.Data.Palette);
        ASSERT_EQ(DisplayBytes(Bitmap, X, Y),
                  (std::vector<uint8_t>{Expected.B, Expected.G, Expected.R, Expected.A}));
      }
  }
}

TEST(ImageDataToDisplayBitmap, BlockCompressedImageIsShownThroughAConvertedCopy) {
  // Random bytes are still decodable block data, so any content serves.
  TImage Image(8, 4, TImageFormat::DXT1);
  FillRandom(Image.Data, 99);
  // A snapshot to prove that showing the image leaves its bytes untouched.
  const std::vector<uint8_t> Before(Image.Bytes(), Image.Bytes() + Image.Data.Size);
  TImage Expected(8, 4, TImageFormat::A8R8G8B8);
  // Expected serves only to own a record: its first buffer is released before the clone fills
  // Data, and the destructor releases the clone.
  ReleaseImageData(Expected.Data);
  ASSERT_TRUE(CloneImageData(Image.Data, Expected.Data));
  ASSERT_TRUE(ConvertImageData(Expected.Data, TImageFormat::A8R8G8B8));

  QImage Bitmap;
  ImageDataToDisplayBitmap(Image.Data, Bitmap);
  ASSERT_EQ(Bitmap.size(), QSize(8, 4));
  for (int Y = 0; Y < 4; ++Y)
    EXPECT_EQ(std::memcmp(Bitmap.constScanLine(Y), Expected.Bytes() + Y * 32, 32), 0);
  EXPECT_EQ(std::vector<uint8_t>(Image.Bytes(), Image.Bytes() + Image.Data.Size), Before);
}

TEST(CopyRegionToDisplayBitmap, WritesExactlyTheClippedRectangle) {
  TImage Image(6, 4, TImageFormat::A8R8G8B8);
  FillRandom(Image.Data, 7);
  struct TCase {
    int SrcX, SrcY, Width, Height, DstX, DstY;
    QRect Written; // in the bitmap
  };
  // Case two clips on the left and bottom: a 6 × 4 source placed at (-2, 8) in a 10 × 10 bitmap
  // keeps columns 0–3 (source 2–5) and rows 8–9 (source 0–1). Case three lies wholly outside, so
  // the empty QRect contains nothing.
  for (const TCase& Case : {TCase{2, 1, 3, 2, 4, 5, QRect(4, 5, 3, 2)},
                            TCase{0, 0, 6, 4, -2, 8, QRect(0, 8, 4, 2)},
                            TCase{0, 0, 6, 4, 20, 0, QRect()}}) {
    // DstX differs between the cases, so it is enough to say which case failed.
    SCOPED_TRACE(Case.DstX);
    QImage Bitmap(10, 10, QImage::Format_ARGB32);
    // A sentinel colour shows any write outside the expected rectangle.
    Bitmap.fill(0x12345678);
    CopyRegionToDisplayBitmap(Image.Data, Bitmap, Case.SrcX, Case.SrcY, Case.Width, Case.Height,
                              Case.DstX, Case.DstY);
    for (int Y = 0; Y < 10; ++Y)
      for (int X = 0; X < 10; ++X) {
        if (!Case.Written.contains(X, Y)) {
          ASSERT_EQ(Bitmap.pixel(X, Y), 0x12345678u) << X << "," << Y;
          continue;
        }
        // Maps back to the source, e.g. case two at (0, 8) reads source (2, 0).
        const int SrcX = X - Case.DstX + Case.SrcX, SrcY = Y - Case.DstY + Case.SrcY;
        const uint8_t* Src = Image.Bytes() + (SrcY * 6 + SrcX) * 4;
        ASSERT_EQ(DisplayBytes(Bitmap, X, Y), (std::vector<uint8_t>(Src, Src + 4))) << X << "," << Y;
      }
  }
}

TEST(CopyRegionToDisplayBitmap, InvalidImageOrEmptyBitmapIsAnAssertionNamingTheModule) {
  // A default record with no pixels, which the call must reject.
  TImageData Invalid;
  QImage Bitmap(2, 2, QImage::Format_ARGB32);
  try {
    CopyRegionToDisplayBitmap(Invalid, Bitmap, 0, 0, 1, 1, 0, 0);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& Error) {
    // The message must name the module that asserted.
    EXPECT_NE(Error.Message().find("ImagingFmx"), std::string::npos) << Error.Message();
  }
  TImage Image(2, 2, TImageFormat::A8R8G8B8);
  // A default QImage is null and has no pixels to write.
  QImage Empty;
  EXPECT_THROW(CopyRegionToDisplayBitmap(Image.Data, Empty, 0, 0, 1, 1, 0, 0), EAssertionFailed);
}
