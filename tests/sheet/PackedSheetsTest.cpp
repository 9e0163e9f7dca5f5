// Packed sheets painted from a second read of the frames (one sheet in memory) are the same files,
// byte for byte, with the same placements, as packed sheets written from the frames kept in
// memory: over GIFs and animated PNGs, palettes and RGBA, spacing, margins, extrusion, scaling,
// powers of two, a frame selection and size limits that need several sheets, with and without
// merged duplicates, and an atlas whose parts share frames.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "AtlasFrameSource.h"
#include "FrameSource.h"
#include "RepeatedFrames.h"
#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "ImagingOperations.h"
#include "SheetRenderer.h"
#include "SheetTestSupport.h"

namespace {

struct TRendered {
  std::vector<std::string> Sheets;
  std::vector<TPlacedFrame> Placements;
  std::string Error;
};

TRendered Render(const TFrameSourceOpener& Open, const TSheetOptions& Options, bool SecondSource) {
  TRendered Rendered;
  try {
    std::map<int32_t, TMemoryStream> Streams;
    const std::unique_ptr<TFrameSource> Source = Open();
    const TFrameSourceOpener& Reopen = Open;
    const TSheetResult Result = RenderSpriteSheets(
        *Source, Options, [&](int32_t Sheet, int32_t) -> TStream& { return Streams[Sheet]; },
        SecondSource ? Reopen : TFrameSourceOpener());
    for (auto& [Sheet, Stream] : Streams)
      Rendered.Sheets.emplace_back(reinterpret_cast<const char*>(Stream.Memory()), size_t(Stream.Size()));
    Rendered.Placements = Result.Placements;
  } catch (const EBaseException& E) {
    Rendered.Error = E.Message();
  }
  return Rendered;
}

// An animated PNG of 6 frames of 90 x 70 whose visible part moves and changes size; Colours
// colours, or noise when 0. The frames repeat every Period frames.
std::string WriteApng(const std::string& FileName, uint32_t Colours, size_t Period = 6) {
  TDynImageDataArray Frames(6);
  for (size_t Frame = 0; Frame < Frames.size(); ++Frame) {
    const size_t F = Frame % Period;
    uint32_t Seed = 11 + uint32_t(F);
    CreateImageData(90, 70, TImageFormat::A8R8G8B8, Frames[Frame]);
    auto* P = static_cast<uint8_t*>(Frames[Frame].Bits);
    for (int32_t Y = 0; Y < 70; ++Y)
      for (int32_t X = 0; X < 90; ++X, P += 4) {
        Seed = Seed * 1664525u + 1013904223u;
        const bool Inside = X >= int32_t(F) * 5 && X < 40 + int32_t(F) * 8 && Y >= 3 + int32_t(F) && Y < 30 + int32_t(F) * 6;
        if (!Inside) continue;
        const uint32_t Colour = Colours ? (uint32_t(X / 7 + Y / 5) + uint32_t(F)) % Colours : Seed;
        P[0] = uint8_t(Colour * 13);
        P[1] = uint8_t(Colour * 7 + 40);
        P[2] = uint8_t(Colour);
        P[3] = 255;
      }
  }
  EXPECT_TRUE(SaveImageDataArrayToFile(FileName, Frames));
  ReleaseImageDataArray(Frames);
  return FileName;
}

struct TPackCase {
  const char* Name;
  std::function<void(TSheetOptions&)> Set;
};

const TPackCase PackCases[] = {
    {"plain", [](TSheetOptions&) {}},
    {"spaced, extruded, scaled",
     [](TSheetOptions& O) {
       O.Spacing = 2;
       O.Margin = 3;
       O.Extrude = 1;
       O.Scale = 2;
     }},
    {"powers of two", [](TSheetOptions& O) { O.PowerOfTwo = true; }},
    {"some frames", [](TSheetOptions& O) { O.Frames = {{1, 3}}; }},
    {"rgba", [](TSheetOptions& O) { O.ColorMode = TSheetColorMode::Rgba; }},
    {"several sheets",
     [](TSheetOptions& O) {
       O.MaxSize = 100;
       O.Spacing = 1;
     }},
};

} // namespace

