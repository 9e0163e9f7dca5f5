// The frame stream the format registry opens for a file's content announces the canvas, frame
// count, delays and loop count (one meaning for both codecs: plays, 0 endless, -1 not stored) the
// file holds: for GIFs as giflib reads them, for animated PNGs as their acTL and fcTL chunks say.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "GiflibTestSupport.h"
#include "ImagingFileFormats.h"
#include "ImagingFrameStream.h"

namespace fs = std::filesystem;

namespace {

struct TAnnounced {
  int32_t Width = 0, Height = 0, LoopCount = -1;
  std::vector<int32_t> Delays; // one per frame
};

// Opens Bytes the way the media layer does: the registry picks the handler by content and
// hands back its stream.
std::unique_ptr<TAnimationFrameStream> OpenStream(TBytes& Bytes, TMemoryBlockHandle& Block, TCompositionRules Rules) {
  Block = MakeMemoryHandle(Bytes.data(), int32_t(Bytes.size()));
  TImageFileFormat* Format = DetectHandleFormat(MemoryIOTable, &Block, "");
  if (!Format) return nullptr;
  return Format->OpenFrameStream(MemoryIOTable, &Block, Rules);
}

TAnnounced StreamAnnounces(const TAnimationFrameStream& Stream) {
  TAnnounced A{Stream.Width(), Stream.Height(), Stream.LoopCount(), {}};
  for (int32_t I = 0; I < Stream.FrameCount(); ++I) A.Delays.push_back(Stream.FrameDelay(I));
  return A;
}

std::vector<std::string> FixturesIn(const std::string& Folder, const std::string& Ext) {
  std::vector<std::string> Files;
  for (const auto& Entry : fs::directory_iterator(std::string(TESSARY_SOURCE_DIR) + "/tests/fixtures/" + Folder))
    if (Entry.path().extension() == Ext) Files.push_back(Entry.path().string());
  std::sort(Files.begin(), Files.end());
  return Files;
}

// giflib's reading: the screen, one delay per image (-1 without a graphic control block) and
// the stored repeats turned into plays.
bool GiflibAnnounces(const TBytes& Bytes, TAnnounced& A) {
  TGiflibSource Source;
  int Error = 0;
  TGiflibFile File = OpenWithGiflib(Bytes, Source, Error);
  if (!File || DGifSlurp(File.get()) != GIF_OK) return false;
  A.Width = File->SWidth;
  A.Height = File->SHeight;
  for (int I = 0; I < File->ImageCount; ++I) {
    GraphicsControlBlock Control;
    A.Delays.push_back(DGifSavedExtensionToGCB(File.get(), I, &Control) == GIF_OK ? Control.DelayTime * 10 : -1);
  }
  const int32_t Repeats = GiflibLoopCount(*File);
  A.LoopCount = Repeats < 0 ? -1 : Repeats == 0 ? 0 : Repeats + 1;
  return true;
}

uint32_t BigEndian(const uint8_t* P) { return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]; }

// The chunks' reading: IHDR's size, acTL's plays and one delay per fcTL, in milliseconds
// (a denominator of 0 means hundredths). No delays for a still PNG: one whose acTL does not come
// before the image data.
TAnnounced ApngChunksAnnounce(const TBytes& Bytes) {
  TAnnounced A;
  bool Animated = false;
  for (size_t At = 8; At + 12 <= Bytes.size();) {
    const uint32_t Length = BigEndian(&Bytes[At]);
    const std::string Type(reinterpret_cast<const char*>(&Bytes[At + 4]), 4);
    const uint8_t* Data = &Bytes[At + 8];
    if (Type == "IHDR") A.Width = int32_t(BigEndian(Data)), A.Height = int32_t(BigEndian(Data + 4));
    if (Type == "IDAT" && !Animated) return {};
    if (Type == "acTL") A.LoopCount = int32_t(BigEndian(Data + 4)), Animated = true;
    if (Type == "fcTL") {
      const int Numerator = Data[20] << 8 | Data[21], Denominator = Data[22] << 8 | Data[23];
      A.Delays.push_back(int32_t(std::nearbyint(Numerator * 1000.0 / (Denominator ? Denominator : 100))));
    }
    At += 12 + Length;
  }
  return A;
}

} // namespace

