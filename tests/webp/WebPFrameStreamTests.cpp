// The WebP frame stream against libwebp's own animation decoder, run here on its own: the same
// canvas, loop count, delays and composed pixels, frame by frame, for stills and animations of
// every kind (fixtures made by tests/fixtures/webp/make-fixtures.sh); damaged files keep the
// frames the reference decodes and report the rest as problems of their kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "ImagingFrameStream.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "LibwebpReference.h"

namespace {

std::string Fixture(const std::string& Name) {
  return std::string(TESSARY_SOURCE_DIR) + "/tests/fixtures/webp/" + Name;
}

// The stream the registry opens for Bytes by content alone.
std::unique_ptr<TAnimationFrameStream> OpenByContent(TBytes& Bytes, TMemoryBlockHandle& Block) {
  Block = MakeMemoryHandle(Bytes.data(), int32_t(Bytes.size()));
  TImageFileFormat* Format = DetectHandleFormat(MemoryIOTable, &Block, "");
  if (!Format) return nullptr;
  EXPECT_EQ(Format->Extensions().front(), ".webp");
  return Format->OpenFrameStream(MemoryIOTable, &Block, TCompositionRules::Browser);
}

// The A8R8G8B8 canvas (blue first in memory) as RGBA bytes.
std::vector<uint8_t> AsRgba(const TImageData& Frame) {
  std::vector<uint8_t> Rgba(size_t(Frame.Width) * size_t(Frame.Height) * 4);
  const auto* Bgra = static_cast<const uint8_t*>(Frame.Bits);
  for (size_t P = 0; P < Rgba.size(); P += 4) {
    Rgba[P] = Bgra[P + 2], Rgba[P + 1] = Bgra[P + 1], Rgba[P + 2] = Bgra[P], Rgba[P + 3] = Bgra[P + 3];
  }
  return Rgba;
}

// Frames of Stream against Ref's first Count canvases; the stream must end there.
void ExpectSameFrames(TAnimationFrameStream& Stream, const TLibwebpAnimation& Ref, size_t Count) {
  const TImageData* Frame = nullptr;
  for (size_t I = 0; I < Count; ++I) {
    SCOPED_TRACE("frame " + std::to_string(I));
    ASSERT_TRUE(Stream.NextFrame(Frame));
    ASSERT_EQ(Frame->Format, TImageFormat::A8R8G8B8);
    ASSERT_EQ(Frame->Width, Ref.Width);
    ASSERT_EQ(Frame->Height, Ref.Height);
    EXPECT_TRUE(AsRgba(*Frame) == Ref.Canvases[I]);
  }
  EXPECT_FALSE(Stream.NextFrame(Frame));
  EXPECT_EQ(Stream.FramesRead(), int32_t(Count));
}

class WebPAgainstLibwebp : public testing::TestWithParam<const char*> {};

TEST_P(WebPAgainstLibwebp, AnnouncesAndComposesWhatLibwebpDoes) {
  TBytes Bytes = ReadBinaryFile(Fixture(GetParam()));
  TLibwebpAnimation Ref;
  ASSERT_TRUE(DecodeWithLibwebp(Bytes, Ref));
  ASSERT_EQ(int32_t(Ref.Canvases.size()), Ref.Frames);
  TMemoryBlockHandle Block;
  const std::unique_ptr<TAnimationFrameStream> Stream = OpenByContent(Bytes, Block);
  ASSERT_TRUE(Stream);
  EXPECT_EQ(Stream->Width(), Ref.Width);
  EXPECT_EQ(Stream->Height(), Ref.Height);
  ASSERT_EQ(Stream->FrameCount(), Ref.Frames);
  const bool Still = std::string(GetParam()).rfind("still-", 0) == 0;
  // WebP's loop count already counts plays, 0 for endless; a still stores none, nor delays.
  EXPECT_EQ(Stream->LoopCount(), Still ? -1 : Ref.LoopCount);
  for (int32_t I = 0; I < Ref.Frames; ++I) EXPECT_EQ(Stream->FrameDelay(I), Still ? -1 : Ref.Delays[size_t(I)]);
  ExpectSameFrames(*Stream, Ref, Ref.Canvases.size());
  EXPECT_TRUE(Stream->Problems().empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WebPAgainstLibwebp,
                         testing::Values("still-lossy.webp", "still-lossy-alpha.webp", "still-lossless-alpha.webp",
                                         "anim-blend-dispose.webp", "anim-lossy-over-lossless.webp",
                                         "anim-encoder-lossless.webp", "anim-encoder-lossy.webp",
                                         "anim-encoder-mixed.webp", "from-gif-disposal.webp"),
                         [](const testing::TestParamInfo<const char*>& Info) {
                           std::string Name = Info.param;
                           for (char& C : Name)
                             if (!isalnum(static_cast<unsigned char>(C))) C = '_';
                           return Name;
                         });

TEST(WebPFrameStream, LoopCountsAreStoredPlays) {
  for (const auto& [File, Plays] : std::vector<std::pair<std::string, int32_t>>{
           {"anim-blend-dispose.webp", 3}, {"anim-encoder-lossless.webp", 2}, {"anim-encoder-lossy.webp", 0}}) {
    TBytes Bytes = ReadBinaryFile(Fixture(File));
    TMemoryBlockHandle Block;
    EXPECT_EQ(OpenByContent(Bytes, Block)->LoopCount(), Plays) << File;
  }
}

// A file cut inside its fourth frame shows the three that arrived, as the whole file's first three.
TEST(WebPFrameStream, CutShortKeepsTheWholeFrames) {
  TLibwebpAnimation Whole;
  ASSERT_TRUE(DecodeWithLibwebp(ReadBinaryFile(Fixture("anim-blend-dispose.webp")), Whole));
  TBytes Bytes = ReadBinaryFile(Fixture("cut-in-frame.webp"));
  TMemoryBlockHandle Block;
  const std::unique_ptr<TAnimationFrameStream> Stream = OpenByContent(Bytes, Block);
  ASSERT_TRUE(Stream);
  ASSERT_EQ(Stream->FrameCount(), 3);
  ASSERT_EQ(Stream->Problems().size(), 1u);
  EXPECT_EQ(Stream->Problems()[0].Frame, 3);
  EXPECT_EQ(Stream->Problems()[0].Kind, TProblemKind::CutShort);
  ExpectSameFrames(*Stream, Whole, 3);
}

// libwebp fails on the second frame's data: the first is shown, the rest reported.
TEST(WebPFrameStream, BrokenFrameDataEndsTheAnimationThere) {
  TBytes Bytes = ReadBinaryFile(Fixture("broken-frame-data.webp"));
  TLibwebpAnimation Ref;
  ASSERT_TRUE(DecodeWithLibwebp(Bytes, Ref));
  ASSERT_EQ(Ref.Canvases.size(), 1u);
  TMemoryBlockHandle Block;
  const std::unique_ptr<TAnimationFrameStream> Stream = OpenByContent(Bytes, Block);
  ASSERT_TRUE(Stream);
  EXPECT_EQ(Stream->FrameCount(), Ref.Frames);
  ExpectSameFrames(*Stream, Ref, 1);
  EXPECT_EQ(Stream->FrameCount(), 1);
  ASSERT_EQ(Stream->Problems().size(), 1u);
  EXPECT_EQ(Stream->Problems()[0].Frame, 1);
  EXPECT_EQ(Stream->Problems()[0].Kind, TProblemKind::BadData);
}

TEST(WebPFrameStream, RefusesWhatCannotBeShown) {
  struct TCase {
    std::string Bytes;
    std::string Says;
  };
  const TBytes Header = ReadBinaryFile(Fixture("cut-in-header.webp"));
  const TBytes Animation = ReadBinaryFile(Fixture("anim-blend-dispose.webp"));
  const std::vector<TCase> Cases = {
      {std::string(Header.begin(), Header.end()), "ends inside its header"},
      // Only the headers and the first frame's start: no frame is whole.
      {std::string(Animation.begin(), Animation.begin() + 70), "ends before its first frame is whole"},
      {std::string("RIFF\x10\0\0\0WEBPVP8X\x0a\0\0\0", 20) + std::string(10, '\xff'), "not a valid WebP"},
  };
  for (const TCase& Case : Cases) {
    TBytes Bytes(Case.Bytes.begin(), Case.Bytes.end());
    TMemoryBlockHandle Block;
    try {
      OpenByContent(Bytes, Block);
      ADD_FAILURE() << "opened: " << Case.Says;
    } catch (const EImagingError& E) {
      EXPECT_NE(E.Message().find(Case.Says), std::string::npos) << E.Message();
    }
  }
}

TEST(WebPFrameStream, PixelLimitIsCheckedOnOpening) {
  const int32_t Saved = MaxPixelCount;
  MaxPixelCount = 40 * 30 - 1;
  TBytes Bytes = ReadBinaryFile(Fixture("anim-blend-dispose.webp"));
  TMemoryBlockHandle Block;
  try {
    OpenByContent(Bytes, Block);
    ADD_FAILURE() << "a canvas over the limit was opened";
  } catch (const EImagingError& E) {
    EXPECT_NE(E.Message().find("pixel-count limit"), std::string::npos) << E.Message();
  }
  MaxPixelCount = Saved;
}

// A still loads through the framework like any image: the one composed frame.
TEST(WebPFrameStream, StillLoadsAsOneImage) {
  TImageData Image{};
  ASSERT_TRUE(LoadImageDataFromFile(Fixture("still-lossless-alpha.webp"), Image));
  TLibwebpAnimation Ref;
  ASSERT_TRUE(DecodeWithLibwebp(ReadBinaryFile(Fixture("still-lossless-alpha.webp")), Ref));
  EXPECT_TRUE(AsRgba(Image) == Ref.Canvases[0]);
  ReleaseImageData(Image);
}

} // namespace
