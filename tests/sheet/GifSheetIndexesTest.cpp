// A GIF composed straight into the sheet palette's indexes makes the same sheet, byte for byte,
// as the same frames composed as colours and looked up in the palette again (the path every
// other source takes); and the colours learnt from the indexes the pixels use hold every colour
// the composed frames show. Over every GIF fixture and GIFs built for the composition's corners:
// tables far larger than the colours used, a table per frame, transparency with each disposal,
// indexes past the table, no table at all, data cut short, interlacing, frames past the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "FileContent.h"
#include "FrameSource.h"
#include "GifTestSupport.h"
#include "ImagingErrors.h"
#include "ImagingOperations.h"
#include "SheetIndexRewrite.h"
#include "SheetRenderer.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The GIF source composing colours only, as if it could not compose indexes.
class TColourOnlySource : public TFrameSource {
public:
  explicit TColourOnlySource(const std::string& File) : FInner(OpenFrameSource(File, TGifRules::Browser)) {
    FInfo = FInner->Info();
  }
  bool NextFrame(const TImageData*& Frame) override {
    const bool Got = FInner->NextFrame(Frame);
    FInfo = FInner->Info();
    FFramesRead = FInner->FramesRead();
    return Got;
  }
  bool PossibleColors(std::vector<uint32_t>& Colors) const override { return FInner->PossibleColors(Colors); }

private:
  std::unique_ptr<TFrameSource> FInner;
};

// The sheet's bytes, or the error's message after "error: ".
std::string RenderToBytes(TFrameSource& Source, const TSheetOptions& Options) {
  try {
    TMemoryStream Out;
    RenderSpriteSheet(Source, Options, Out);
    return std::string(reinterpret_cast<const char*>(Out.Memory()), size_t(Out.Size()));
  } catch (const EBaseException& E) {
    return "error: " + E.Message();
  }
}

struct TOptionCase {
  const char* Name;
  std::function<void(TSheetOptions&)> Set;
};

const TOptionCase OptionCases[] = {
    {"plain", [](TSheetOptions&) {}},
    {"spaced, scaled and extruded",
     [](TSheetOptions& O) {
       O.Spacing = 1;
       O.Margin = 2;
       O.Scale = 2;
       O.Extrude = 1;
       O.Columns = 2;
     }},
    {"some frames", [](TSheetOptions& O) { O.Frames = {{1, 2}}; }},
    {"indexed", [](TSheetOptions& O) { O.ColorMode = TSheetColorMode::Indexed; }},
};

void ExpectSameSheets(const std::string& File) {
  SCOPED_TRACE(File);
  for (const TOptionCase& Case : OptionCases) {
    SCOPED_TRACE(Case.Name);
    TSheetOptions Options;
    Case.Set(Options);
    std::string Indexed, Coloured;
    try {
      Indexed = RenderToBytes(*OpenFrameSource(File, TGifRules::Browser), Options);
    } catch (const EBaseException& E) {
      Indexed = "error: " + E.Message();
    }
    try {
      TColourOnlySource Source(File);
      Coloured = RenderToBytes(Source, Options);
    } catch (const EBaseException& E) {
      Coloured = "error: " + E.Message();
    }
    EXPECT_TRUE(Indexed == Coloured) << (Indexed.rfind("error:", 0) == 0 ? Indexed : "")
                                     << (Coloured.rfind("error:", 0) == 0 ? Coloured : "");
  }
}

// Every colour of every composed frame (browser rules) is among the colours learnt from the
// indexes, which stay within the colour tables' colours.
void ExpectUsedColoursCover(const std::string& File) {
  SCOPED_TRACE(File);
  std::unique_ptr<TFrameSource> Source;
  try {
    Source = OpenFrameSource(File, TGifRules::Browser);
  } catch (const EBaseException&) {
    return;
  }
  std::vector<uint32_t> Used;
  try {
    TFileContent Content(File);
    TGifFrameStream Stream(TFileContent::IO(), Content.NewHandle(), TGifRules::Browser);
    Stream.UsedColors(TFileContent::IO(), Content.NewHandle(), 1u << 20, Used);
  } catch (const EBaseException&) {
    return;
  }
  std::sort(Used.begin(), Used.end());
  const TImageData* Frame = nullptr;
  try {
    while (Source->NextFrame(Frame)) {
      const auto* Pixels = static_cast<const uint32_t*>(Frame->Bits);
      for (int32_t I = 0; I < Frame->Width * Frame->Height; ++I)
        if (!std::binary_search(Used.begin(), Used.end(), Pixels[I])) {
          ADD_FAILURE() << "colour " << std::hex << Pixels[I] << " of frame " << Source->FramesRead() - 1
                        << " was not learnt";
          return;
        }
    }
  } catch (const EBaseException&) {
  }
}

