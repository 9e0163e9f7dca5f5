// Every GIF fixture decoded by giflib and by our reader: raw frames, palettes, delays,
// disposal methods, transparent indices and loop counts must agree, except where our rules
// differ from giflib's on purpose (named per fixture below).
#include <gtest/gtest.h>

#include <cstring>

#include "GifTestSupport.h"
#include "GiflibTestSupport.h"
#include "ImagingOptions.h"

namespace {

// The classes of intended difference.
enum TDifference {
  None = 0,
  // A frame whose data breaks off is dropped and the load goes on; giflib fails the file.
  BrokenFrameDropped = 1,
  // "AnimationLoops" counts plays: giflib reports the stored repeat count, we add one.
  LoopCountPlusOne = 2,
  // A frame wider or taller than the logical screen takes the screen's width or height, where
  // giflib keeps the stored size. Our frame then holds the first pixels of the same code
  // stream, row by row at the corrected width (decoding stops once the frame is full).
  FrameSizeCorrectedToScreen = 4,
};

struct TDifferentialCase {
  const char* Name;
  int32_t Differences;
};

class GifDifferential : public testing::TestWithParam<TDifferentialCase> {};

TEST_P(GifDifferential, RawFramesMatchGiflib) {
  const TDifferentialCase& Case = GetParam();
  const TBytes Bytes = ReadBinaryFile(GifFixturePath(std::string(Case.Name) + ".gif"));

  TGiflibSource Source;
  int Error = 0;
  TGiflibFile Gif = OpenWithGiflib(Bytes, Source, Error);
  ASSERT_TRUE(Gif) << GifErrorString(Error);
  const bool GiflibOk = DGifSlurp(Gif.get()) == GIF_OK;
  EXPECT_EQ(GiflibOk, !(Case.Differences & BrokenFrameDropped)) << GifErrorString(Gif->Error);
  // A failed slurp leaves its last frame unfinished.
  const int GiflibFrames = GiflibOk ? Gif->ImageCount : Gif->ImageCount - 1;

  TReaderResult Ours;
  ReadGifBytes(Bytes, Ours);
  ASSERT_EQ(int(Ours.Frames.size()), GiflibFrames);

  int CorrectedFrames = 0;
  for (int F = 0; F < GiflibFrames; ++F) {
    SCOPED_TRACE("frame " + std::to_string(F));
    const SavedImage& Theirs = Gif->SavedImages[F];
    const TImageData& Frame = Ours.Frames[size_t(F)];
    const TFrameInfo& Info = Ours.Infos[size_t(F)];
    const int StoredWidth = Theirs.ImageDesc.Width, StoredHeight = Theirs.ImageDesc.Height;
    const int ExpectedWidth = StoredWidth == 0 || StoredWidth > Gif->SWidth ? Gif->SWidth : StoredWidth;
    const int ExpectedHeight = StoredHeight == 0 || StoredHeight > Gif->SHeight ? Gif->SHeight : StoredHeight;
    if (ExpectedWidth != StoredWidth || ExpectedHeight != StoredHeight) {
      ASSERT_TRUE(Case.Differences & FrameSizeCorrectedToScreen)
          << "stored size " << StoredWidth << " x " << StoredHeight << " lies beyond the screen";
      ASSERT_FALSE(Theirs.ImageDesc.Interlace) << "the stream order is the row order only without interlacing";
      ++CorrectedFrames;
    }
    ASSERT_EQ(Frame.Width, ExpectedWidth);
    ASSERT_EQ(Frame.Height, ExpectedHeight);
    EXPECT_EQ(Info.Width, ExpectedWidth);
    EXPECT_EQ(Info.Height, ExpectedHeight);
    EXPECT_EQ(Info.Left, Theirs.ImageDesc.Left);
    EXPECT_EQ(Info.Top, Theirs.ImageDesc.Top);
    // Without a correction both hold the whole frame; with one, ours is a prefix of giflib's.
    const size_t Pixels = size_t(ExpectedWidth) * size_t(ExpectedHeight);
    ASSERT_LE(Pixels, size_t(StoredWidth) * size_t(StoredHeight));
    EXPECT_EQ(std::memcmp(Frame.Bits, Theirs.RasterBits, Pixels), 0) << "pixel indices differ";

    const ColorMapObject* Map = Theirs.ImageDesc.ColorMap ? Theirs.ImageDesc.ColorMap : Gif->SColorMap;
    ASSERT_NE(Map, nullptr);
    EXPECT_EQ(Info.HasLocalPal, Theirs.ImageDesc.ColorMap != nullptr);

    GraphicsControlBlock Control{};
    const bool HasControl = DGifSavedExtensionToGCB(Gif.get(), F, &Control) == GIF_OK;
    const TMetadataValue Delay = GifMetadata().GetMetaByIdMulti("FrameDelay", F);
    if (HasControl) {
      EXPECT_EQ(Delay, TMetadataValue(int32_t(Control.DelayTime * 10)));
      EXPECT_EQ(int32_t(Info.Disposal), Control.DisposalMode);
      EXPECT_EQ(Info.HasTransparency, Control.TransparentColor != NO_TRANSPARENT_COLOR);
      if (Info.HasTransparency) {
        EXPECT_EQ(Info.TransIndex, Control.TransparentColor);
      }
    } else {
      EXPECT_TRUE(IsNullValue(Delay));
      EXPECT_EQ(Info.Disposal, dmNoRemoval);
      EXPECT_FALSE(Info.HasTransparency);
    }

    for (int I = 0; I < 256; ++I) {
      const TColor32Rec& Entry = Frame.Palette[I];
      if (I < Map->ColorCount) {
        const bool Transparent = Info.HasTransparency && I == Info.TransIndex;
        EXPECT_EQ(Entry.R, Map->Colors[I].Red) << "entry " << I;
        EXPECT_EQ(Entry.G, Map->Colors[I].Green) << "entry " << I;
        EXPECT_EQ(Entry.B, Map->Colors[I].Blue) << "entry " << I;
        EXPECT_EQ(Entry.A, Transparent ? 0 : 255) << "entry " << I;
      } else if (!(Info.HasTransparency && I == Info.TransIndex)) {
        EXPECT_EQ(Entry.Color, 0u) << "entry " << I << " lies beyond the colour table";
      }
    }
  }

  EXPECT_EQ(CorrectedFrames > 0, bool(Case.Differences & FrameSizeCorrectedToScreen))
      << "the fixture's frames " << (CorrectedFrames > 0 ? "need" : "do not need") << " a size correction";

  const int32_t TheirLoops = GiflibLoopCount(*Gif);
  const TMetadataValue OurLoops = GifMetadata().GetMetaById("AnimationLoops");
  if (TheirLoops < 0) {
    EXPECT_TRUE(IsNullValue(OurLoops));
  } else if (Case.Differences & LoopCountPlusOne) {
    EXPECT_EQ(OurLoops, TMetadataValue(int32_t(int16_t(TheirLoops > 0 ? TheirLoops + 1 : 0))));
  } else {
    ADD_FAILURE() << "loop count " << TheirLoops << " not expected in this fixture";
  }
}

TEST_P(GifDifferential, HandlerWithoutCompositionGivesTheReadersFrames) {
  const TBytes Bytes = ReadBinaryFile(GifFixturePath(std::string(GetParam().Name) + ".gif"));
  TReaderResult Read;
  ReadGifBytes(Bytes, Read);
  TFrames Loaded;
  ASSERT_TRUE(LoadGifBytes(Bytes, Loaded, false));
  ASSERT_EQ(Loaded.size(), Read.Frames.size());
  for (size_t F = 0; F < Loaded.size(); ++F) {
    EXPECT_EQ(Loaded[F].Format, TImageFormat::Index8);
    ASSERT_EQ(Loaded[F].Size, Read.Frames[F].Size);
    EXPECT_EQ(std::memcmp(Loaded[F].Bits, Read.Frames[F].Bits, size_t(Loaded[F].Size)), 0);
    EXPECT_EQ(std::memcmp(Loaded[F].Palette, Read.Frames[F].Palette, 256 * sizeof(TColor32Rec)), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GifDifferential,
    testing::Values(TDifferentialCase{"global-palette", LoopCountPlusOne},
                    TDifferentialCase{"local-palettes", LoopCountPlusOne},
                    TDifferentialCase{"interlaced", LoopCountPlusOne}, TDifferentialCase{"interlaced-5-rows", None},
                    TDifferentialCase{"transparency", LoopCountPlusOne},
                    TDifferentialCase{"disposal-0", LoopCountPlusOne}, TDifferentialCase{"disposal-1", LoopCountPlusOne},
                    TDifferentialCase{"disposal-2", LoopCountPlusOne}, TDifferentialCase{"disposal-3", LoopCountPlusOne},
                    TDifferentialCase{"partial-frames", LoopCountPlusOne},
                    TDifferentialCase{"oversized-frames", LoopCountPlusOne | FrameSizeCorrectedToScreen},
                    TDifferentialCase{"past-screen", LoopCountPlusOne}, TDifferentialCase{"loop-0", LoopCountPlusOne},
                    TDifferentialCase{"loop-1", LoopCountPlusOne}, TDifferentialCase{"loop-5", LoopCountPlusOne},
                    TDifferentialCase{"odd-width", None}, TDifferentialCase{"one-pixel", None},
                    TDifferentialCase{"code-size-2", None}, TDifferentialCase{"code-size-8", None},
                    TDifferentialCase{"full-table-no-clear", None},
                    TDifferentialCase{"truncated", LoopCountPlusOne | BrokenFrameDropped},
                    TDifferentialCase{"trailing-garbage", LoopCountPlusOne}),
    [](const testing::TestParamInfo<TDifferentialCase>& Info) {
      std::string Name = Info.param.Name;
      for (char& C : Name)
        if (C == '-') C = '_';
      return Name;
    });

} // namespace
