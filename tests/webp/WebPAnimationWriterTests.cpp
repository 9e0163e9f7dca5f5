// The animated WebP writer against libwebp's own animation decoder: the canvases it composes are
// the frames written, pixel for pixel (transparent ones compared as transparent, whatever colour
// they keep), with their delays and loop count.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "ImagingErrors.h"
#include "ImagingStreams.h"
#include "LibwebpReference.h"
#include "webp/ImagingWebP.h"

namespace {

// A frame in the core's layout: opaque noise, half-transparent pixels, transparent ones with a
// colour, and a block that moves with the seed so each frame differs from the one before in part.
std::vector<uint8_t> FramePixels(int32_t Width, int32_t Height, uint32_t Seed) {
  // Each seed gives a repeatable frame, so a failing case can be reproduced.
  std::mt19937 Random(Seed);
  std::vector<uint8_t> Bgra(size_t(Width) * size_t(Height) * 4);
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width; ++X) {
      // Stored by memcpy, this value lands in memory as B, G, R, A bytes on a little-endian host,
      // which is the core's layout.
      uint32_t Value = 0xFF204060u;
      // The noisy block is six columns wide and starts at Seed % 7; the test's seeds 1, 14 and 27
      // start it at columns 1, 0 and 6. Columns past the width are simply dropped.
      if (X >= int32_t(Seed % 7) && X < int32_t(Seed % 7) + 6) {
        const uint32_t Kind = Random() % 3;
        Value = Random();
        // Kind 0 keeps a colour but clears alpha, Kind 1 forces full opacity, and Kind 2 keeps a
        // random alpha, which is usually partial.
        if (Kind == 0) Value &= 0x00FFFFFFu;
        if (Kind == 1) Value |= 0xFF000000u;
      }
      std::memcpy(&Bgra[(size_t(Y) * size_t(Width) + size_t(X)) * 4], &Value, 4);
    }
  return Bgra;
}

// As libwebp hands canvases out: RGBA, fully transparent pixels cleared.
std::vector<uint8_t> AsShown(const std::vector<uint8_t>& Bgra) {
  std::vector<uint8_t> Rgba(Bgra.size());
  for (size_t I = 0; I < Bgra.size(); I += 4) {
    const bool Clear = Bgra[I + 3] == 0;
    // Red and blue swap places to turn BGRA into RGBA.
    Rgba[I] = Clear ? 0 : Bgra[I + 2];
    Rgba[I + 1] = Clear ? 0 : Bgra[I + 1];
    Rgba[I + 2] = Clear ? 0 : Bgra[I];
    Rgba[I + 3] = Bgra[I + 3];
  }
  return Rgba;
}

// Applied to libwebp's canvases so that transparent pixels compare equal to AsShown's zeros,
// whatever colour the file kept.
std::vector<uint8_t> Cleared(std::vector<uint8_t> Rgba) {
  for (size_t I = 0; I < Rgba.size(); I += 4)
    if (Rgba[I + 3] == 0) Rgba[I] = Rgba[I + 1] = Rgba[I + 2] = 0;
  return Rgba;
}

std::vector<uint8_t> Bytes(TMemoryStream& Stream) {
  const uint8_t* Data = static_cast<const uint8_t*>(Stream.Memory());
  return std::vector<uint8_t>(Data, Data + Stream.Size());
}

struct TAnimationCase {
  int32_t Width, Height, Plays;
  std::vector<int32_t> Delays;
};

class WebPAnimationWriter : public testing::TestWithParam<TAnimationCase> {};

TEST_P(WebPAnimationWriter, LibwebpComposesExactlyTheFramesWritten) {
  const TAnimationCase& Case = GetParam();
  // The frames are kept alive because AddFrame receives only a pointer and a stride.
  std::vector<std::vector<uint8_t>> Frames;
  TMemoryStream Stream;
  {
    TWebPAnimationWriter Writer(Case.Width, Case.Height, Case.Plays);
    for (size_t I = 0; I < Case.Delays.size(); ++I) {
      Frames.push_back(FramePixels(Case.Width, Case.Height, uint32_t(I * 13 + 1)));
      // The stride is Width * 4, for packed rows.
      Writer.AddFrame(Frames.back().data(), size_t(Case.Width) * 4, Case.Delays[I]);
    }
    Writer.Finish(Stream);
  }
  TLibwebpAnimation Decoded;
  ASSERT_TRUE(DecodeWithLibwebp(Bytes(Stream), Decoded));
  EXPECT_EQ(Decoded.Width, Case.Width);
  EXPECT_EQ(Decoded.Height, Case.Height);
  EXPECT_EQ(Decoded.LoopCount, Case.Plays);
  EXPECT_EQ(Decoded.Delays, Case.Delays);
  ASSERT_EQ(Decoded.Canvases.size(), Frames.size());
  for (size_t I = 0; I < Frames.size(); ++I)
    EXPECT_TRUE(Cleared(Decoded.Canvases[I]) == AsShown(Frames[I])) << "frame " << I;
}

// Plays 0 stands for endless looping; the cases cover a 2-pixel-wide frame where the noise block
// is clipped, an odd size, and eight frames.
INSTANTIATE_TEST_SUITE_P(Animations, WebPAnimationWriter,
                         testing::Values(TAnimationCase{2, 1, 0, {100, 30}}, TAnimationCase{17, 9, 3, {40, 70, 250}},
                                         TAnimationCase{64, 33, 1, {10, 20, 30, 40, 50, 60, 70, 80}}));

TEST(WebPAnimationWriterRepeats, AFrameRepeatedInARowShowsOnceForBothTimes) {
  const std::vector<uint8_t> A = FramePixels(12, 6, 1), B = FramePixels(12, 6, 2);
  TMemoryStream Stream;
  TWebPAnimationWriter Writer(12, 6, 0);
  // A stride of 48 is 12 pixels * 4 bytes.
  Writer.AddFrame(A.data(), 48, 80);
  Writer.AddFrame(A.data(), 48, 40);
  Writer.AddFrame(B.data(), 48, 100);
  Writer.Finish(Stream);
  TLibwebpAnimation Decoded;
  ASSERT_TRUE(DecodeWithLibwebp(Bytes(Stream), Decoded));
  // The two identical frames merge into one frame of 80 + 40 = 120 ms, followed by B's 100.
  EXPECT_EQ(Decoded.Delays, (std::vector<int32_t>{120, 100}));
  ASSERT_EQ(Decoded.Canvases.size(), 2u);
  EXPECT_TRUE(Cleared(Decoded.Canvases[0]) == AsShown(A));
  EXPECT_TRUE(Cleared(Decoded.Canvases[1]) == AsShown(B));
}

TEST(WebPAnimationWriterLimits, RefusesWhatWebPCannotStore) {
  // A zero side and sides of 16384 must be refused when the writer is constructed.
  for (const auto& [Width, Height] : std::vector<std::pair<int32_t, int32_t>>{{0, 5}, {16384, 1}, {1, 16384}})
    EXPECT_THROW(TWebPAnimationWriter(Width, Height, 0), EImagingError) << Width << " x " << Height;
  TMemoryStream Stream;
  TWebPAnimationWriter Empty(4, 4, 0);
  EXPECT_THROW(Empty.Finish(Stream), EImagingError) << "an animation without frames";
  TWebPAnimationWriter Negative(4, 4, 0);
  // 64 bytes is one 4 x 4 frame; it is the negative delay that must throw.
  const std::vector<uint8_t> Pixels(64, 0);
  EXPECT_THROW(Negative.AddFrame(Pixels.data(), 16, -1), EImagingError);
}

} // namespace
