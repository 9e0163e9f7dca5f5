// Every GIF fixture decoded by giflib and by our reader: raw frames, palettes, delays,
// disposal methods, transparent indices and loop counts must agree, except where our rules
// differ from giflib's on purpose (named per fixture below).
#include <gtest/gtest.h>
#include <gif_lib.h>

#include <cstring>
#include <memory>

#include "GifTestSupport.h"
#include "ImagingOptions.h"

namespace {

// The classes of intended difference.
enum TDifference {
  None = 0,
  // A frame whose data breaks off is dropped and the load goes on; giflib fails the file.
  BrokenFrameDropped = 1,
  // "AnimationLoops" counts plays: giflib reports the stored repeat count, we add one.
  LoopCountPlusOne = 2,
};

struct TDifferentialCase {
  const char* Name;
  int32_t Differences;
};

struct TMemoryReader {
  const TBytes* Bytes;
  size_t Pos;
};

int ReadFromMemory(GifFileType* File, GifByteType* Buffer, int Count) {
  auto* Reader = static_cast<TMemoryReader*>(File->UserData);
  const size_t N = std::min(size_t(Count), Reader->Bytes->size() - Reader->Pos);
  std::memcpy(Buffer, Reader->Bytes->data() + Reader->Pos, N);
  Reader->Pos += N;
  return int(N);
}

struct TGiflibCloser {
  void operator()(GifFileType* File) const {
    int Error = 0;
    DGifCloseFile(File, &Error);
  }
};

// giflib's loop count: the first NETSCAPE2.0 / ANIMEXTS1.0 extension of any frame, or -1.
int32_t GiflibLoopCount(const GifFileType& File) {
  for (int I = 0; I < File.ImageCount; ++I) {
    const SavedImage& Image = File.SavedImages[I];
    for (int E = 0; E + 1 < Image.ExtensionBlockCount; ++E) {
      const ExtensionBlock& Block = Image.ExtensionBlocks[E];
      if (Block.Function == APPLICATION_EXT_FUNC_CODE && Block.ByteCount == 11 &&
          (std::memcmp(Block.Bytes, "NETSCAPE2.0", 11) == 0 || std::memcmp(Block.Bytes, "ANIMEXTS1.0", 11) == 0)) {
        const ExtensionBlock& Data = Image.ExtensionBlocks[E + 1];
        if (Data.ByteCount >= 3 && Data.Bytes[0] == 1) return Data.Bytes[1] | (Data.Bytes[2] << 8);
      }
    }
  }
  return -1;
}

class GifDifferential : public testing::TestWithParam<TDifferentialCase> {};

TEST_P(GifDifferential, RawFramesMatchGiflib) {
  const TDifferentialCase& Case = GetParam();
  const TBytes Bytes = ReadBinaryFile(GifFixturePath(std::string(Case.Name) + ".gif"));

  TMemoryReader Source{&Bytes, 0};
  int Error = 0;
  std::unique_ptr<GifFileType, TGiflibCloser> Gif(DGifOpen(&Source, ReadFromMemory, &Error));
  ASSERT_TRUE(Gif) << GifErrorString(Error);
  const bool GiflibOk = DGifSlurp(Gif.get()) == GIF_OK;
  EXPECT_EQ(GiflibOk, !(Case.Differences & BrokenFrameDropped)) << GifErrorString(Gif->Error);
  // A failed slurp leaves its last frame unfinished.
  const int GiflibFrames = GiflibOk ? Gif->ImageCount : Gif->ImageCount - 1;

  TReaderResult Ours;
  ReadGifBytes(Bytes, Ours);
  ASSERT_EQ(int(Ours.Frames.size()), GiflibFrames);

  for (int F = 0; F < GiflibFrames; ++F) {
    SCOPED_TRACE("frame " + std::to_string(F));
    const SavedImage& Theirs = Gif->SavedImages[F];
    const TImageData& Frame = Ours.Frames[size_t(F)];
    const TFrameInfo& Info = Ours.Infos[size_t(F)];
    // No fixture needs the size corrections (those are covered by the reader tests).
    ASSERT_EQ(Frame.Width, Theirs.ImageDesc.Width);
    ASSERT_EQ(Frame.Height, Theirs.ImageDesc.Height);
    EXPECT_EQ(Info.Left, Theirs.ImageDesc.Left);
    EXPECT_EQ(Info.Top, Theirs.ImageDesc.Top);
    EXPECT_EQ(std::memcmp(Frame.Bits, Theirs.RasterBits, size_t(Frame.Width) * size_t(Frame.Height)), 0)
        << "pixel indices differ";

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
