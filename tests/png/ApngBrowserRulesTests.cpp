// The frame stream under browser rules: what Chromium shows of APNGs whose chunk structure is
// damaged or says something else than the frames hold, one hand-made file per rule, with the
// frames shown, the first pixel of each and the problems reported; and the same files under the
// library's rules, which show every frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "ImagingErrors.h"
#include "PngTestSupport.h"

namespace {

// Builds a 2 x 1 APNG of 8-bit RGBA (or another depth and colour type) frame by frame.
class TApng {
public:
  explicit TApng(uint32_t Frames, uint8_t Depth = 8, uint8_t ColorType = 6) : FDepth(Depth) {
    FPng.IHDR(2, 1, Depth, ColorType);
    FPng.Chunk("acTL", Join(BigEndianBytes(Frames), BigEndianBytes(0)));
  }
  TApng& Raw(const std::string& Type, const TBytes& Data) {
    FPng.Chunk(Type, Data);
    return *this;
  }
  // An fcTL of Width x 1 at X, with sequence number Sequence (the next one by default) and blend
  // operation Blend (0: source, 1: over).
  TApng& Control(uint32_t Width = 2, uint32_t X = 0, int64_t Sequence = -1, uint8_t Blend = 0) {
    TBytes Data = Join(BigEndianBytes(Next(Sequence)), BigEndianBytes(Width));
    for (uint32_t V : {1u, X, 0u}) Data = Join(Data, BigEndianBytes(V));
    Data.insert(Data.end(), {0, 1, 0, 10, 0, Blend});
    FPng.Chunk("fcTL", Data);
    return *this;
  }
  // One row of Pixels (bytes as stored) as IDAT, or as fdAT with the next sequence number.
  TApng& Image(const TBytes& Row) { return Raw("IDAT", ZlibCompress(Join({0}, Row))); }
  TApng& FrameData(const TBytes& Row, int64_t Sequence = -1) {
    return Raw("fdAT", Join(BigEndianBytes(Next(Sequence)), ZlibCompress(Join({0}, Row))));
  }
  TBytes Bytes() {
    TPngBuilder End = FPng;
    return End.IEND().Bytes();
  }
  // The file without IEND, and without its last Drop bytes.
  TBytes Cut(size_t Drop = 0) const {
    const TBytes& All = FPng.Bytes();
    return TBytes(All.begin(), All.end() - ptrdiff_t(Drop));
  }

private:
  uint32_t Next(int64_t Sequence) { return Sequence >= 0 ? uint32_t(Sequence) : FSequence++; }
  static TBytes Join(TBytes A, const TBytes& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
  }
  TPngBuilder FPng;
  uint8_t FDepth;
  uint32_t FSequence = 0;
};

// Two pixels of one colour, R G B A.
TBytes Twice(uint8_t R, uint8_t G, uint8_t B, uint8_t A) { return {R, G, B, A, R, G, B, A}; }

const TBytes Red = {255, 0, 0, 255, 255, 0, 0, 255}, Green = {0, 255, 0, 255, 0, 255, 0, 255},
             Blue = {0, 0, 255, 255, 0, 0, 255, 255};

struct TShown {
  std::vector<TSample> FirstPixels;
  std::vector<std::string> Problems; // "frame N what"
};

TShown Show(const TBytes& Bytes, bool Browser) {
  TMemoryBlockHandle Block = MakeMemoryHandle(const_cast<uint8_t*>(Bytes.data()), int32_t(Bytes.size()));
  TPngFrameStream Stream(MemoryIOTable, &Block, Browser);
  TShown Shown;
  const TImageData* Frame = nullptr;
  while (Stream.NextFrame(Frame)) Shown.FirstPixels.push_back(CanonicalFromImage(*Frame).At(0, 0));
  for (const TFrameStreamProblem& Problem : Stream.Problems())
    Shown.Problems.push_back("frame " + std::to_string(Problem.Frame) + " " + Problem.What);
  return Shown;
}

constexpr TSample R{255, 0, 0, 255}, G{0, 255, 0, 255}, B{0, 0, 255, 255};

struct TRuleCase {
  const char* Name;
  TBytes Apng;
  std::vector<TSample> Browser; // first pixel of every frame shown; empty: nothing is shown
  std::vector<std::string> Problems;
  std::vector<TSample> Library = {}; // empty: not checked
  friend void PrintTo(const TRuleCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class ApngBrowserRules : public testing::TestWithParam<TRuleCase> {};

TEST_P(ApngBrowserRules, ShowWhatChromiumShows) {
  const TRuleCase& Case = GetParam();
  if (Case.Browser.empty()) {
    EXPECT_THROW(Show(Case.Apng, true), EImagingError);
  } else {
    const TShown Shown = Show(Case.Apng, true);
    EXPECT_EQ(Shown.FirstPixels, Case.Browser);
    EXPECT_EQ(Shown.Problems, Case.Problems);
  }
  if (!Case.Library.empty()) {
    EXPECT_EQ(Show(Case.Apng, false).FirstPixels, Case.Library);
  }
}

TBytes DamagedCrc(TBytes File, const std::string& Type) {
  for (const TChunk& Chunk : ListChunks(File))
    if (Chunk.Type == Type) {
      // The chunk's last CRC byte: find the chunk's data in the file and step past it.
      const auto At = std::search(File.begin(), File.end(), Chunk.Type.begin(), Chunk.Type.end());
      File[size_t(At - File.begin()) + 4 + Chunk.Data.size() + 3] ^= 1;
      break;
    }
  return File;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ApngBrowserRules,
    testing::Values(
        TRuleCase{"AllFramesWhenAllIsWell", TApng(2).Control().Image(Red).Control().FrameData(Green).Bytes(), {R, G}, {},
                  {R, G}},
        TRuleCase{"OnlyTheFramesAcTLAnnounces", TApng(1).Control().Image(Red).Control().FrameData(Green).Bytes(), {R},
                  {"frame 1 and the 0 after it are not shown: the file announces 1 frames and holds 2"}, {R, G}},
        TRuleCase{"NoAnnouncedFramesShowTheStill", TApng(0).Control().Image(Red).Control().FrameData(Green).Bytes(),
                  {R}, {"frame 1 and the 0 after it are not shown: the file announces no animation frames"}, {R, G}},
        TRuleCase{"NoAnnouncedFramesStillCheckTheFcTLBeforeTheImage", TApng(0).Control(2, 0, 1).Image(Red).Bytes(), {},
                  {}},
        TRuleCase{"NoAnnouncedFramesIgnoreTheCrcOfTheFcTLBeforeTheImage",
                  DamagedCrc(TApng(0).Control().Image(Red).Control().FrameData(Green).Bytes(), "fcTL"), {R},
                  {"frame 1 and the 0 after it are not shown: the file announces no animation frames"}},
        TRuleCase{"DefaultImageWithoutFcTLIsLeftOut",
                  TApng(3).Image(Red).Control().FrameData(Green).Control().FrameData(Blue).Bytes(), {G, B}, {},
                  {R, G, B}},
        TRuleCase{"SequenceOutOfOrderEndsTheAnimation",
                  TApng(3).Control().Image(Red).Control(2, 0, 5).FrameData(Green).Control().FrameData(Blue).Bytes(),
                  {R}, {"frame 1 and any frame after it are not shown: its fcTL chunk has sequence number 5 where 1 belongs"},
                  {R, G, B}},
        TRuleCase{"DamagedFcTLEndsTheAnimation",
                  DamagedCrc(TApng(2).Image(Red).Control().FrameData(Green).Control().FrameData(Blue).Bytes(), "fcTL"),
                  {}, {}, {G, B}},
        TRuleCase{"FrameOutsideTheCanvasEndsTheAnimation",
                  TApng(3).Control().Image(Red).Control().FrameData(Green).Control(2, 1).FrameData(Blue).Bytes(), {R, G},
                  {"frame 2 and any frame after it are not shown: its frame of 2 x 1 at (1, 0) does not lie inside "
                   "the canvas of 2 x 1"},
                  {R, G, G}},
        TRuleCase{"FrameDataBeforeTheImageShowsNothing",
                  TApng(2).Control().FrameData(Green).Image(Red).Control().FrameData(Blue).Bytes(), {}, {}},
        TRuleCase{"SixteenBitSamplesKeepTheHighByte",
                  TApng(1, 16).Control().Image({0x12, 0x00, 0x34, 0x00, 0x56, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0})
                      .Bytes(),
                  {TSample{0x12, 0x34, 0x56, 255}}, {}},
        TRuleCase{"DefaultImageAloneShowsNothing", TApng(1).Image(Red).Bytes(), {}, {}},
        // Chromium cannot tell a frame is whole until a chunk follows it.
        TRuleCase{"LoneFrameEndingTheFileShowsNothing", TApng(1).Control().Image(Red).Cut(), {}, {}},
        // Cut before the checksum of the last frame's data (and the chunk's CRC): its row is whole.
        TRuleCase{"FrameDataCutOffShowsTheRowsItHas", TApng(2).Control().Image(Red).Control().FrameData(Green).Cut(8),
                  {R, G}, {"frame 1 is shown in part, and no frame after it: the file is cut short in its fdAT chunk"}},
        // Frame data out of sequence, or a stream that breaks off before a frame's next chunk: the
        // frame shows the canvas it starts from (the one beneath, as it blends "over").
        TRuleCase{"FrameDataOutOfSequenceShowsTheCanvasBeneath",
                  TApng(3).Control().Image(Red).Control(2, 0, -1, 1).FrameData(Green, 9).Control().FrameData(Blue)
                      .Bytes(),
                  {R, R},
                  {"frame 1 is shown in part, and no frame after it: its fdAT chunk has sequence number 9 where 2 "
                   "belongs"}},
        TRuleCase{"FrameDataBreakingOffShowsTheCanvasBeneath",
                  TApng(3).Control().Image(Red).Control(2, 0, -1, 1)
                      .Raw("fdAT", TBytes{0, 0, 0, 2, 0x78, 0x9C}).Control(2, 0, 3).FrameData(Blue, 4).Bytes(),
                  {R, R},
                  {"frame 1 is shown without its pixels, and no frame after it: its image data is damaged or ends "
                   "before its last row (zlib: buffer error)"}},
        // A frame over the whole canvas that does not blend "over" builds on nothing: transparent.
        TRuleCase{"WholeFrameDataOutOfSequenceShowsATransparentCanvas",
                  TApng(3).Control().Image(Red).Control().FrameData(Green, 9).Control().FrameData(Blue).Bytes(),
                  {R, TSample{0, 0, 0, 0}},
                  {"frame 1 is shown in part, and no frame after it: its fdAT chunk has sequence number 9 where 2 "
                   "belongs"}},
        // Half-transparent "over" results as Chromium's decoder gives them (its ImageDecoder hands
        // back the same colours after premultiplying them again).
        TRuleCase{"OverBlendsInChromiumsArithmetic",
                  TApng(2).Control().Image(Twice(7, 84, 221, 64)).Control(2, 0, -1, 1).FrameData(Twice(251, 184, 24, 222))
                      .Bytes(),
                  {TSample{7, 84, 221, 64}, TSample{242, 180, 31, 230}}, {}},
        TRuleCase{"OverBlendFusesItsMultiplyAndAdd",
                  TApng(2).Control().Image(Twice(127, 184, 81, 238)).Control(2, 0, -1, 1).FrameData(Twice(49, 181, 99, 102))
                      .Bytes(),
                  {TSample{127, 184, 81, 238}, TSample{95, 183, 88, 245}}, {}}),
    [](const testing::TestParamInfo<TRuleCase>& Info) { return std::string(Info.param.Name); });

} // namespace
