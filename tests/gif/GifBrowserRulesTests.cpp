// Composition under browser rules, one hand-made GIF per rule, with every composed frame written
// out pixel by pixel; and the frame stream's bookkeeping (delays, problems) under both rule sets.
#include <gtest/gtest.h>

#include "GifTestSupport.h"
#include "ImagingIO.h"
#include "gif/ImagingGif.h"

namespace {

// Pixels as 0xRRGGBBAA. The builder's global table has entry i = (i, 2i, 3i); its local tables
// entry i = (255 - i, i, 7).
constexpr uint32_t T = 0x00000000; // transparent
// In 0xRRGGBBAA form, C0 to C3 are global entries 0 to 3, so C1 is (1, 2, 3). L1 is local entry 1,
// (254, 1, 7), and local entries 2 and 3 appear below as 0xFD0207FF and 0xFC0307FF.
constexpr uint32_t C0 = 0x000000FF, C1 = 0x010203FF, C2 = 0x020406FF, C3 = 0x030609FF;
constexpr uint32_t L1 = 0xFE0107FF;

using TPixels = std::vector<uint32_t>;

// Holds what one pass over a GIF yields: the canvas size the stream reports, every composed frame
// packed like the constants above, each frame's delay and the problem lines.
struct TStreamResult {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<TPixels> Frames;
  std::vector<int32_t> Delays;
  std::vector<std::string> Problems; // "frame N what"
};

// Reads a GIF from memory under the given rule set. Width and height are taken before any frame is
// read. Delays and problems are read only after NextFrame has returned false, so they cover frames
// the stream dropped.
TStreamResult ReadStream(const TBytes& Bytes, TGifRules Rules) {
  UseMemoryIO();
  // MakeMemoryHandle is given a non-const pointer, so the const on the test's bytes is cast away.
  TMemoryBlockHandle Block = MakeMemoryHandle(const_cast<uint8_t*>(Bytes.data()), int32_t(Bytes.size()));
  TGifFrameStream Stream(CurrentIO(), &Block, Rules);
  TStreamResult Result;
  Result.Width = Stream.Width();
  Result.Height = Stream.Height();
  const TImageData* Frame = nullptr;
  // NextFrame hands out one composed frame per call until it returns false, and dropped frames
  // never reach this loop. Each frame is read as Width x Height 32-bit colours and copied into
  // packed values, so the result does not depend on the local stream once it is gone.
  while (Stream.NextFrame(Frame)) {
    TPixels Pixels;
    const auto* Colors = static_cast<const TColor32Rec*>(Frame->Bits);
    for (int32_t P = 0; P < Frame->Width * Frame->Height; ++P)
      Pixels.push_back(uint32_t(Colors[P].R) << 24 | uint32_t(Colors[P].G) << 16 | uint32_t(Colors[P].B) << 8 |
                       Colors[P].A);
    Result.Frames.push_back(Pixels);
  }
  for (int32_t I = 0; I < Stream.FrameCount(); ++I) Result.Delays.push_back(Stream.FrameDelay(I));
  for (const TGifFrameProblem& Problem : Stream.Problems())
    Result.Problems.push_back("frame " + std::to_string(Problem.Frame) + " " + Problem.What);
  return Result;
}

// One browser-rule case holds the GIF bytes, the expected canvas width, every composed frame in
// order and the expected problem lines, which are empty by default. PrintTo makes failure output
// name the case instead of dumping its bytes.
struct TRuleCase {
  const char* Name;
  TBytes Gif;
  int32_t Width;
  std::vector<TPixels> Frames; // every composed frame, rows of Width pixels
  std::vector<std::string> Problems = {};
  friend void PrintTo(const TRuleCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class GifBrowserRules : public testing::TestWithParam<TRuleCase> {};

// Reads each case under browser rules and checks the canvas width, every composed frame and the
// exact list of problems.
TEST_P(GifBrowserRules, ComposeEveryFrameAsBrowsersShowIt) {
  const TRuleCase& Case = GetParam();
  const TStreamResult Result = ReadStream(Case.Gif, TGifRules::Browser);
  EXPECT_EQ(Result.Width, Case.Width);
  // The frame counts must match before the pixel comparison, so a missing frame stops the test
  // instead of indexing past the result.
  ASSERT_EQ(Result.Frames.size(), Case.Frames.size());
  for (size_t F = 0; F < Case.Frames.size(); ++F) EXPECT_EQ(Result.Frames[F], Case.Frames[F]) << "frame " << F;
  EXPECT_EQ(Result.Problems, Case.Problems);
}

// Image data of 2-bit literals.
TBytes Pixels(std::initializer_list<uint8_t> Indices) { return LzwLiterals(TBytes(Indices), 2); }

// Each case is named after its Name field through the lambda at the end. In
// LargerFirstFrameGrowsTheCanvasLaterFramesAreClipped the screen is 2 wide but the first frame is
// 3 wide, so the canvas becomes 3 wide. The second frame, 4 wide at x 1, is clipped to the pixels
// at x 1 and 2, giving C1 C0 C0.
INSTANTIATE_TEST_SUITE_P(
    Rules, GifBrowserRules,
    testing::Values(
        TRuleCase{"UncoveredAreaStaysTransparent",
                  TGifBuilder(3, 1).Image(1, 0, 1, 1, 0, Pixels({1})).Trailer().Bytes(), 3, {{T, C1, T}}},
        TRuleCase{"LargerFirstFrameGrowsTheCanvasLaterFramesAreClipped",
                  TGifBuilder(2, 1).Image(0, 0, 3, 1, 0, Pixels({1, 2, 3})).Image(1, 0, 4, 1, 0, Pixels({0, 0, 0, 0}))
                      .Trailer().Bytes(),
                  3, {{C1, C2, C3}, {C1, C0, C0}}},
        TRuleCase{"FrameOutsideTheScreenIsStillAFrame",
                  TGifBuilder(2, 1).Image(0, 0, 2, 1, 0, Pixels({1, 1})).Image(10, 0, 1, 1, 0, Pixels({3}))
                      .Image(0, 0, 1, 1, 0, Pixels({2})).Trailer().Bytes(),
                  2, {{C1, C1}, {C1, C1}, {C2, C1}}},
        TRuleCase{"RestoreBackgroundClearsToTransparentWithoutATransparentIndex",
                  TGifBuilder(2, 1).GraphicControl(1, false, 0).Image(0, 0, 2, 1, 0, Pixels({1, 1}))
                      .GraphicControl(2, false, 0).Image(0, 0, 1, 1, 0, Pixels({2}))
                      .Image(1, 0, 1, 1, 0, Pixels({3})).Trailer().Bytes(),
                  2, {{C1, C1}, {C2, C1}, {T, C3}}},
        TRuleCase{"RestorePreviousGivesBackTheCanvasAsItWas",
                  TGifBuilder(3, 1).GraphicControl(3, false, 0).Image(0, 0, 1, 1, 0, Pixels({1}))
                      .GraphicControl(1, false, 0).Image(1, 0, 2, 1, 0, Pixels({1, 1}))
                      .GraphicControl(3, false, 0).Image(0, 0, 2, 1, 0, Pixels({2, 2}))
                      .Image(2, 0, 1, 1, 0, Pixels({3})).Trailer().Bytes(),
                  3, {{C1, T, T}, {T, C1, C1}, {C2, C2, C1}, {T, C1, C3}}},
        // A "restore previous" frame that the canvas clips saves and gives back only what it covers.
        TRuleCase{"RestorePreviousFramePartlyOutsideTheCanvas",
                  TGifBuilder(2, 2).Image(0, 0, 2, 2, 0, Pixels({1, 1, 1, 1}))
                      .GraphicControl(3, false, 0).Image(1, 1, 2, 2, 0, Pixels({2, 2, 2, 2}))
                      .Image(0, 0, 1, 1, 0, Pixels({3})).Trailer().Bytes(),
                  2, {{C1, C1, C1, C1}, {C1, C1, C1, C2}, {C3, C1, C1, C1}}},
        TRuleCase{"RestorePreviousFramesWhollyOutsideTheCanvas",
                  TGifBuilder(2, 1).Image(0, 0, 2, 1, 0, Pixels({1, 1}))
                      .GraphicControl(3, false, 0).Image(5, 0, 1, 1, 0, Pixels({2}))
                      .GraphicControl(3, false, 0).Image(0, 4, 2, 1, 0, Pixels({2, 2}))
                      .GraphicControl(3, false, 0).Image(2, 0, 1, 1, 0, Pixels({2}))
                      .Image(0, 0, 1, 1, 0, Pixels({3})).Trailer().Bytes(),
                  2, {{C1, C1}, {C1, C1}, {C1, C1}, {C1, C1}, {C3, C1}}},
        TRuleCase{"ReservedDisposalsLeaveTheFrameAlsoBeforeARestore",
                  TGifBuilder(2, 1).GraphicControl(5, false, 0).Image(0, 0, 2, 1, 0, Pixels({1, 1}))
                      .GraphicControl(3, false, 0).Image(0, 0, 1, 1, 0, Pixels({2}))
                      .Image(1, 0, 1, 1, 0, Pixels({3})).Trailer().Bytes(),
                  2, {{C1, C1}, {C2, C1}, {C1, C3}}},
        TRuleCase{"TransparentIndexIsNotPainted",
                  TGifBuilder(2, 1).Image(0, 0, 2, 1, 0, Pixels({1, 1})).GraphicControl(0, true, 0, 0)
                      .Image(0, 0, 2, 1, 0, Pixels({0, 2})).Trailer().Bytes(),
                  2, {{C1, C1}, {C1, C2}}},
        TRuleCase{"MinimumCodeSizesOneToEleven",
                  TGifBuilder(3, 1).Image(0, 0, 3, 1, 0, PackCodes(1, {{2, 2}, {1, 2}, {0, 3}, {1, 3}, {3, 3}}))
                      .Image(0, 0, 3, 1, 4, LzwLiterals({2, 3, 1}, 10))
                      .Image(0, 0, 3, 1, 0, LzwLiterals({3, 0, 2}, 11)).Trailer().Bytes(),
                  3, {{C1, C0, C1}, {0xFD0207FF, 0xFC0307FF, L1}, {C3, C0, C2}},
                  {"frame 1 has an LZW code size of 10, which browsers do not decode",
                   "frame 2 has an LZW code size of 11, which browsers do not decode"}},
        // Code size 0: one literal (0), clear code 1, end code 2; codes 1, 2, then 3 bits wide. A
        // clear code, then 15 zero bits: six literals (1, 2, 3, 3, 3 and 3 bits), as in Chromium.
        TRuleCase{"MinimumCodeSizeZeroHasTheSingleColourZero",
                  TGifBuilder(7, 1).Image(0, 0, 7, 1, 0, TBytes{0, 2, 0x01, 0x00, 0})
                      .Image(0, 0, 7, 1, 0, Pixels({1, 1, 1, 1, 1, 1, 1})).Trailer().Bytes(),
                  7, {{C0, C0, C0, C0, C0, C0, T}, {C1, C1, C1, C1, C1, C1, C1}},
                  {"frame 0 ends early: 6 of 7 pixels decoded"}},
        TRuleCase{"DisposalFourRestoresThePreviousCanvas",
                  TGifBuilder(2, 1).Image(0, 0, 2, 1, 0, Pixels({1, 1}))
                      .GraphicControl(4, false, 0).Image(0, 0, 1, 1, 0, Pixels({2}))
                      .Image(1, 0, 1, 1, 0, Pixels({3})).Trailer().Bytes(),
                  2, {{C1, C1}, {C2, C1}, {C1, C3}}},
        TRuleCase{"ColoursPastTheTableShowBlack",
                  TGifBuilder(2, 1, 2).Image(0, 0, 2, 1, 0, Pixels({1, 3})).Trailer().Bytes(),
                  2, {{C1, C0}}, {"frame 0 uses colours past its table of 2: they show black"}},
        TRuleCase{"NoColourTableShowsBlack",
                  TGifBuilder(2, 1, 0).Image(0, 0, 2, 1, 0, Pixels({1, 2})).Image(0, 0, 1, 1, 2, Pixels({1}))
                      .Trailer().Bytes(),
                  2, {{C0, C0}, {0xFE0107FF, C0}}, {"frame 0 has no colour table: its pixels show black"}},
        TRuleCase{"FrameCutShortShowsTheCanvasBeneathTheRest",
                  TGifBuilder(3, 1).Image(0, 0, 3, 1, 0, Pixels({1, 1, 1})).GraphicControl(0, true, 0, 3)
                      .Image(0, 0, 3, 1, 0, PackCodes(2, {{4, 3}, {2, 3}})).Trailer().Bytes(),
                  3, {{C1, C1, C1}, {C2, C1, C1}}, {"frame 1 ends early: 1 of 3 pixels decoded"}},
        TRuleCase{"EarlyEndCodeShowsTheCanvasBeneathTheRest",
                  TGifBuilder(3, 1).Image(0, 0, 3, 1, 0, Pixels({1, 1, 1})).GraphicControl(0, true, 0, 3)
                      .Image(0, 0, 3, 1, 0, PackCodes(2, {{4, 3}, {2, 3}, {5, 3}})).Trailer().Bytes(),
                  3, {{C1, C1, C1}, {C2, C1, C1}}, {"frame 1 ends early: 1 of 3 pixels decoded"}},
        // Without a transparent index, a frame over the whole canvas does not build on the frames
        // before it: where its data breaks off, the canvas is transparent.
        TRuleCase{"OpaqueFullFrameCutShortLeavesTheRestTransparent",
                  TGifBuilder(3, 1).Image(0, 0, 3, 1, 0, Pixels({1, 1, 1}))
                      .Image(0, 0, 3, 1, 0, PackCodes(2, {{4, 3}, {2, 3}})).Trailer().Bytes(),
                  3, {{C1, C1, C1}, {C2, T, T}}, {"frame 1 ends early: 1 of 3 pixels decoded"}},
        TRuleCase{"InvalidCodeEndsTheFrame",
                  TGifBuilder(3, 1).Image(0, 0, 3, 1, 0, Pixels({1, 1, 1})).GraphicControl(0, true, 0, 3)
                      .Image(0, 0, 3, 1, 0, PackCodes(2, {{4, 3}, {2, 3}, {7, 3}, {2, 3}, {2, 3}, {5, 3}}))
                      .Trailer().Bytes(),
                  3, {{C1, C1, C1}, {C2, C1, C1}}, {"frame 1 has an LZW code its table does not hold: 1 of 3 pixels decoded"}},
        TRuleCase{"InterlacedFrameCutShortKeepsTheRowsItReached",
                  TGifBuilder(1, 3).Image(0, 0, 1, 3, 0, Pixels({1, 1, 1})).GraphicControl(0, true, 0, 0)
                      .Image(0, 0, 1, 3, 0, PackCodes(2, {{4, 3}, {2, 3}, {3, 3}, {5, 3}}), true).Trailer().Bytes(),
                  1, {{C1, C1, C1}, {C2, C1, C3}}, {"frame 1 ends early: 2 of 3 pixels decoded"}},
        // Only the first frame of a file fills the rows its passes have not reached from the rows
        // above, up to the next row of the same pass.
        TRuleCase{"InterlacedFirstFrameCutShortFillsTheRowsBelow",
                  TGifBuilder(1, 10).Image(0, 0, 1, 10, 0, PackCodes(2, {{4, 3}, {2, 3}, {3, 3}, {5, 3}}), true)
                      .Image(0, 0, 1, 10, 0, Pixels({1, 1, 1, 1, 1, 1, 1, 1, 1, 1})).Trailer().Bytes(),
                  1, {{C2, C2, C2, C2, C2, C2, C2, C2, C3, C3}, {C1, C1, C1, C1, C1, C1, C1, C1, C1, C1}},
                  {"frame 0 ends early: 2 of 10 pixels decoded"}},
        TRuleCase{"InterlacedFirstFrameWithATransparentIndexFillsNoRows",
                  TGifBuilder(1, 10).GraphicControl(0, true, 0, 0)
                      .Image(0, 0, 1, 10, 0, PackCodes(2, {{4, 3}, {2, 3}, {3, 3}, {5, 3}}), true)
                      .Image(0, 0, 1, 10, 0, Pixels({1, 1, 1, 1, 1, 1, 1, 1, 1, 1})).Trailer().Bytes(),
                  1, {{C2, T, T, T, T, T, T, T, C3, T}, {C1, C1, C1, C1, C1, C1, C1, C1, C1, C1}},
                  {"frame 0 ends early: 2 of 10 pixels decoded"}},
        // Chromium gives up on a last frame cut short when no frame before it was whole.
        TRuleCase{"LastFrameCutShortAfterNoWholeFrameIsNotShown",
                  TGifBuilder(3, 1).Image(0, 0, 3, 1, 0, PackCodes(2, {{4, 3}, {2, 3}}))
                      .Image(0, 0, 3, 1, 0, PackCodes(2, {{4, 3}, {1, 3}})).Trailer().Bytes(),
                  3, {{C2, T, T}},
                  {"frame 0 ends early: 1 of 3 pixels decoded", "frame 1 ends early: 1 of 3 pixels decoded",
                   "frame 1 was dropped: browsers show no frame that ends early at the end of a file without a whole "
                   "frame"}},
        TRuleCase{"LastFrameCutShortAfterAWholeFrameIsShown",
                  TGifBuilder(3, 1).Image(0, 0, 3, 1, 0, PackCodes(2, {{4, 3}, {2, 3}}))
                      .Image(0, 0, 3, 1, 0, Pixels({1, 1, 1}))
                      .Image(0, 0, 3, 1, 0, PackCodes(2, {{4, 3}, {3, 3}})).Trailer().Bytes(),
                  3, {{C2, T, T}, {C1, C1, C1}, {C3, T, T}},
                  {"frame 0 ends early: 1 of 3 pixels decoded", "frame 2 ends early: 1 of 3 pixels decoded"}},
        // A frame that builds on one shown only in part cannot be decoded in Chromium, and a frame
        // over the whole canvas without transparency, which builds on nothing, shows again.
        TRuleCase{"FramesBuildingOnAPartFrameAreDropped",
                  TGifBuilder(3, 1).Image(0, 0, 3, 1, 0, Pixels({1, 1, 1})).GraphicControl(0, true, 0, 3)
                      .Image(0, 0, 3, 1, 0, PackCodes(2, {{4, 3}, {2, 3}}))
                      .Image(1, 0, 1, 1, 0, Pixels({3})).Image(0, 0, 3, 1, 0, Pixels({2, 2, 2})).Trailer().Bytes(),
                  3, {{C1, C1, C1}, {C2, C1, C1}, {C2, C2, C2}},
                  {"frame 1 ends early: 1 of 3 pixels decoded",
                   "frame 2 was dropped: it builds on frame 1, which browsers cannot show whole"}},
        // The file ends right after the image descriptor, before the data's code size byte.
        TRuleCase{"FileEndingBeforeTheImageData",
                  TGifBuilder(2, 1).Raw({0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0}).Bytes(), 2, {{T, T}},
                  {"frame 0 ends early: 0 of 2 pixels decoded"}},
        TRuleCase{"FrameWithoutPixelsAndAWideCodeSizeEndsTheFile",
                  TGifBuilder(2, 1).Image(0, 0, 2, 1, 0, Pixels({1, 1})).Image(0, 0, 0, 1, 0, TBytes{10, 0})
                      .Image(0, 0, 2, 1, 0, Pixels({2, 2})).Trailer().Bytes(),
                  2, {{C1, C1}, {C1, C1}},
                  {"frame 1 has no pixels (0 x 1)", "frame 1 has an LZW code size of 10, which browsers do not read",
                   "frame 1 ends the file for browsers: 1 frames after it dropped"}},
        TRuleCase{"UnreadableCodeSizeEndsTheFile",
                  TGifBuilder(2, 1).Image(0, 0, 2, 1, 0, Pixels({1, 1})).Image(0, 0, 2, 1, 0, TBytes{12, 1, 0, 0})
                      .Image(0, 0, 2, 1, 0, Pixels({2, 2})).Trailer().Bytes(),
                  2, {{C1, C1}, {T, T}},
                  {"frame 1 has an LZW code size of 12, which no decoder reads: 0 of 2 pixels decoded",
                   "frame 1 ends the file for browsers: 1 frames after it dropped"}}),
    [](const testing::TestParamInfo<TRuleCase>& Info) { return std::string(Info.param.Name); });

// The same broken frames under the library's rules: dropped, with the delay of a dropped frame
// passed on to a following frame that has none, as the library's items always did.
TEST(GifFrameStream, LibraryRulesDropBrokenFramesAndSayWhy) {
  // Frame 0 has delay 7. Frame 1 has delay 20 but its data stops after one of two pixels. Frame 2
  // has no graphic control and so no delay of its own. Frame 3 sits at x 9, outside the 2 x 1
  // screen.
  const TBytes Gif = TGifBuilder(2, 1)
                         .GraphicControl(0, false, 7).Image(0, 0, 2, 1, 0, Pixels({1, 1}))
                         .GraphicControl(0, false, 20).Image(0, 0, 2, 1, 0, PackCodes(2, {{4, 3}, {2, 3}}))
                         .Image(0, 0, 2, 1, 0, Pixels({3, 3}))
                         .Image(9, 0, 1, 1, 0, Pixels({2}))
                         .Trailer()
                         .Bytes();
  const TStreamResult Library = ReadStream(Gif, TGifRules::Library);
  EXPECT_EQ(Library.Frames.size(), 2u);
  // The library keeps frames 0 and 2. Delays come out ten times the stored units, and frame 2
  // takes over frame 1's 20 as 200.
  EXPECT_EQ(Library.Delays, (std::vector<int32_t>{70, 200}));
  // Frame 3 is reported before frame 1, so the problem list is not in frame order.
  EXPECT_EQ(Library.Problems, (std::vector<std::string>{"frame 3 was dropped: it lies outside the logical screen",
                                                        "frame 1 was dropped: its data ends early (1 of 2 pixels decoded)"}));
  const TStreamResult Browser = ReadStream(Gif, TGifRules::Browser);
  // Browser rules keep all four frames, and frames without a graphic control report a delay of -1.
  EXPECT_EQ(Browser.Frames.size(), 4u);
  EXPECT_EQ(Browser.Delays, (std::vector<int32_t>{70, 200, -1, -1}));
}

// Packs a colour as 0xRRGGBBAA, the layout ReadStream uses.
uint32_t Rgba(TColor32Rec C) { return uint32_t(C.R) << 24 | uint32_t(C.G) << 16 | uint32_t(C.B) << 8 | C.A; }

// The library's rules written the plain way: the first frame, and every frame after a "restore
// previous" frame, is rebuilt by replaying the earlier frames over its background colour.
std::vector<TPixels> ReplayingLibraryComposition(const TReaderResult& Raw) {
  // Paste and Fill index the canvas directly, so every frame must lie inside the W x H
  // composition.
  const int32_t W = Raw.CompositionWidth;
  const int32_t H = Raw.CompositionHeight;
  // Paste draws frame J through its palette at its offset and skips any colour whose alpha is 0,
  // so transparent entries leave the canvas beneath showing.
  auto Paste = [&](TPixels& Canvas, size_t J) {
    const TImageData& Frame = Raw.Frames.Images[J];
    const auto* Bits = static_cast<const uint8_t*>(Frame.Bits);
    for (int32_t Y = 0; Y < Frame.Height; ++Y)
      for (int32_t X = 0; X < Frame.Width; ++X) {
        const TColor32Rec C = Frame.Palette[Bits[Y * Frame.Width + X]];
        if (C.A) Canvas[size_t((Raw.Infos[J].Top + Y) * W + Raw.Infos[J].Left + X)] = Rgba(C);
      }
  };
  // Fill sets a frame's rectangle to one colour, as restore-background disposal does.
  auto Fill = [&](TPixels& Canvas, const TFrameInfo& Info, uint32_t Color) {
    for (int32_t Y = Info.Top; Y < Info.Top + Info.Height; ++Y)
      for (int32_t X = Info.Left; X < Info.Left + Info.Width; ++X) Canvas[size_t(Y * W + X)] = Color;
  };
  std::vector<TPixels> Out;
  for (size_t N = 0; N < Raw.Frames.size(); ++N) {
    const TImageData& Frame = Raw.Frames.Images[N];
    const TFrameInfo& Info = Raw.Infos[N];
    // The background is this frame's palette entry at BackIndex. It serves when the canvas is
    // rebuilt and when a restore-background rectangle is cleared.
    uint32_t Background = Rgba(Frame.Palette[Info.BackIndex]);
    TPixels Canvas;
    // When the previous frame did not restore previous, its composed result still holds, so only
    // its disposal is applied. Restore background clears its rectangle to that frame's transparent
    // colour if it has one, and otherwise to the background.
    if (N > 0 && Raw.Infos[N - 1].Disposal != dmRestorePrevious) {
      Canvas = Out.back();
      const TFrameInfo& Previous = Raw.Infos[N - 1];
      if (Previous.Disposal == dmRestoreBackground)
        Fill(Canvas, Previous,
             Previous.HasTransparency ? Rgba(Raw.Frames.Images[N - 1].Palette[Previous.TransIndex]) : Background);
    } else {
      // For the first frame, or after a restore-previous frame, the canvas is rebuilt from
      // scratch, cleared to this frame's transparent colour if it has one.
      if (Info.HasTransparency) Background = Rgba(Frame.Palette[Info.TransIndex]);
      Canvas.assign(size_t(W * H), Background);
      size_t Start = 0;
      // Searches back from frame N - 1 to frame 1 for the latest full-size restore-background
      // frame. That frame clears the whole canvas, so the replay can start there. Frame 0 needs no
      // check, because a start of 0 replays the same way.
      for (size_t J = N; J-- > 1;)
        if (Raw.Infos[J].Disposal == dmRestoreBackground && Raw.Infos[J].Width == W && Raw.Infos[J].Height == H) {
          Start = J;
          break;
        }
      // Frames whose disposal is at most dmLeave are pasted. Restore-background frames after Start
      // are painted and then cleared, which comes to filling their rectangle. Restore-previous and
      // any other disposal leave no trace. The start frame itself is skipped, as its full-size
      // clear matches the initial fill.
      for (size_t J = Start; J < N; ++J) {
        if (Raw.Infos[J].Disposal <= dmLeave) Paste(Canvas, J);
        else if (Raw.Infos[J].Disposal == dmRestoreBackground && J > Start) Fill(Canvas, Raw.Infos[J], Background);
      }
    }
    // Every frame is pasted over the canvas prepared for it, and the result becomes the base for
    // the next frame.
    Paste(Canvas, N);
    Out.push_back(Canvas);
  }
  return Out;
}

// The stream keeps the replay's result up to date instead of replaying (linear time); frame for
// frame it must equal the plain replay, through "leave", "restore background" (a full-size one
// among them), "restore previous" and reserved disposals, with and without transparency.
TEST(GifFrameStream, LibraryRulesAfterRestorePreviousEqualAPlainReplay) {
  // The sixteen disposals mix none, leave, restore background, restore previous and the reserved
  // value 5.
  const uint8_t Disposals[] = {1, 3, 2, 3, 1, 0, 3, 5, 2, 3, 1, 3, 3, 2, 1, 3};
  TGifBuilder Builder(4, 3, 4, 2);
  for (int32_t I = 0; I < 16; ++I) {
    const bool FullSize = I == 8;
    const int32_t Width = FullSize ? 4 : 1 + I % 2;
    const int32_t Height = FullSize ? 3 : 1 + I / 2 % 2;
    Builder.GraphicControl(Disposals[I], I % 3 == 0, 0, 1)
        .Image(FullSize ? 0 : I % 3, FullSize ? 0 : I % 2, Width, Height, I % 4 == 1 ? 4 : 0,
               LzwLiterals(TBytes(size_t(Width * Height), uint8_t(I % 4)), 2));
  }
  const TBytes Gif = Builder.Trailer().Bytes();
  TReaderResult Raw;
  // ReadGifBytes gives the raw indexed frames with their infos. All 16 must survive so that the
  // replay lines up with the stream's frames.
  ReadGifBytes(Gif, Raw);
  ASSERT_EQ(Raw.Frames.size(), 16u);
  EXPECT_EQ(ReadStream(Gif, TGifRules::Library).Frames, ReplayingLibraryComposition(Raw));
}

} // namespace