TEST(PackedSheets, TwoPassesWriteTheSameSheetsAsKeptFrames) {
  TScratchFolder Scratch;
  const std::vector<std::string> Inputs = {SheetFixture("walk.gif"), SheetFixture("stack.gif"),
                                           SheetFixture("previous.gif"), SheetFixture("local-colours.gif"),
                                           SheetFixture("repeat.gif"), WriteApng(Scratch.File("few.png"), 30),
                                           WriteApng(Scratch.File("noise.png"), 0),
                                           WriteApng(Scratch.File("noise-repeats.png"), 0, 3),
                                           WriteApng(Scratch.File("few-repeats.png"), 30, 2), "atlas"};
  int32_t SeveralSheets = 0; // cases that needed more than one sheet
  int32_t Merged = 0;        // cases where a cell holds several frames
  for (const std::string& Input : Inputs)
    for (const TPackCase& Case : PackCases)
      for (bool Merge : {false, true}) {
        SCOPED_TRACE(Input + ": " + Case.Name + (Merge ? ", duplicates merged" : ""));
        TSheetOptions Options;
        Options.Type = TSheetType::Packed;
        Options.MergeDuplicates = Merge;
        Case.Set(Options);
        const TFrameSourceOpener Open = [&]() -> std::unique_ptr<TFrameSource> {
          if (Input != "atlas") return OpenFrameSource(Input);
          // An atlas of animations that share frames: duplicates across its parts.
          return std::make_unique<TAtlasFrameSource>(
              std::vector<TAtlasInput>{{"walk", SheetFixture("walk.gif")}, {"repeat", SheetFixture("repeat.gif")},
                                       {"again", SheetFixture("walk.gif")}, {"few", Scratch.File("few-repeats.png")}},
              TGifRules::Browser);
        };
        const TRendered Kept = Render(Open, Options, false);
        const TRendered TwoPass = Render(Open, Options, true);
        EXPECT_EQ(TwoPass.Error, Kept.Error);
        EXPECT_EQ(Kept.Error, "");
        SeveralSheets += Kept.Sheets.size() > 1;
        Merged += !Kept.Placements.empty() && Kept.Placements.back().Cell + 1 < int32_t(Kept.Placements.size());
        ASSERT_EQ(TwoPass.Sheets.size(), Kept.Sheets.size());
        for (size_t I = 0; I < Kept.Sheets.size(); ++I) EXPECT_TRUE(TwoPass.Sheets[I] == Kept.Sheets[I]) << "sheet " << I;
        ASSERT_EQ(TwoPass.Placements.size(), Kept.Placements.size());
        for (size_t I = 0; I < Kept.Placements.size(); ++I) {
          const TPlacedFrame &A = TwoPass.Placements[I], &B = Kept.Placements[I];
          EXPECT_TRUE(A.Frame == B.Frame && A.Sheet == B.Sheet && A.Cell == B.Cell && A.X == B.X && A.Y == B.Y &&
                      A.Width == B.Width && A.Height == B.Height && A.Trimmed == B.Trimmed && A.SourceX == B.SourceX &&
                      A.SourceY == B.SourceY)
              << "placement " << I;
        }
      }
  EXPECT_GE(SeveralSheets, 3);
  EXPECT_GE(Merged, 10);
}

// Frames whose prints are all equal are merged only where their pixels are: each joins the first
// frame with its pixels, and no pair is asked about twice.
TEST(PackedSheets, EqualPrintsAreMergedOnlyWhereThePixelsAreTheSame) {
  const std::vector<int> Pixels = {7, 4, 7, 9, 4, 7, 9, 1};
  const std::vector<TFramePrint> Prints(Pixels.size(), TFramePrint{{0, 0, 2, 2}, 42, 43});
  std::set<std::pair<int32_t, int32_t>> Asked;
  const std::vector<int32_t> FirstOf =
      FindRepeatedFrames(Prints, [&](const std::vector<int32_t>&, const std::vector<TFramePair>& Pairs) {
        std::vector<bool> Same;
        for (const TFramePair& Pair : Pairs) {
          EXPECT_LT(Pair.Earlier, Pair.Later);
          EXPECT_TRUE(Asked.insert({Pair.Earlier, Pair.Later}).second) << Pair.Earlier << ", " << Pair.Later;
          Same.push_back(Pixels[size_t(Pair.Earlier)] == Pixels[size_t(Pair.Later)]);
        }
        return Same;
      });
  EXPECT_EQ(FirstOf, (std::vector<int32_t>{0, 1, 0, 3, 1, 0, 3, 7}));
}

