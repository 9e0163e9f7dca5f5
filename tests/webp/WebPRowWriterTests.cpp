// The lossless WebP writer round trip: what libwebp decodes from the file is exactly what was
// written, colours under transparent pixels included, at every compression and for images cut
// short of their announced height; sizes WebP cannot store are refused.
#include <webp/decode.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "ImagingErrors.h"
#include "ImagingStreams.h"
#include "webp/ImagingWebP.h"

namespace {

// Pixels of every kind a sheet has: opaque, half transparent, and transparent with a colour;
// runs of one colour beside noise, so the coder's transforms all have work.
std::vector<uint8_t> TestPixels(int32_t Width, int32_t Height, uint32_t Seed) {
  std::mt19937 Random(Seed);
  std::vector<uint8_t> Bgra(size_t(Width) * size_t(Height) * 4);
  for (size_t P = 0; P < Bgra.size(); P += 4) {
    const uint32_t Kind = Random() % 4;
    const uint32_t Value = Kind == 0 ? 0xFF336699u : Random();
    std::memcpy(&Bgra[P], &Value, 4);
    if (Kind == 1) Bgra[P + 3] = 0;
  }
  return Bgra;
}

std::vector<uint8_t> DecodeBgra(TMemoryStream& Stream, int32_t& Width, int32_t& Height) {
  int W = 0, H = 0;
  uint8_t* Pixels = WebPDecodeBGRA(static_cast<const uint8_t*>(Stream.Memory()), size_t(Stream.Size()), &W, &H);
  if (!Pixels) return {};
  std::vector<uint8_t> Bgra(Pixels, Pixels + size_t(W) * size_t(H) * 4);
  WebPFree(Pixels);
  Width = W, Height = H;
  return Bgra;
}

TEST(WebPRowWriter, LibwebpDecodesExactlyWhatWasWritten) {
  for (const TWebPCompression Compression : {TWebPCompression::Fast, TWebPCompression::Default, TWebPCompression::Best})
    for (const auto& [Width, Height] : std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {17, 5}, {160, 90}}) {
      SCOPED_TRACE(std::to_string(Width) + " x " + std::to_string(Height) + ", compression " +
                   std::to_string(int(Compression)));
      const std::vector<uint8_t> Pixels = TestPixels(Width, Height, uint32_t(Width * 31 + Height));
      TMemoryStream Stream;
      TWebPRowWriter Writer(Stream, Width, Height, Compression);
      for (int32_t Y = 0; Y < Height; ++Y) Writer.WriteRow(&Pixels[size_t(Y) * size_t(Width) * 4]);
      Writer.Finish();
      int32_t W = 0, H = 0;
      EXPECT_TRUE(DecodeBgra(Stream, W, H) == Pixels);
      EXPECT_EQ(W, Width);
      EXPECT_EQ(H, Height);
    }
}

TEST(WebPRowWriter, EndsAtTheRowsWrittenWithTransparentOnes) {
  const std::vector<uint8_t> Pixels = TestPixels(20, 3, 7);
  TMemoryStream Stream;
  TWebPRowWriter Writer(Stream, 20, 10, TWebPCompression::Default);
  Writer.WriteTransparentRows(2);
  for (int32_t Y = 0; Y < 3; ++Y) Writer.WriteRow(&Pixels[size_t(Y) * 80]);
  Writer.Finish();
  int32_t W = 0, H = 0;
  std::vector<uint8_t> Expected(2 * 80, 0);
  Expected.insert(Expected.end(), Pixels.begin(), Pixels.end());
  EXPECT_TRUE(DecodeBgra(Stream, W, H) == Expected);
  EXPECT_EQ(H, 5);
}

TEST(WebPRowWriter, RefusesSizesWebPCannotStore) {
  TMemoryStream Stream;
  for (const auto& [Width, Height] : std::vector<std::pair<int32_t, int32_t>>{{0, 5}, {16384, 1}, {1, 16384}})
    EXPECT_THROW(TWebPRowWriter(Stream, Width, Height, TWebPCompression::Fast), EImagingError);
  TWebPRowWriter Writer(Stream, 4, 1, TWebPCompression::Fast);
  const uint8_t Row[16] = {};
  Writer.WriteRow(Row);
  EXPECT_THROW(Writer.WriteRow(Row), EImagingError);
}

} // namespace