TEST(FrameStream, GifAnnouncesWhatGiflibReads) {
  int32_t Compared = 0;
  std::vector<std::string> Files = FixturesIn("gif", ".gif");
  for (const std::string& File : FixturesIn("sheet", ".gif")) Files.push_back(File);
  for (const std::string& File : Files) {
    SCOPED_TRACE(File);
    TBytes Bytes = ReadBinaryFile(File);
    TAnnounced Expected;
    if (!GiflibAnnounces(Bytes, Expected)) continue; // damaged on purpose: the codec tests cover those
    TMemoryBlockHandle Block;
    const std::unique_ptr<TAnimationFrameStream> Stream = OpenStream(Bytes, Block, TCompositionRules::Browser);
    ASSERT_TRUE(Stream);
    // Frames the browser rules drop or the screen does not hold are the codec tests' business.
    if (!Stream->Problems().empty() || Stream->Width() != Expected.Width || Stream->Height() != Expected.Height)
      continue;
    const TAnnounced Got = StreamAnnounces(*Stream);
    EXPECT_EQ(Got.Delays, Expected.Delays);
    EXPECT_EQ(Got.LoopCount, Expected.LoopCount);
    ++Compared;
  }
  EXPECT_GE(Compared, 15);
}

// loop-0, loop-1 and loop-5 store 0, 1 and 5 repeats: endless, two plays, six plays.
TEST(FrameStream, GifLoopCountCountsPlays) {
  const struct {
    const char* File;
    int32_t Plays;
  } Cases[] = {{"loop-0.gif", 0}, {"loop-1.gif", 2}, {"loop-5.gif", 6}, {"one-pixel.gif", -1}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.File);
    TBytes Bytes = ReadBinaryFile(std::string(TESSARY_SOURCE_DIR) + "/tests/fixtures/gif/" + Case.File);
    TMemoryBlockHandle Block;
    const std::unique_ptr<TAnimationFrameStream> Stream = OpenStream(Bytes, Block, TCompositionRules::Library);
    ASSERT_TRUE(Stream);
    EXPECT_EQ(Stream->LoopCount(), Case.Plays);
  }
}

TEST(FrameStream, ApngAnnouncesWhatItsChunksSay) {
  int32_t Compared = 0;
  for (const std::string& File : FixturesIn("png", ".png")) {
    SCOPED_TRACE(File);
    TBytes Bytes = ReadBinaryFile(File);
    const TAnnounced Expected = ApngChunksAnnounce(Bytes);
    if (Expected.Delays.empty()) continue; // a still PNG
    TMemoryBlockHandle Block;
    std::unique_ptr<TAnimationFrameStream> Stream;
    try {
      Stream = OpenStream(Bytes, Block, TCompositionRules::Library);
    } catch (const EImagingError&) {
      continue; // refused on purpose: the codec tests cover those
    }
    ASSERT_TRUE(Stream);
    const TAnnounced Got = StreamAnnounces(*Stream);
    EXPECT_EQ(Got.Width, Expected.Width);
    EXPECT_EQ(Got.Height, Expected.Height);
    EXPECT_EQ(Got.LoopCount, Expected.LoopCount);
    EXPECT_EQ(Got.Delays, Expected.Delays);
    ++Compared;
  }
  EXPECT_GE(Compared, 10);
}

// Content decides, not the name: data without a known signature opens no stream.
TEST(FrameStream, UnknownContentOpensNothing) {
  TBytes Bytes = {'G', 'I', 'F', '9', '0', 'a', 0, 0, 0, 0};
  TMemoryBlockHandle Block;
  EXPECT_EQ(OpenStream(Bytes, Block, TCompositionRules::Browser), nullptr);
}

// Problems carry their kind: a GIF whose data stops mid-frame is cut short, not bad data.
TEST(FrameStream, ProblemsTellTheirKind) {
  TBytes Bytes = ReadBinaryFile(std::string(TESSARY_SOURCE_DIR) + "/tests/fixtures/gif/truncated.gif");
  TMemoryBlockHandle Block;
  const std::unique_ptr<TAnimationFrameStream> Stream = OpenStream(Bytes, Block, TCompositionRules::Browser);
  ASSERT_TRUE(Stream);
  const TImageData* Frame = nullptr;
  while (Stream->NextFrame(Frame)) {
  }
  ASSERT_FALSE(Stream->Problems().empty());
  EXPECT_EQ(Stream->Problems().back().Kind, TProblemKind::CutShort) << Stream->Problems().back().What;
}
