// Animated PNG loading: composed frames against the frames the fixture generator composed
// independently (tests/fixtures/png/make_apng_fixtures.py), plus the animation metadata.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ImagingErrors.h"
#include "ImagingOptions.h"
#include "PngTestSupport.h"

namespace {

// Collects the reference frames Fixture.frame0.png, Fixture.frame1.png and so on, stopping at the
// first index with no file, so a gap ends the list; with no frame0 the list is empty.
std::vector<std::string> ExpectedFramePaths(const std::string& Fixture) {
  std::vector<std::string> Paths;
  for (int K = 0;; ++K) {
    const std::string Path = PngFixturePath(Fixture + ".frame" + std::to_string(K) + ".png");
    if (!std::filesystem::exists(Path))
      return Paths;
    Paths.push_back(Path);
  }
}

// Reads the Index-th value of Id from PngMetadata(), which holds what the last load left behind,
// so it must be called after LoadPngBytes in the same test.
int64_t LoadedInt(const std::string& Id, int32_t Index = 0) {
  return MetaValueAsInt(PngMetadata().GetMetaByIdMulti(Id, Index));
}

class ApngComposition : public testing::TestWithParam<std::string> {};

// Each reference frame is decoded with libpng, and both sides are brought to the canonical form
// before comparing sizes and then every pixel; the first mismatching pixel stops the test and
// names the frame.
TEST_P(ApngComposition, FramesMatchTheReferenceCompositor) {
  TFrames Frames;
  ASSERT_TRUE(LoadPngBytes(ReadBinaryFile(PngFixturePath(GetParam() + ".png")), Frames));
  const std::vector<std::string> Expected = ExpectedFramePaths(GetParam());
  // The counts must match before the loop, because Frames[K] is indexed by the reference list.
  ASSERT_EQ(Frames.size(), Expected.size());
  for (size_t K = 0; K < Expected.size(); ++K) {
    TCanonicalImage Want;
    std::string Error;
    ASSERT_TRUE(DecodeWithLibpng(ReadBinaryFile(Expected[K]), Want, Error)) << Error;
    const TCanonicalImage Got = CanonicalFromImage(Frames[K]);
    ASSERT_EQ(Got.Width, Want.Width) << "frame " << K;
    ASSERT_EQ(Got.Height, Want.Height) << "frame " << K;
    for (int32_t Y = 0; Y < Want.Height; ++Y)
      for (int32_t X = 0; X < Want.Width; ++X)
        ASSERT_EQ(Got.At(X, Y), Want.At(X, Y)) << "frame " << K << " pixel " << X << "," << Y << " ours "
                                               << DescribeSample(Got.At(X, Y)) << " expected "
                                               << DescribeSample(Want.At(X, Y));
  }
}

// Every fixture runs as its own test; the lambda turns hyphens into underscores because gtest
// parameter names allow only letters, digits and underscores, so "apng-d0-b0" becomes
// "apng_d0_b0".
INSTANTIATE_TEST_SUITE_P(Fixtures, ApngComposition,
                         testing::Values("apng-d0-b0", "apng-d0-b1", "apng-d1-b0", "apng-d1-b1", "apng-d2-b0",
                                         "apng-d2-b1", "apng-dispose1-then-2", "apng-previous-run",
                                         "apng-first-previous", "apng-hidden-default", "apng-clipped",
                                         "apng-whole-frames", "apng-rgba16", "apng-gray-alpha",
                                         "apng-palette-source", "apng-fctl-before-actl", "png-stray-fctl",
                                         "png-late-actl"),
                         [](const testing::TestParamInfo<std::string>& Info) {
                           std::string Name = Info.param;
                           for (char& C : Name)
                             if (C == '-')
                               C = '_';
                           return Name;
                         });

// The load must throw an error whose message carries both the general loading text and the
// indexed-canvas reason, and no frames may be left in Frames afterwards.
TEST(ApngLoading, BlendingOverAPaletteCanvasFailsTheLoad) {
  TFrames Frames;
  try {
    LoadPngBytes(ReadBinaryFile(PngFixturePath("apng-palette-over.png")), Frames);
    // Reached only when the load does not throw.
    FAIL() << "loaded";
  } catch (const EImagingError& E) {
    EXPECT_NE(E.Message().find("Error while loading images from memory"), std::string::npos) << E.Message();
    EXPECT_NE(E.Message().find("Blending destination canvas cannot be in indexed mode."), std::string::npos)
        << E.Message();
  }
  EXPECT_EQ(Frames.size(), 0u);
}

// The fixture's frame delays come back as milliseconds, one metadata value per frame index.
TEST(ApngLoading, DelaysAndLoopCountBecomeMetadata) {
  TFrames Frames;
  ASSERT_TRUE(LoadPngBytes(ReadBinaryFile(PngFixturePath("apng-d0-b0.png")), Frames));
  EXPECT_EQ(LoadedInt("AnimationLoops"), 3);
  EXPECT_EQ(LoadedInt("FrameDelay", 0), 100); // 1/10 s
  EXPECT_EQ(LoadedInt("FrameDelay", 1), 50);  // 50/1000 s
  EXPECT_EQ(LoadedInt("FrameDelay", 2), 30);  // 3/0: a zero denominator means 1/100 s
}

// Two frames are composed, but three delays are stored: index 0 belongs to the hidden default
// image, whose delay is 0, so the animation frames' delays sit at indexes 1 and 2.
TEST(ApngLoading, HiddenDefaultImageCountsInTheDelayIndexes) {
  TFrames Frames;
  ASSERT_TRUE(LoadPngBytes(ReadBinaryFile(PngFixturePath("apng-hidden-default.png")), Frames));
  EXPECT_EQ(Frames.size(), 2u);
  EXPECT_EQ(LoadedInt("FrameDelay", 0), 0);
  EXPECT_EQ(LoadedInt("FrameDelay", 1), 100);
  EXPECT_EQ(LoadedInt("FrameDelay", 2), 100);
}

// With the third argument false, each frame keeps its own fcTL size instead of being composed onto
// the 8 x 6 canvas, yet the loop count and the delays are still read.
TEST(ApngLoading, WithoutAnimationFramesKeepTheirOwnSize) {
  TFrames Frames;
  ASSERT_TRUE(LoadPngBytes(ReadBinaryFile(PngFixturePath("apng-d1-b1.png")), Frames, false));
  ASSERT_EQ(Frames.size(), 3u);
  const std::pair<int32_t, int32_t> Sizes[] = {{8, 6}, {4, 3}, {3, 2}};
  for (size_t K = 0; K < 3; ++K) {
    EXPECT_EQ(Frames[K].Width, Sizes[K].first);
    EXPECT_EQ(Frames[K].Height, Sizes[K].second);
  }
  EXPECT_EQ(LoadedInt("AnimationLoops"), 3);
  EXPECT_EQ(LoadedInt("FrameDelay", 1), 50);
}

TEST(ApngLoading, HugeCanvasOfManyFramesIsRefusedBeforeComposing) {
  // 300 one-pixel frames announcing a 2000 x 2000 canvas: small file, 1.2 G pixels composed.
  TPngBuilder Png;
  // Grey, 8-bit, with a 2000 x 2000 canvas, while every frame below is 1 x 1.
  Png.IHDR(2000, 2000, 8, 0);
  // acTL holds the frame count 300, then the number of plays 0, each as a 32-bit big-endian value.
  Png.Chunk("acTL", [] {
    TBytes A = BigEndianBytes(300);
    const TBytes Plays = BigEndianBytes(0);
    A.insert(A.end(), Plays.begin(), Plays.end());
    return A;
  }());
  // One row of one pixel: filter byte 0, then sample 7, compressed once and reused for every
  // frame.
  const TBytes Pixel = ZlibCompress({0, 7});
  // A single counter numbers both fcTL and fdAT chunks, two numbers per frame.
  uint32_t Sequence = 0;
  for (int K = 0; K < 300; ++K) {
    TBytes Control;
    // fcTL fields: sequence number, width 1, height 1, x offset 0, y offset 0, each as 32 bits
    // big-endian.
    for (uint32_t V : {Sequence++, 1u, 1u, 0u, 0u})
      for (uint8_t B : BigEndianBytes(V))
        Control.push_back(B);
    // Delay numerator 1 and denominator 10 as 16-bit values, then dispose op 0 and blend op 0.
    Control.insert(Control.end(), {0, 1, 0, 10, 0, 0});
    Png.Chunk("fcTL", Control);
    TBytes Data = BigEndianBytes(Sequence++);
    Data.insert(Data.end(), Pixel.begin(), Pixel.end());
    // The first frame's data goes in IDAT, which makes it the default image as well; later frames
    // use fdAT, whose data begins with the sequence number.
    if (K == 0)
      Png.Chunk("IDAT", Pixel);
    else
      Png.Chunk("fdAT", Data);
  }
  Png.IEND();
  TFrames Frames;
  try {
    // The load must throw an error naming MaxPixelCount, before composing any frame.
    LoadPngBytes(Png.Bytes(), Frames);
    FAIL() << "loaded";
  } catch (const EImagingError& E) {
    EXPECT_NE(E.Message().find("MaxPixelCount"), std::string::npos) << E.Message();
  }
}

} // namespace
