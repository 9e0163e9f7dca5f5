// Frame-by-frame decoding (TPngFrameStream): the frames viewers show, the same frames as the
// library's composed load wherever the library composes, and the checks made before decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ImagingErrors.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "PngTestSupport.h"

namespace {

// The composed frames of Bytes as the stream gives them, each copied out as 8-bit RGBA.
struct TStreamed {
  std::vector<TCanonicalImage> Frames;
  std::vector<int32_t> Delays;
  int32_t LoopCount = 0;
  bool Animated = false;
};

TStreamed StreamFrames(const TBytes& Bytes) {
  TMemoryBlockHandle Block = MakeMemoryHandle(const_cast<uint8_t*>(Bytes.data()), int32_t(Bytes.size()));
  TPngFrameStream Stream(MemoryIOTable, &Block);
  TStreamed Result;
  Result.LoopCount = Stream.LoopCount();
  Result.Animated = Stream.IsAnimated();
  const TImageData* Frame = nullptr;
  while (Stream.NextFrame(Frame)) {
    EXPECT_EQ(Frame->Format, TImageFormat::A8R8G8B8);
    EXPECT_EQ(Frame->Width, Stream.Width());
    EXPECT_EQ(Frame->Height, Stream.Height());
    Result.Delays.push_back(Stream.FrameDelay(int32_t(Result.Frames.size())));
    Result.Frames.push_back(CanonicalFromImage(*Frame));
  }
  EXPECT_EQ(int32_t(Result.Frames.size()), Stream.FrameCount());
  return Result;
}

// 16-bit samples as the conversion to 8 bits gives them (within one step of rounding).
bool SameAt8Bits(const TSample& Got, const TSample& Want, int32_t WantDepth) {
  auto Near = [&](uint16_t G, uint16_t W) {
    const int32_t Expected = WantDepth == 16 ? int32_t(W) * 255 / 65535 : W;
    return std::abs(int32_t(G) - Expected) <= (WantDepth == 16 ? 1 : 0);
  };
  return Near(Got.R, Want.R) && Near(Got.G, Want.G) && Near(Got.B, Want.B) && Near(Got.A, Want.A);
}

void ExpectSameImage(const TCanonicalImage& Got, const TCanonicalImage& Want, const std::string& What) {
  ASSERT_EQ(Got.Width, Want.Width) << What;
  ASSERT_EQ(Got.Height, Want.Height) << What;
  for (int32_t Y = 0; Y < Want.Height; ++Y)
    for (int32_t X = 0; X < Want.Width; ++X)
      ASSERT_TRUE(SameAt8Bits(Got.At(X, Y), Want.At(X, Y), Want.BitDepth))
          << What << " pixel " << X << "," << Y << " ours " << DescribeSample(Got.At(X, Y)) << " expected "
          << DescribeSample(Want.At(X, Y));
}

class PngStreamComposition : public testing::TestWithParam<std::string> {};

// Against the frames the fixture generator composed on its own, palette and 1-bit grey frames
// blended in colour included.
TEST_P(PngStreamComposition, FramesMatchTheReferenceCompositor) {
  const TStreamed Streamed = StreamFrames(ReadBinaryFile(PngFixturePath(GetParam() + ".png")));
  size_t K = 0;
  for (;; ++K) {
    const std::string Path = PngFixturePath(GetParam() + ".frame" + std::to_string(K) + ".png");
    if (!std::filesystem::exists(Path))
      break;
    ASSERT_LT(K, Streamed.Frames.size());
    TCanonicalImage Want;
    std::string Error;
    ASSERT_TRUE(DecodeWithLibpng(ReadBinaryFile(Path), Want, Error)) << Error;
    ExpectSameImage(Streamed.Frames[K], Want, "frame " + std::to_string(K));
  }
  EXPECT_EQ(Streamed.Frames.size(), K);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PngStreamComposition,
                         testing::Values("apng-d0-b0", "apng-d0-b1", "apng-d1-b0", "apng-d1-b1", "apng-d2-b0",
                                         "apng-d2-b1", "apng-dispose1-then-2", "apng-previous-run",
                                         "apng-first-previous", "apng-hidden-default", "apng-clipped",
                                         "apng-whole-frames", "apng-rgba16", "apng-gray-alpha",
                                         "apng-palette-source", "apng-palette-over", "apng-gray1-over",
                                         "apng-fctl-before-actl", "png-stray-fctl", "png-late-actl"),
                         [](const testing::TestParamInfo<std::string>& Info) {
                           std::string Name = Info.param;
                           std::replace(Name.begin(), Name.end(), '-', '_');
                           return Name;
                         });

// Wherever the library composes a file, the stream gives the same frames (in 32-bit colour).
TEST(PngStream, EqualsTheLibrarysComposedLoad) {
  std::vector<std::string> Paths;
  for (const std::string& Folder : {PngSuitePath(), PngFixturePath()})
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
      if (Entry.path().extension() == ".png" && Entry.path().filename().string()[0] != 'x')
        Paths.push_back(Entry.path().string());
  std::sort(Paths.begin(), Paths.end());
  int32_t Compared = 0;
  for (const std::string& Path : Paths) {
    const TBytes Bytes = ReadBinaryFile(Path);
    TFrames Loaded;
    try {
      if (!LoadPngBytes(Bytes, Loaded))
        continue;
    } catch (const EImagingError&) {
      continue; // the library's own refusals (palette blending) are covered above
    }
    const TStreamed Streamed = StreamFrames(Bytes);
    ASSERT_EQ(Streamed.Frames.size(), Loaded.size()) << Path;
    for (size_t K = 0; K < Loaded.size(); ++K) {
      ASSERT_TRUE(ConvertImageData(Loaded[K], TImageFormat::A8R8G8B8)) << Path;
      ExpectSameImage(Streamed.Frames[K], CanonicalFromImage(Loaded[K]), Path + " frame " + std::to_string(K));
    }
    ++Compared;
  }
  EXPECT_GT(Compared, 150);
}

TEST(PngStream, EarlyFrameControlKeepsItsSettings) {
  const TStreamed Streamed = StreamFrames(ReadBinaryFile(PngFixturePath("apng-fctl-before-actl.png")));
  ASSERT_EQ(Streamed.Frames.size(), 2u);
  EXPECT_EQ(Streamed.Frames[1].At(0, 0), (TSample{0, 0, 0, 0}));
  EXPECT_EQ(Streamed.Delays[0], 100);
  // The library's load reads the same chunk order the same way.
  TFrames Loaded;
  ASSERT_TRUE(LoadPngBytes(ReadBinaryFile(PngFixturePath("apng-fctl-before-actl.png")), Loaded));
  EXPECT_EQ(CanonicalFromImage(Loaded[1]).At(0, 0), (TSample{0, 0, 0, 0}));
  EXPECT_EQ(MetaValueAsInt(PngMetadata().GetMetaByIdMulti("FrameDelay", 0)), 100);
}

TEST(PngStream, DelaysAndLoopCount) {
  const TStreamed Animated = StreamFrames(ReadBinaryFile(PngFixturePath("apng-d0-b0.png")));
  EXPECT_TRUE(Animated.Animated);
  EXPECT_EQ(Animated.LoopCount, 3);
  EXPECT_EQ(Animated.Delays, (std::vector<int32_t>{100, 50, 30}));
  // The default image outside the animation is neither shown nor timed.
  const TStreamed Hidden = StreamFrames(ReadBinaryFile(PngFixturePath("apng-hidden-default.png")));
  EXPECT_EQ(Hidden.Delays, (std::vector<int32_t>{100, 100}));
  const TStreamed Still = StreamFrames(ReadBinaryFile(PngFixturePath("png-late-actl.png")));
  EXPECT_FALSE(Still.Animated);
  EXPECT_EQ(Still.LoopCount, -1);
  EXPECT_EQ(Still.Delays, (std::vector<int32_t>{-1}));
}

// Sets MaxPixelCount for the lifetime of the object.
class TPixelLimit {
public:
  explicit TPixelLimit(int32_t Limit) : FSaved(MaxPixelCount) { MaxPixelCount = Limit; }
  ~TPixelLimit() { MaxPixelCount = FSaved; }

private:
  int32_t FSaved;
};

// An animation of Count whole-canvas frames replaced whole: nothing to compose.
TBytes WholeFrameAnimation(uint32_t Width, uint32_t Height, uint32_t Count) {
  TPngBuilder Png;
  Png.IHDR(Width, Height, 8, 0);
  Png.Chunk("acTL", [&] {
    TBytes A = BigEndianBytes(Count);
    for (uint8_t B : BigEndianBytes(0))
      A.push_back(B);
    return A;
  }());
  TBytes Rows;
  for (uint32_t Y = 0; Y < Height; ++Y) {
    Rows.push_back(0);
    Rows.insert(Rows.end(), Width, uint8_t(Y));
  }
  const TBytes Data = ZlibCompress(Rows);
  uint32_t Sequence = 0;
  for (uint32_t K = 0; K < Count; ++K) {
    TBytes Control;
    for (uint32_t V : {Sequence++, Width, Height, 0u, 0u})
      for (uint8_t B : BigEndianBytes(V))
        Control.push_back(B);
    Control.insert(Control.end(), {0, 1, 0, 10, 0, 0});
    Png.Chunk("fcTL", Control);
    TBytes Frame = BigEndianBytes(Sequence++);
    Frame.insert(Frame.end(), Data.begin(), Data.end());
    if (K == 0)
      Png.Chunk("IDAT", Data);
    else
      Png.Chunk("fdAT", Frame);
  }
  Png.IEND();
  return Png.Bytes();
}

TEST(PngStream, LimitsHoldBeforeDecoding) {
  const TPixelLimit Limit(1000);
  // Frames needing no composition count against the limit of a whole load as well.
  const TBytes Many = WholeFrameAnimation(20, 20, 5); // 2,000 pixels kept
  TFrames Loaded;
  try {
    LoadPngBytes(Many, Loaded);
    ADD_FAILURE() << "loaded";
  } catch (const EImagingError& E) {
    EXPECT_NE(E.Message().find("PNG file of 5 frames holding 2,000 pixels together exceeds the pixel-count limit"),
              std::string::npos)
        << E.Message();
  }
  // The stream keeps one canvas, so the same file plays.
  EXPECT_EQ(StreamFrames(Many).Frames.size(), 5u);
  EXPECT_EQ(StreamFrames(Many).Frames[4].At(3, 7), (TSample{7, 7, 7, 255}));
  // A canvas above the limit is refused when the stream opens.
  const TBytes Large = WholeFrameAnimation(40, 30, 1);
  EXPECT_THROW(StreamFrames(Large), EImagingError);
}

TEST(PngStream, FileWithoutImageDataSaysSo) {
  const TBytes Empty = TPngBuilder().IHDR(2, 2, 8, 0).IEND().Bytes();
  TFrames Loaded;
  try {
    LoadPngBytes(Empty, Loaded);
    ADD_FAILURE() << "loaded";
  } catch (const EImagingError& E) {
    EXPECT_NE(E.Message().find("the PNG has no image data (IDAT)"), std::string::npos) << E.Message();
  }
  try {
    StreamFrames(Empty);
    ADD_FAILURE() << "streamed";
  } catch (const EImagingError& E) {
    EXPECT_EQ(E.Message(), "the PNG has no image data (IDAT)");
  }
}

// Inflating stops once the rows are complete: a long stream behind a one-pixel image is left
// unread, so damage at its far end goes unnoticed (while damage right behind the rows is still
// reported, see the reader tests).
TEST(PngStream, DataAfterTheRowsIsNotInflated) {
  TBytes Rows = {0, 77};
  Rows.resize(1 << 20, 0);
  TBytes Stream = ZlibCompress(Rows);
  Stream.back() ^= 0xFF; // Adler-32
  const TBytes Bomb = TPngBuilder().IHDR(1, 1, 8, 0).Chunk("IDAT", Stream).IEND().Bytes();
  TFrames Loaded;
  ASSERT_TRUE(LoadPngBytes(Bomb, Loaded));
  EXPECT_EQ(CanonicalFromImage(Loaded[0]).At(0, 0), (TSample{77, 77, 77, 255}));
  EXPECT_EQ(StreamFrames(Bomb).Frames[0].At(0, 0), (TSample{77, 77, 77, 255}));
}

} // namespace