// A grid whose duplicates are merged is written while the frames are read, from prints of the
// frames and a confirming read, into the same files, with the same placements, as a grid of kept
// frames.
TEST(PackedSheets, MergedGridsWrittenWhileReadingAreThoseOfKeptFrames) {
  TScratchFolder Scratch;
  const std::vector<std::string> Inputs = {SheetFixture("walk.gif"), SheetFixture("repeat.gif"),
                                           SheetFixture("local-colours.gif"), SheetFixture("previous.gif"),
                                           WriteApng(Scratch.File("noise-repeats.png"), 0, 3),
                                           WriteApng(Scratch.File("few-repeats.png"), 30, 2)};
  const TPackCase GridCases[] = {
      {"three columns", [](TSheetOptions&) {}},
      {"trimmed, spaced, extruded, scaled",
       [](TSheetOptions& O) {
         O.Trim = true;
         O.Spacing = 2;
         O.Margin = 3;
         O.Extrude = 1;
         O.Scale = 2;
       }},
      {"square, powers of two", [](TSheetOptions& O) {
         O.Columns = 0;
         O.PowerOfTwo = true;
       }},
      {"some frames, rgba", [](TSheetOptions& O) {
         O.Frames = {{1, 4}};
         O.ColorMode = TSheetColorMode::Rgba;
       }},
      {"several sheets", [](TSheetOptions& O) {
         O.MaxSize = 100;
         O.Columns = 1;
       }},
  };
  int32_t Merged = 0, SeveralSheets = 0, Compared = 0;
  for (const std::string& Input : Inputs)
    for (const TPackCase& Case : GridCases) {
      SCOPED_TRACE(Input + ": " + Case.Name);
      TSheetOptions Options;
      Options.MergeDuplicates = true;
      Case.Set(Options);
      const TFrameSourceOpener Open = [&] { return OpenFrameSource(Input); };
      const TRendered Kept = Render(Open, Options, false);
      const TRendered Streamed = Render(Open, Options, true);
      EXPECT_EQ(Streamed.Error, Kept.Error);
      if (!Kept.Error.empty()) continue; // a cell larger than the size limit, refused alike
      ++Compared;
      SeveralSheets += Kept.Sheets.size() > 1;
      Merged += !Kept.Placements.empty() && Kept.Placements.back().Cell + 1 < int32_t(Kept.Placements.size());
      ASSERT_EQ(Streamed.Sheets.size(), Kept.Sheets.size());
      for (size_t I = 0; I < Kept.Sheets.size(); ++I) EXPECT_TRUE(Streamed.Sheets[I] == Kept.Sheets[I]) << "sheet " << I;
      ASSERT_EQ(Streamed.Placements.size(), Kept.Placements.size());
      for (size_t I = 0; I < Kept.Placements.size(); ++I) {
        const TPlacedFrame &A = Streamed.Placements[I], &B = Kept.Placements[I];
        EXPECT_TRUE(A.Frame == B.Frame && A.Sheet == B.Sheet && A.Cell == B.Cell && A.X == B.X && A.Y == B.Y &&
                    A.Width == B.Width && A.Height == B.Height && A.Trimmed == B.Trimmed && A.SourceX == B.SourceX &&
                    A.SourceY == B.SourceY)
            << "placement " << I;
      }
    }
  EXPECT_GE(Compared, 27);
  EXPECT_GE(Merged, 8);
  EXPECT_GE(SeveralSheets, 3);
}
