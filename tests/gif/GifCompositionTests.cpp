// Composition of animation frames: the disposal rules on hand-made frames, and ImageMagick's
// -coalesce on the fixtures where its rules and ours agree.
#include <gtest/gtest.h>

#include <map>

#include "GifTestSupport.h"
#include "ImagingOperations.h"
#include "GifComposition.h"

namespace {

// Pixels are written as characters. In every frame palette R, G, B, W sit at indices 1 to 4,
// W (index 4) is the screen's background index, 'x' is index 5 = (10, 20, 30) and '.' is index
// 9, beyond the colour table (all channels 0), as the reader leaves such entries.
const std::map<char, uint8_t> IndexOf = {{'R', 1}, {'G', 2}, {'B', 3}, {'W', 4}, {'x', 5}, {'.', 9}};
const std::map<char, uint32_t> ColorOf = {{'R', 0xFFFF0000}, {'G', 0xFF00FF00}, {'B', 0xFF0000FF},
                                          {'W', 0xFFFFFFFF}, {'Y', 0xFFFFFF00}, {'x', 0x000A141E}};
constexpr int32_t TransparentX = 5;

struct TFrameSpec {
  std::vector<std::string> Rows;
  int32_t Left = 0;
  int32_t Top = 0;
  TDisposalMethod Disposal = dmNoRemoval;
  bool TransparentXIndex = false; // index 5 is the frame's transparent index
  bool YellowBackground = false;  // this frame's palette has yellow at the background index
};

class TComposition {
public:
  TComposition(int32_t Width, int32_t Height, const std::vector<TFrameSpec>& Specs) {
    for (const TFrameSpec& Spec : Specs) {
      TImageData Frame;
      const int32_t W = int32_t(Spec.Rows[0].size());
      const int32_t H = int32_t(Spec.Rows.size());
      CreateImageData(W, H, TImageFormat::Index8, Frame);
      for (const char C : std::string("RGBWx")) {
        TColor32Rec Entry;
        Entry.Color = ColorOf.at(C) | 0xFF000000u;
        Frame.Palette[IndexOf.at(C)] = Entry;
      }
      if (Spec.YellowBackground) Frame.Palette[4].Color = ColorOf.at('Y');
      if (Spec.TransparentXIndex) Frame.Palette[TransparentX].A = 0;
      auto* Bits = static_cast<uint8_t*>(Frame.Bits);
      for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) Bits[Y * W + X] = IndexOf.at(Spec.Rows[size_t(Y)][size_t(X)]);
      FFrames.Images.push_back(Frame);
      TFrameInfo Info;
      Info.Left = Spec.Left;
      Info.Top = Spec.Top;
      Info.Width = W;
      Info.Height = H;
      Info.Disposal = Spec.Disposal;
      Info.HasTransparency = Spec.TransparentXIndex;
      Info.TransIndex = Spec.TransparentXIndex ? TransparentX : 0;
      Info.BackIndex = 4;
      FInfos.push_back(Info);
    }
    BuildAnimationFrames(FFrames.Images, FInfos, Width, Height);
  }

  // Frame I as rows of characters (unknown colours as '?').
  std::vector<std::string> Frame(size_t I) {
    const TImageData& Image = FFrames[I];
    EXPECT_EQ(Image.Format, TImageFormat::A8R8G8B8);
    std::vector<std::string> Rows;
    const auto* Pixels = static_cast<const uint32_t*>(Image.Bits);
    for (int32_t Y = 0; Y < Image.Height; ++Y) {
      std::string Row;
      for (int32_t X = 0; X < Image.Width; ++X) {
        char Found = '?';
        for (const auto& [C, Color] : ColorOf)
          if (Color == Pixels[Y * Image.Width + X]) Found = C;
        Row += Found;
      }
      Rows.push_back(Row);
    }
    return Rows;
  }

private:
  TFrames FFrames;
  TFrameInfoList FInfos;
};

using TRows = std::vector<std::string>;

TEST(GifComposition, SingleFrameIsPlacedOnTheBackgroundColour) {
  TComposition C(4, 3, {{{"RG"}, 1, 1}});
  EXPECT_EQ(C.Frame(0), (TRows{"WWWW", "WRGW", "WWWW"}));
}

TEST(GifComposition, FirstFrameWithTransparencyStartsTransparent) {
  TComposition C(3, 2, {{{"Rx"}, 1, 1, dmNoRemoval, true}});
  EXPECT_EQ(C.Frame(0), (TRows{"xxx", "xRx"}));
}

TEST(GifComposition, FramesWithoutDisposalAccumulate) {
  TComposition C(3, 1, {{{"RRR"}}, {{"G"}, 2, 0}, {{"B"}, 0, 0}});
  EXPECT_EQ(C.Frame(1), (TRows{"RRG"}));
  EXPECT_EQ(C.Frame(2), (TRows{"BRG"}));
}