std::vector<std::string> AllGifFixtures() {
  std::vector<std::string> Files;
  for (const char* Folder : {"tests/fixtures/gif", "tests/fixtures/sheet"})
    for (const auto& Entry : fs::recursive_directory_iterator(fs::path(TESSARY_SOURCE_DIR) / Folder))
      if (Entry.path().extension() == ".gif") Files.push_back(Entry.path().string());
  std::sort(Files.begin(), Files.end());
  return Files;
}

// Width x Height indexes: Distinct values from First on, changing along both axes and frames.
TBytes Pattern(int32_t Width, int32_t Height, int32_t Frame, int32_t First, int32_t Distinct) {
  TBytes Pixels;
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width; ++X) Pixels.push_back(uint8_t(First + (X * 3 + Y * 5 + Frame * 7) % Distinct));
  return Pixels;
}

struct TBuiltGif {
  const char* Name;
  std::function<TBytes()> Make;
};

const TBuiltGif BuiltGifs[] = {
    {"full global table, few colours used",
     [] {
       TGifBuilder Gif(16, 12, 256);
       for (int32_t F = 0; F < 4; ++F)
         Gif.GraphicControl(1, false, 5).Image(0, 0, 16, 12, 0, LzwLiterals(Pattern(16, 12, F, 40, 9), 8));
       return Gif.Trailer().Bytes();
     }},
    {"a full table per frame, most colours used",
     [] {
       TGifBuilder Gif(16, 16, 256);
       Gif.GraphicControl(1, false, 5).Image(0, 0, 16, 16, 0, LzwLiterals(Pattern(16, 16, 0, 0, 120), 8));
       Gif.GraphicControl(1, false, 5).Image(0, 0, 16, 16, 256, LzwLiterals(Pattern(16, 16, 1, 100, 120), 8));
       Gif.GraphicControl(1, false, 5).Image(4, 4, 8, 8, 256, LzwLiterals(Pattern(8, 8, 2, 50, 10), 8));
       return Gif.Trailer().Bytes();
     }},
    {"more colours used than a palette holds",
     [] {
       TGifBuilder Gif(16, 16, 256);
       Gif.GraphicControl(1, false, 5).Image(0, 0, 16, 16, 0, LzwLiterals(Pattern(16, 16, 0, 0, 200), 8));
       Gif.GraphicControl(1, false, 5).Image(0, 0, 16, 16, 256, LzwLiterals(Pattern(16, 16, 1, 0, 200), 8));
       return Gif.Trailer().Bytes();
     }},
    {"transparency under every disposal",
     [] {
       TGifBuilder Gif(12, 10, 256);
       Gif.GraphicControl(1, true, 5, 3).Image(0, 0, 12, 10, 0, LzwLiterals(Pattern(12, 10, 0, 0, 6), 8));
       Gif.GraphicControl(2, true, 5, 4).Image(2, 1, 6, 5, 0, LzwLiterals(Pattern(6, 5, 1, 2, 5), 8));
       Gif.GraphicControl(3, true, 5, 9).Image(5, 3, 6, 6, 256, LzwLiterals(Pattern(6, 6, 2, 7, 5), 8));
       Gif.GraphicControl(4, false, 5).Image(1, 1, 4, 4, 0, LzwLiterals(Pattern(4, 4, 3, 200, 9), 8));
       Gif.GraphicControl(0, true, 5, 0).Image(0, 0, 12, 10, 0, LzwLiterals(Pattern(12, 10, 4, 0, 4), 8));
       Gif.GraphicControl(1, false, 5).Image(3, 3, 3, 3, 0, LzwLiterals(Pattern(3, 3, 5, 20, 4), 8));
       return Gif.Trailer().Bytes();
     }},
    {"indexes past the colour table",
     [] {
       TGifBuilder Gif(8, 8, 4);
       Gif.GraphicControl(1, false, 5).Image(0, 0, 8, 8, 0, LzwLiterals(Pattern(8, 8, 0, 0, 8), 3));
       Gif.GraphicControl(1, true, 5, 6).Image(0, 0, 8, 8, 2, LzwLiterals(Pattern(8, 8, 1, 0, 8), 3));
       return Gif.Trailer().Bytes();
     }},
    {"no colour table at all",
     [] {
       TGifBuilder Gif(8, 8, 0);
       Gif.GraphicControl(1, false, 5).Image(0, 0, 8, 8, 0, LzwLiterals(Pattern(8, 8, 0, 0, 16), 4));
       Gif.GraphicControl(1, false, 5).Image(2, 2, 4, 4, 0, LzwLiterals(Pattern(4, 4, 1, 3, 5), 4));
       return Gif.Trailer().Bytes();
     }},
    {"frames cut short",
     [] {
       TGifBuilder Gif(16, 16, 256);
       Gif.GraphicControl(1, false, 5).Image(0, 0, 16, 16, 0, LzwLiterals(Pattern(16, 16, 0, 30, 20), 8));
       TBytes Cut = LzwLiterals(Pattern(16, 16, 1, 90, 20), 8);
       Cut.resize(40);
       Cut.push_back(0);
       Cut[1] = uint8_t(Cut.size() - 3); // one sub-block holding what is left
       Gif.GraphicControl(1, false, 5).Image(0, 0, 16, 16, 0, Cut);
       Gif.GraphicControl(1, false, 5).Image(0, 0, 16, 16, 0, TBytes{8, 2, 0xFF, 0xFF, 0});
       return Gif.Trailer().Bytes();
     }},
    {"interlaced and past the screen",
     [] {
       TGifBuilder Gif(10, 10, 256);
       Gif.GraphicControl(1, false, 5).Image(0, 0, 10, 10, 0, LzwLiterals(Pattern(10, 10, 0, 10, 30), 8), true);
       Gif.GraphicControl(2, false, 5).Image(6, 6, 8, 8, 256, LzwLiterals(Pattern(8, 8, 1, 60, 30), 8));
       Gif.GraphicControl(1, false, 5).Image(30, 30, 4, 4, 0, LzwLiterals(Pattern(4, 4, 2, 0, 4), 8));
       return Gif.Trailer().Bytes();
     }},
};

} // namespace

