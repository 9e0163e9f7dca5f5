// The GIF reader's block loop and frame records, on files built byte by byte.
#include <gtest/gtest.h>

#include "GifTestSupport.h"
#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "ImagingFormatTable.h"
#include "ImagingOptions.h"

namespace {

TColor32Rec Rgba(uint8_t R, uint8_t G, uint8_t B, uint8_t A) {
  TColor32Rec C;
  C.R = R;
  C.G = G;
  C.B = B;
  C.A = A;
  return C;
}

void ExpectColor(const TColor32Rec& Actual, const TColor32Rec& Expected, const std::string& What) {
  EXPECT_EQ(Actual.Color, Expected.Color) << What;
}

TMetadataValue Meta(const std::string& Id, int32_t Index) { return GifMetadata().GetMetaByIdMulti(Id, Index); }

TEST(GifTestFormat, AcceptsBothVersionsAndRejectsEverythingElse) {
  const struct {
    std::string Bytes;
    bool Accepted;
  } Cases[] = {
      {std::string("GIF87a\x01\0\x01\0\0\0\0", 13), true},
      {std::string("GIF89a\x01\0\x01\0\0\0\0", 13), true},
      {std::string("GIF88a\x01\0\x01\0\0\0\0", 13), false},
      {std::string("GIF89a\x01\0\x01\0\0\0", 12), false}, // one byte short of a screen descriptor
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\0\0", 13), false},
  };
  for (const auto& Case : Cases) {
    TBytes Bytes(Case.Bytes.begin(), Case.Bytes.end());
    UseMemoryIO();
    TMemoryBlockHandle Handle = MakeMemoryHandle(Bytes.data(), int32_t(Bytes.size()));
    EXPECT_EQ(GifHandler().TestFormat(&Handle), Case.Accepted) << Case.Bytes.substr(0, 6);
    EXPECT_EQ(Handle.Position, 0) << "the test leaves the position where it was";
  }
  EXPECT_FALSE(GifHandler().TestFormat(nullptr));
}

TEST(GifReader, FrameSizesAreCorrectedToTheLogicalScreen) {
  TReaderResult Result;
  ReadGifBytes(TGifBuilder(10, 8)
                   .Image(0, 0, 0, 0, 0, LzwLiterals(TBytes(80, 1), 2))    // 0 x 0: the screen
                   .Image(2, 1, 30, 3, 0, LzwLiterals(TBytes(30, 2), 2))   // wider: screen width
                   .Image(0, 0, 4, 99, 0, LzwLiterals(TBytes(32, 3), 2))   // taller: screen height
                   .Trailer()
                   .Bytes(),
               Result);
  ASSERT_EQ(Result.Frames.size(), 3u);
  EXPECT_EQ(Result.Frames[0].Width, 10);
  EXPECT_EQ(Result.Frames[0].Height, 8);
  EXPECT_EQ(Result.Frames[1].Width, 10);
  EXPECT_EQ(Result.Frames[1].Height, 3);
  EXPECT_EQ(Result.Frames[2].Width, 4);
  EXPECT_EQ(Result.Frames[2].Height, 8);
  // The frame at (2, 1) now reaches 2 pixels past the screen.
  EXPECT_EQ(Result.CompositionWidth, 12);
  EXPECT_EQ(Result.CompositionHeight, 8);
}

TEST(GifReader, FrameJustPastTheScreenIsKeptFurtherOutEndsTheFile) {
  TReaderResult Kept;
  ReadGifBytes(TGifBuilder(10, 8).Image(11, 9, 2, 2).Image(0, 0, 1, 1).Trailer().Bytes(), Kept);
  ASSERT_EQ(Kept.Frames.size(), 2u);
  EXPECT_EQ(Kept.CompositionWidth, 13);
  EXPECT_EQ(Kept.CompositionHeight, 11);

  TReaderResult Dropped;
  ReadGifBytes(TGifBuilder(10, 8).Image(0, 0, 1, 1).Image(12, 0, 2, 2).Image(0, 0, 1, 1).Trailer().Bytes(),
               Dropped);
  EXPECT_EQ(Dropped.Frames.size(), 1u) << "the frame at 12 and everything after it is ignored";
  EXPECT_EQ(Dropped.CompositionWidth, 10);
}

TEST(GifReader, PalettesComeFromLocalGlobalOrBitFieldTables) {
  TReaderResult Result;
  ReadGifBytes(TGifBuilder(2, 2, 8).Image(0, 0, 2, 2, 4).Image(0, 0, 2, 2).Trailer().Bytes(), Result);
  ASSERT_EQ(Result.Frames.size(), 2u);
  // Local table of 4 entries: (255 - i, i, 7); entries 4..255 all zero.
  ExpectColor(Result.Frames[0].Palette[3], Rgba(252, 3, 7, 255), "local entry 3");
  for (int32_t I = 4; I < 256; ++I) ExpectColor(Result.Frames[0].Palette[I], Rgba(0, 0, 0, 0), "local beyond");
  EXPECT_TRUE(Result.Infos[0].HasLocalPal);
  // Global table of 8 entries: (i, 2i, 3i).
  ExpectColor(Result.Frames[1].Palette[7], Rgba(7, 14, 21, 255), "global entry 7");
  ExpectColor(Result.Frames[1].Palette[8], Rgba(0, 0, 0, 0), "global beyond");
  EXPECT_FALSE(Result.Infos[1].HasLocalPal);

  // No table at all, screen table size 8: 3-3-2 bit-field colours for entries 0..7.
  TBytes NoTables = TGifBuilder(2, 2, 0).Image(0, 0, 2, 2).Trailer().Bytes();
  NoTables[10] = 0x02; // no global table, size bits 2 -> 8 entries
  TReaderResult Plain;
  ReadGifBytes(NoTables, Plain);
  ASSERT_EQ(Plain.Frames.size(), 1u);
  TColor32Rec BitField[256] = {};
  FillBitFieldPalette(BitField, 8, 3, 3, 2, 255);
  for (int32_t I = 0; I < 256; ++I) ExpectColor(Plain.Frames[0].Palette[I], BitField[I], "entry " + std::to_string(I));
  ExpectColor(Plain.Frames[0].Palette[8], Rgba(0, 0, 0, 0), "beyond the table size");
}

TEST(GifReader, GraphicControlGivesDelayDisposalAndTransparency) {
  TReaderResult Result;
  ReadGifBytes(TGifBuilder(2, 2)
                   .GraphicControl(2, true, 7, 3)
                   .Image(0, 0, 2, 2)
                   .Image(0, 0, 2, 2) // no graphic control of its own
                   .GraphicControl(1, false, 1)
                   .GraphicControl(3, true, 9, 1) // the last one before an image applies
                   .Image(0, 0, 2, 2)
                   .Trailer()
                   .Bytes(),
               Result);
  ASSERT_EQ(Result.Frames.size(), 3u);
  EXPECT_EQ(Meta("FrameDelay", 0), TMetadataValue(int32_t(70)));
  EXPECT_EQ(Result.Infos[0].Disposal, dmRestoreBackground);
  EXPECT_TRUE(Result.Infos[0].HasTransparency);
  EXPECT_EQ(Result.Infos[0].TransIndex, 3);
  EXPECT_EQ(Result.Frames[0].Palette[3].A, 0);
  EXPECT_EQ(Result.Frames[0].Palette[2].A, 255);

  EXPECT_FALSE(GifMetadata().HasMetaItem("FrameDelay", 1));
  EXPECT_EQ(Result.Infos[1].Disposal, dmNoRemoval);
  EXPECT_FALSE(Result.Infos[1].HasTransparency);

  EXPECT_EQ(Meta("FrameDelay", 2), TMetadataValue(int32_t(90)));
  EXPECT_EQ(Result.Infos[2].Disposal, dmRestorePrevious);
  EXPECT_EQ(Result.Infos[2].TransIndex, 1);
}

struct TLoopCase {
  uint16_t Stored;
  int32_t Plays;
};

class GifLoopCount : public testing::TestWithParam<TLoopCase> {};

TEST_P(GifLoopCount, IsStoredAsTheNumberOfPlays) {
  TReaderResult Result;
  ReadGifBytes(TGifBuilder(1, 1).Looping(GetParam().Stored).Image(0, 0, 1, 1).Trailer().Bytes(), Result);
  EXPECT_EQ(Meta("AnimationLoops", 0), TMetadataValue(GetParam().Plays));
}

// 32767 + 1 wraps in 16 bits; 40000 reads as -25536, which is not above 0 and stays.
INSTANTIATE_TEST_SUITE_P(Counts, GifLoopCount,
                         testing::Values(TLoopCase{0, 0}, TLoopCase{5, 6}, TLoopCase{32767, -32768},
                                         TLoopCase{40000, -25536}));

TEST(GifReader, LoopingExtensionsInOneRunAndInSeveralRuns) {
  TReaderResult OneRun;
  ReadGifBytes(TGifBuilder(1, 1).Looping(3).Looping(9, "ANIMEXTS1.0").Image(0, 0, 1, 1).Trailer().Bytes(),
               OneRun);
  EXPECT_EQ(Meta("AnimationLoops", 0), TMetadataValue(int32_t(4))) << "only the first of a run counts";

  TReaderResult TwoRuns;
  ReadGifBytes(
      TGifBuilder(1, 1).Looping(3).Image(0, 0, 1, 1).Looping(9, "ANIMEXTS1.0").Image(0, 0, 1, 1).Trailer().Bytes(),
      TwoRuns);
  EXPECT_EQ(Meta("AnimationLoops", 0), TMetadataValue(int32_t(10))) << "a later run overwrites";
  EXPECT_EQ(TwoRuns.Frames.size(), 2u);
}

TEST(GifReader, StrayBytesBeforeTheFirstBlockAreSkipped) {
  TReaderResult Result;
  ReadGifBytes(TGifBuilder(2, 1).Raw({0x00, 0x99, 0x42}).Comment("hello").Image(0, 0, 2, 1).Trailer().Bytes(),
               Result);
  EXPECT_EQ(Result.Frames.size(), 1u);
}

TEST(GifReader, TrailerAfterExtensionsDoesNotEndTheFileByItself) {
  // The byte after the trailer decides: an image separator goes on reading.
  TReaderResult Result;
  ReadGifBytes(TGifBuilder(2, 1).Image(0, 0, 2, 1).Comment("x").Trailer().Image(0, 0, 2, 1).Trailer().Bytes(),
               Result);
  EXPECT_EQ(Result.Frames.size(), 2u);
  // After an image, the trailer ends the file and nothing after it is read.
  TReaderResult Ended;
  ReadGifBytes(TGifBuilder(2, 1).Image(0, 0, 2, 1).Trailer().Image(0, 0, 2, 1).Trailer().Bytes(), Ended);
  EXPECT_EQ(Ended.Frames.size(), 1u);
}

TEST(GifReader, DamagedFrameIsDroppedAndReadingGoesOn) {
  // Frame 1 claims 4 x 4 pixels but its codes give only 1 before they run out.
  TReaderResult Result;
  ReadGifBytes(TGifBuilder(4, 4)
                   .Image(0, 0, 4, 4)
                   .Image(0, 0, 4, 4, 0, PackCodes(2, {{4, 3}, {1, 3}}))
                   .Image(0, 0, 2, 2)
                   .Trailer()
                   .Bytes(),
               Result);
  ASSERT_EQ(Result.Frames.size(), 2u);
  EXPECT_EQ(Result.Frames[1].Width, 2) << "the frame after the damaged one takes its place";
}

// The delay is noted before a frame is decoded, under the index the frame would take: a dropped
// frame's delay goes to the next frame when that has none, and a dropped last frame's stays
// under the index after the frames kept. Through the handler, raw and composed.
TEST(GifReader, DroppedFramesLeaveTheirDelayItems) {
  const TBytes Broken = PackCodes(2, {{4, 3}, {1, 3}});
  const struct {
    const char* Name;
    TBytes Gif;
    size_t Frames;
    std::vector<int32_t> Delays; // index by index up to Frames, -1 for no item
  } Cases[] = {
      {"LastFrameDropped",
       TGifBuilder(2, 2).GraphicControl(0, false, 7).Image(0, 0, 2, 2)
           .GraphicControl(0, false, 30).Image(0, 0, 2, 2, 0, Broken).Trailer().Bytes(),
       1, {70, 300}},
      {"LastTwoDroppedTheLastWithoutGraphicControl",
       TGifBuilder(2, 2).GraphicControl(0, false, 7).Image(0, 0, 2, 2)
           .GraphicControl(0, false, 30).Image(0, 0, 2, 2, 0, Broken).Image(0, 0, 2, 2, 0, Broken).Trailer().Bytes(),
       1, {70, 300}},
      {"MiddleFrameDroppedNextHasItsOwn",
       TGifBuilder(2, 2).GraphicControl(0, false, 7).Image(0, 0, 2, 2)
           .GraphicControl(0, false, 30).Image(0, 0, 2, 2, 0, Broken)
           .GraphicControl(0, false, 5).Image(0, 0, 2, 2).Trailer().Bytes(),
       2, {70, 50, -1}},
      {"LastFrameDroppedWithoutGraphicControl",
       TGifBuilder(2, 2).GraphicControl(0, false, 7).Image(0, 0, 2, 2).Image(0, 0, 2, 2, 0, Broken).Trailer().Bytes(),
       1, {70, -1}},
  };
  for (const auto& Case : Cases)
    for (const bool Animated : {false, true}) {
      SCOPED_TRACE(std::string(Case.Name) + (Animated ? " composed" : " raw"));
      TFrames Frames;
      ASSERT_TRUE(LoadGifBytes(Case.Gif, Frames, Animated));
      EXPECT_EQ(Frames.size(), Case.Frames);
      for (size_t I = 0; I < Case.Delays.size(); ++I) {
        if (Case.Delays[I] < 0) EXPECT_FALSE(GifMetadata().HasMetaItem("FrameDelay", int32_t(I))) << "index " << I;
        else EXPECT_EQ(Meta("FrameDelay", int32_t(I)), TMetadataValue(Case.Delays[I])) << "index " << I;
      }
    }
}

TEST(GifReader, FileCutInsideTheLastFrameKeepsTheEarlierFrames) {
  const TBytes Whole = TGifBuilder(8, 8).Image(0, 0, 8, 8).Image(0, 0, 8, 8).Trailer().Bytes();
  const TBytes Cut(Whole.begin(), Whole.end() - 8);
  TFrames Frames;
  ASSERT_TRUE(LoadGifBytes(Cut, Frames, false));
  EXPECT_EQ(Frames.size(), 1u);
}

TEST(GifReader, FileWithoutImagesLoadsNothing) {
  TReaderResult Result;
  ReadGifBytes(TGifBuilder(4, 4).Comment("only a comment").Trailer().Bytes(), Result);
  EXPECT_EQ(Result.Frames.size(), 0u);
  // The framework reports an empty result as a failed load, without an error.
  TFrames Frames;
  EXPECT_FALSE(LoadGifBytes(TGifBuilder(4, 4).Trailer().Bytes(), Frames, true));
}

TEST(GifReader, FrameWithoutAnySizeFailsTheLoad) {
  TFrames Frames;
  try {
    LoadGifBytes(TGifBuilder(0, 0).Image(0, 0, 0, 0).Trailer().Bytes(), Frames, false);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    EXPECT_NE(E.Message().find("GIF frame 0 has no pixels"), std::string::npos) << E.Message();
  }
}

TEST(GifReader, HugeScreenFromATinyFileHitsThePixelLimit) {
  // 65535 x 65535 claimed by a frame of size 0: the limit stops it before any allocation.
  const TBytes Bytes = TGifBuilder(65535, 65535).Image(0, 0, 0, 0, 0, PackCodes(2, {{4, 3}, {5, 3}})).Trailer().Bytes();
  TFrames Frames;
  try {
    LoadGifBytes(Bytes, Frames, false);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    EXPECT_NE(E.Message().find("GIF frame of 65535 x 65535 pixels"), std::string::npos) << E.Message();
    EXPECT_NE(E.Message().find("exceeds the pixel-count limit of 268,435,456 pixels"), std::string::npos)
        << E.Message();
  }
}

TEST(GifReader, CompositionOfSmallFramesSpreadFarApartHitsThePixelLimit) {
  // Each frame is tiny, but together they span a 32769 x 32769 composition.
  const TBytes Bytes =
      TGifBuilder(32767, 32767).Image(32768, 32768, 1, 1).Image(0, 0, 1, 1).Trailer().Bytes();
  TFrames Raw;
  ASSERT_TRUE(LoadGifBytes(Bytes, Raw, false)) << "raw frames alone are fine";
  TFrames Composed;
  try {
    LoadGifBytes(Bytes, Composed, true);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    EXPECT_NE(E.Message().find("GIF composition of 32769 x 32769 pixels"), std::string::npos) << E.Message();
  }
}

// Loads Bytes and returns the reader's error message (without the framework's text around
// it), or "" when the load succeeded.
std::string LoadError(const TBytes& Bytes, bool Animated) {
  TFrames Frames;
  try {
    if (!LoadGifBytes(Bytes, Frames, Animated)) return "load returned false";
  } catch (const EImagingError& E) {
    const std::string Join = ExceptionMessageJoin;
    const size_t At = E.Message().find(Join);
    return At == std::string::npos ? E.Message() : E.Message().substr(At + Join.size());
  }
  return "";
}

TEST(GifReader, TinyFileOfManyFullScreenFramesHitsTheTotalPixelLimit) {
  // A screen of exactly the limit (2^28 pixels) and 20 frames of size 0, so each takes the
  // whole screen. Each frame is a clear code, pixel 1 (the end code right after a clear) and
  // the end code, which decodes without error. Kept, the raw frames alone would be 5 GiB.
  TGifBuilder Builder(16384, 16384);
  for (int32_t I = 0; I < 20; ++I) Builder.Image(0, 0, 0, 0, 0, PackCodes(2, {{4, 3}, {5, 3}, {5, 3}}));
  const TBytes Bytes = Builder.Trailer().Bytes();
  ASSERT_LT(Bytes.size(), 400u);
  const std::string Expected = "GIF animation of 2 frames with 536,870,912 pixels in total exceeds the pixel-count "
                               "limit of 268,435,456 pixels (option MaxPixelCount).";
  EXPECT_EQ(LoadError(Bytes, false), Expected);
  EXPECT_EQ(LoadError(Bytes, true), Expected);
}

// Sets MaxPixelCount for the lifetime of the object.
class TPixelLimit {
public:
  explicit TPixelLimit(int32_t Limit) : FSaved(MaxPixelCount) { MaxPixelCount = Limit; }
  ~TPixelLimit() { MaxPixelCount = FSaved; }
  TPixelLimit(const TPixelLimit&) = delete;
  TPixelLimit& operator=(const TPixelLimit&) = delete;

private:
  int32_t FSaved;
};

struct TTotalPixelsCase {
  const char* Name;
  int32_t Screen; // square logical screen
  int32_t FrameSize; // square frames at (0, 0)
  int32_t Frames;
  // A full-screen frame whose data runs out before each frame: the reader drops it, and a
  // dropped frame no longer counts (it still has to fit when it is read).
  bool DamagedFrameBeforeEach;
  std::string RawError; // "" when the raw frames load
  std::string ComposedError; // "" when the composed frames load
  friend void PrintTo(const TTotalPixelsCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class GifTotalPixels : public testing::TestWithParam<TTotalPixelsCase> {};

// With the limit at 1,000 pixels: the raw frames a load keeps are counted at their own size,
// the composed frames at the composition size.
TEST_P(GifTotalPixels, FramesOfOneLoadShareTheLimit) {
  const TTotalPixelsCase& Case = GetParam();
  TGifBuilder Builder(Case.Screen, Case.Screen);
  for (int32_t I = 0; I < Case.Frames; ++I) {
    if (Case.DamagedFrameBeforeEach) Builder.Image(0, 0, Case.Screen, Case.Screen, 0, PackCodes(2, {{4, 3}, {1, 3}}));
    Builder.Image(0, 0, Case.FrameSize, Case.FrameSize);
  }
  const TBytes Bytes = Builder.Trailer().Bytes();
  const TPixelLimit Limit(1000);
  EXPECT_EQ(LoadError(Bytes, false), Case.RawError);
  EXPECT_EQ(LoadError(Bytes, true), Case.ComposedError);
}

const std::string LimitText = " exceeds the pixel-count limit of 1,000 pixels (option MaxPixelCount).";

INSTANTIATE_TEST_SUITE_P(
    Loads, GifTotalPixels,
    testing::Values(
        TTotalPixelsCase{"FullScreenFramesUpToTheLimit", 10, 10, 10, false, "", ""},
        TTotalPixelsCase{"OneFullScreenFrameTooMany", 10, 10, 11, false,
                         "GIF animation of 11 frames with 1,100 pixels in total" + LimitText,
                         "GIF animation of 11 frames with 1,100 pixels in total" + LimitText},
        TTotalPixelsCase{"DroppedFramesDoNotCount", 10, 10, 10, true, "", ""},
        TTotalPixelsCase{"SmallFramesComposedUpToTheLimit", 20, 5, 2, false, "", ""},
        TTotalPixelsCase{"SmallFramesComposedPastTheLimit", 20, 5, 3, false, "",
                         "GIF animation of 3 frames of 20 x 20 pixels" + LimitText}),
    [](const testing::TestParamInfo<TTotalPixelsCase>& Info) { return std::string(Info.param.Name); });

TEST(GifReader, LoadAnimatedIsBoundToItsOption) {
  TGIFFileFormat& Handler = GifHandler();
  EXPECT_EQ(ReadOption(GifLoadAnimatedOption), OptionTrue);
  Handler.SetLoadAnimated(false);
  EXPECT_EQ(ReadOption(GifLoadAnimatedOption), 0);
  Handler.SetLoadAnimated(true);
  EXPECT_EQ(Handler.Name(), "Graphics Interchange Format");
  EXPECT_EQ(Handler.Extensions(), std::vector<std::string>{".gif"});
}

} // namespace