TEST(GifComposition, RestoreBackgroundUsesTheNextFramesBackgroundOrItsOwnTransparentColour) {
  TComposition Opaque(3, 1, {{{"RRR"}}, {{"GG"}, 0, 0, dmRestoreBackground}, {{"B"}, 2, 0, dmNoRemoval, false, true}});
  EXPECT_EQ(Opaque.Frame(2), (TRows{"YYB"})) << "entry BackIndex of frame 2's palette";
  TComposition Transparent(3, 1, {{{"RRR"}}, {{"GG"}, 0, 0, dmRestoreBackground, true}, {{"B"}, 2, 0}});
  EXPECT_EQ(Transparent.Frame(2), (TRows{"xxB"})) << "frame 1's transparent colour";
}

TEST(GifComposition, RestorePreviousBringsBackTheFrameBefore) {
  TComposition C(3, 1, {{{"RRR"}}, {{"G"}, 1, 0, dmRestorePrevious}, {{"B"}, 2, 0}});
  EXPECT_EQ(C.Frame(1), (TRows{"RGR"}));
  EXPECT_EQ(C.Frame(2), (TRows{"RRB"}));
}

TEST(GifComposition, ReplayStartsAtTheLastFullSizeBackgroundRestoringFrame) {
  TComposition C(3, 1,
                 {{{"RRR"}}, {{"GGG"}}, {{"B"}}, {{"RGB"}, 0, 0, dmRestoreBackground}, {{"R"}, 0, 0, dmRestorePrevious},
                  {{"G"}, 2, 0}});
  EXPECT_EQ(C.Frame(3), (TRows{"RGB"}));
  EXPECT_EQ(C.Frame(4), (TRows{"RWW"}));
  EXPECT_EQ(C.Frame(5), (TRows{"WWG"}));
}

TEST(GifComposition, ReservedDisposalLeavesTheFrameButIsSkippedInAReplay) {
  TComposition C(3, 1,
                 {{{"RRR"}}, {{"G"}, 0, 0, TDisposalMethod(5)}, {{"B"}, 2, 0, dmRestorePrevious}, {{"G"}, 1, 0}});
  EXPECT_EQ(C.Frame(2), (TRows{"GRB"})) << "from the previous frame: frame 1 stays";
  EXPECT_EQ(C.Frame(3), (TRows{"RGR"})) << "replayed: frame 1 is not drawn";
}

TEST(GifComposition, EntriesBeyondTheColourTableAreNotPasted) {
  TComposition C(3, 1, {{{"RRR"}}, {{"G.G"}}});
  EXPECT_EQ(C.Frame(1), (TRows{"GRG"}));
}

// ImageMagick starts a coalesced animation from a transparent canvas and restores background
// areas to transparent, while GIF composition here uses the frame's background colour. Only
// files where the two meet are compared: every frame either full-size or transparent where it
// matters, and no background-restoring frame without a transparent index.
class GifCoalesce : public testing::TestWithParam<std::string> {};

TEST_P(GifCoalesce, MatchesImageMagick) {
  const std::string Name = GetParam();
  const TBytes Expected = ReadBinaryFile(GifFixturePath(Name + ".coalesced.rgba"));
  TFrames Frames;
  ASSERT_TRUE(LoadGifBytes(ReadBinaryFile(GifFixturePath(Name + ".gif")), Frames, true));
  size_t Offset = 0;
  for (size_t F = 0; F < Frames.size(); ++F) {
    const TImageData& Image = Frames[F];
    ASSERT_EQ(Image.Format, TImageFormat::A8R8G8B8);
    const auto* Pixels = static_cast<const TColor32Rec*>(Image.Bits);
    const size_t Count = size_t(Image.Width) * size_t(Image.Height);
    ASSERT_LE(Offset + Count * 4, Expected.size()) << "frame " << F;
    size_t Mismatches = 0;
    for (size_t P = 0; P < Count; ++P, Offset += 4) {
      const TColor32Rec& Ours = Pixels[P];
      const uint8_t* Theirs = &Expected[Offset];
      // Fully transparent pixels have no colour worth comparing.
      const bool Same = Ours.A == Theirs[3] &&
                        (Ours.A == 0 || (Ours.R == Theirs[0] && Ours.G == Theirs[1] && Ours.B == Theirs[2]));
      if (!Same && Mismatches++ < 3)
        ADD_FAILURE() << Name << " frame " << F << " pixel " << P % size_t(Image.Width) << ","
                      << P / size_t(Image.Width);
    }
    EXPECT_EQ(Mismatches, 0u) << Name << " frame " << F;
  }
  EXPECT_EQ(Offset, Expected.size()) << "ImageMagick has as many frames";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GifCoalesce,
                         testing::Values("global-palette", "local-palettes", "interlaced", "transparency",
                                         "disposal-0", "disposal-1", "disposal-3", "loop-5", "odd-width",
                                         "code-size-8", "full-table-no-clear"),
                         [](const testing::TestParamInfo<std::string>& Info) {
                           std::string Name = Info.param;
                           for (char& C : Name)
                             if (C == '-') C = '_';
                           return Name;
                         });

} // namespace