TEST(GifSheetIndexes, SameSheetAsColoursOnEveryFixture) {
  for (const std::string& File : AllGifFixtures()) ExpectSameSheets(File);
}

TEST(GifSheetIndexes, SameSheetAsColoursOnBuiltGifs) {
  TScratchFolder Scratch;
  for (const TBuiltGif& Built : BuiltGifs) {
    SCOPED_TRACE(Built.Name);
    const std::string File = Scratch.File("built.gif");
    WriteBytes(File, Built.Make());
    ExpectSameSheets(File);
  }
}

TEST(GifSheetIndexes, UsedColoursHoldEveryComposedColour) {
  for (const std::string& File : AllGifFixtures()) ExpectUsedColoursCover(File);
  TScratchFolder Scratch;
  for (const TBuiltGif& Built : BuiltGifs) {
    SCOPED_TRACE(Built.Name);
    const std::string File = Scratch.File("built.gif");
    WriteBytes(File, Built.Make());
    ExpectUsedColoursCover(File);
  }
}

// A table of 256 colours of which the frames use nine: the colours learnt are those nine and
// transparent black, so the sheet is a palette PNG whatever the table's size.
TEST(GifSheetIndexes, LargeTableOfFewUsedColoursMakesAPaletteSheet) {
  TScratchFolder Scratch;
  const std::string File = Scratch.File("few.gif");
  WriteBytes(File, BuiltGifs[0].Make());
  const std::unique_ptr<TFrameSource> Source = OpenFrameSource(File, TGifRules::Browser);
  std::vector<uint32_t> Colors;
  ASSERT_TRUE(Source->PossibleColors(Colors));
  EXPECT_EQ(Colors.size(), 10u);
  const std::string Sheet = RenderToBytes(*Source, TSheetOptions());
  ASSERT_GT(Sheet.size(), 26u);
  EXPECT_EQ(Sheet[25], 3) << "colour type: palette";
}

// The rewrite refuses a frame whose pixels use a colour the sheet's palette lacks, instead of
// writing a wrong index.
TEST(GifSheetIndexes, RewriteRefusesAColourOutsideThePalette) {
  const TSheetIndexRewrite Rewrite({0, 0xFF102030u});
  TImageData Frame{};
  ASSERT_TRUE(CreateImageData(2, 1, TImageFormat::Index8, Frame));
  Frame.Palette[0].Color = 0xFF102030u;
  Frame.Palette[1].Color = 0xFF405060u;
  static_cast<uint8_t*>(Frame.Bits)[0] = 0;
  static_cast<uint8_t*>(Frame.Bits)[1] = 0;
  EXPECT_NO_THROW(Rewrite(Frame));
  EXPECT_EQ(Frame.Palette[0].Color, 0xFF000001u);
  Frame.Palette[0].Color = 0xFF102030u;
  Frame.Palette[1].Color = 0xFF405060u;
  static_cast<uint8_t*>(Frame.Bits)[1] = 1;
  EXPECT_THROW(Rewrite(Frame), EImagingError);
  ReleaseImageData(Frame);
}
