// Every way of writing a sheet (grid or packed, merged duplicates, trimmed, spacing and margins;
// palette or RGBA; one chunk of compression work or many; each compression choice) reads back,
// through libpng and through our reader, as exactly the composed frames laid out where the
// sheet's placements say, and transparent black everywhere else.
#include <gtest/gtest.h>

#include <cstring>

#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "ImagingOperations.h"
#include "LoadedFrameSource.h"
#include "SheetJob.h"
#include "SheetTestSupport.h"

namespace {

enum class TInput { Walk, LocalColours, FewColourApng, FiveColourApng, ManyColourApng };

// Animated PNGs of 320 x 240 x 6 frames written by the core: of Colours colours (some of them
// see-through), or of noise when Colours is 0. Six frames on three columns make a 960 x 480
// sheet, several chunks of 256 KiB of compression work either way. Their sources cannot tell
// colours before decoding.
std::string WriteApng(const std::string& FileName, uint32_t Colours) {
  TDynImageDataArray Frames(6);
  uint32_t Seed = 7;
  for (size_t F = 0; F < Frames.size(); ++F) {
    CreateImageData(320, 240, TImageFormat::A8R8G8B8, Frames[F]);
    uint8_t* P = static_cast<uint8_t*>(Frames[F].Bits);
    for (int32_t I = 0; I < 320 * 240; ++I, P += 4) {
      Seed = Seed * 1664525u + 1013904223u;
      if (Colours == 0) {
        std::memcpy(P, &Seed, 4);
        P[3] |= 1;
        continue;
      }
      const uint32_t Colour = ((I % 320) / 9 + (I / 320) / 7 + uint32_t(F)) % Colours;
      P[0] = uint8_t(Colour * 6);
      P[1] = uint8_t(200 - Colour);
      P[2] = uint8_t(Colour * 3);
      P[3] = Colour * 10 < Colours ? 0 : Colour * 5 < Colours ? 100 : 255;
      if (P[3] == 0) P[0] = P[1] = P[2] = 0;
    }
  }
  EXPECT_TRUE(SaveImageDataArrayToFile(FileName, Frames));
  ReleaseImageDataArray(Frames);
  return FileName;
}

std::string InputFile(TInput Input, const TScratchFolder& Scratch) {
  switch (Input) {
  case TInput::Walk: return SheetFixture("walk.gif");
  case TInput::LocalColours: return SheetFixture("local-colours.gif");
  case TInput::FewColourApng: return WriteApng(Scratch.File("few.png"), 40);
  case TInput::FiveColourApng: return WriteApng(Scratch.File("five.png"), 5); // four bits a pixel
  default: return WriteApng(Scratch.File("many.png"), 0);
  }
}

// The sheet as it must be: every placement's pixels from the composed frame, RGBA.
TRgbaImage ExpectedSheet(const std::string& Input, const TSheetResult& Result) {
  TLoadedFrameSource Source(Input);
  std::vector<std::vector<uint8_t>> Frames;
  const TImageData* Frame = nullptr;
  while (Source.NextFrame(Frame))
    Frames.emplace_back(static_cast<const uint8_t*>(Frame->Bits),
                        static_cast<const uint8_t*>(Frame->Bits) + size_t(Frame->Size));
  TRgbaImage Sheet;
  Sheet.Width = Result.Sheets[0].Width;
  Sheet.Height = Result.Sheets[0].Height;
  Sheet.Pixels.assign(size_t(Sheet.Width) * size_t(Sheet.Height) * 4, 0);
  for (const TPlacedFrame& P : Result.Placements) {
    if (P.Sheet != 0) continue;
    for (int32_t Y = 0; Y < P.Height; ++Y)
      for (int32_t X = 0; X < P.Width; ++X) {
        const uint8_t* From =
            Frames[size_t(P.Frame)].data() + (size_t(P.SourceY + Y) * size_t(Result.Info.Width) + size_t(P.SourceX + X)) * 4;
        uint8_t* To = Sheet.Pixels.data() + (size_t(P.Y + Y) * size_t(Sheet.Width) + size_t(P.X + X)) * 4;
        To[0] = From[2];
        To[1] = From[1];
        To[2] = From[0];
        To[3] = From[3];
      }
  }
  return Sheet;
}

// Our reader's view of a PNG, RGBA.
TRgbaImage ReadPngWithOurReader(const std::string& FileName) {
  TImageData Image{};
  TRgbaImage Out;
  if (!LoadImageDataFromFile(FileName, Image) || !ConvertImageData(Image, TImageFormat::A8R8G8B8)) {
    ADD_FAILURE() << "our reader cannot read " << FileName;
    return Out;
  }
  Out.Width = Image.Width;
  Out.Height = Image.Height;
  const uint8_t* P = static_cast<const uint8_t*>(Image.Bits);
  for (int64_t I = 0; I < int64_t(Image.Width) * Image.Height; ++I, P += 4)
    Out.Pixels.insert(Out.Pixels.end(), {P[2], P[1], P[0], P[3]});
  ReleaseImageData(Image);
  return Out;
}

struct TSheetCase {
  const char* Name;
  TInput Input;
  TSheetType Type;
  bool Merge, Trim;
  int32_t Spacing, Margin;
  TSheetColorMode Mode;
  TPngCompression Compression;
  bool WantIndexed;
};

void PrintTo(const TSheetCase& C, std::ostream* Out) { *Out << C.Name; }

class SheetOutputKinds : public testing::TestWithParam<TSheetCase> {};

TEST_P(SheetOutputKinds, ReadBackAsTheComposedFrames) {
  const TSheetCase& C = GetParam();
  TScratchFolder Scratch;
  TSheetJob Job;
  Job.Input = InputFile(C.Input, Scratch);
  Job.Output = Scratch.File("sheet.png");
  Job.Options.Columns = 3;
  Job.Options.Type = C.Type;
  Job.Options.MergeDuplicates = C.Merge;
  Job.Options.Trim = C.Trim;
  Job.Options.Spacing = C.Spacing;
  Job.Options.Margin = C.Margin;
  Job.Options.ColorMode = C.Mode;
  Job.Options.Compression = C.Compression;
  // Small chunks of compression work, so the larger sheets are compressed in several on workers.
  Job.Options.CompressionChunkSize = 256 * 1024;
  const TSheetJobResult Result = RunSheetJob(Job);

  const std::vector<uint8_t> File = ReadBytes(Job.Output);
  ASSERT_GT(File.size(), 26u);
  EXPECT_EQ(File[25], C.WantIndexed ? 3 : 6) << "the colour type";
  const TRgbaImage Expected = ExpectedSheet(Job.Input, Result.Sheet);
  const TRgbaImage ByLibpng = ReadPngWithLibpng(Job.Output);
  ASSERT_EQ(ByLibpng.Width, Expected.Width);
  ASSERT_EQ(ByLibpng.Height, Expected.Height);
  EXPECT_TRUE(ByLibpng.Pixels == Expected.Pixels);
  EXPECT_TRUE(ReadPngWithOurReader(Job.Output).Pixels == Expected.Pixels);
}

constexpr TSheetType Grid = TSheetType::Grid, Packed = TSheetType::Packed;
constexpr TSheetColorMode Auto = TSheetColorMode::Auto, Rgba = TSheetColorMode::Rgba,
                          Indexed = TSheetColorMode::Indexed;
constexpr TPngCompression Fast = TPngCompression::Fast, Default = TPngCompression::Default,
                          Best = TPngCompression::Best;

INSTANTIATE_TEST_SUITE_P(
    Paths, SheetOutputKinds,
    testing::Values(TSheetCase{"WalkAuto", TInput::Walk, Grid, false, false, 0, 0, Auto, Default, true},
                    TSheetCase{"WalkRgba", TInput::Walk, Grid, false, false, 0, 0, Rgba, Default, false},
                    TSheetCase{"WalkIndexedSpacedFast", TInput::Walk, Grid, false, false, 3, 5, Indexed, Fast, true},
                    TSheetCase{"WalkTrimmedBest", TInput::Walk, Grid, false, true, 1, 0, Auto, Best, true},
                    TSheetCase{"WalkPacked", TInput::Walk, Packed, false, false, 2, 2, Auto, Default, true},
                    TSheetCase{"WalkPackedRgba", TInput::Walk, Packed, false, false, 2, 2, Rgba, Fast, false},
                    TSheetCase{"LocalColoursMerged", TInput::LocalColours, Grid, true, false, 0, 0, Auto, Default, false},
                    TSheetCase{"FewColourApngChunked", TInput::FewColourApng, Grid, false, false, 0, 0, Auto, Default, true},
                    TSheetCase{"FewColourApngTrimmedFast", TInput::FewColourApng, Grid, false, true, 4, 4, Auto, Fast, true},
                    TSheetCase{"FewColourApngPackedRgba", TInput::FewColourApng, Packed, false, false, 0, 0, Rgba, Default, false},
                    TSheetCase{"FewColourApngMergedBest", TInput::FewColourApng, Grid, true, false, 0, 1, Indexed, Best, true},
                    TSheetCase{"FiveColourApngSpaced", TInput::FiveColourApng, Grid, false, false, 3, 1, Auto, Default, true},
                    TSheetCase{"FiveColourApngPacked", TInput::FiveColourApng, Packed, false, false, 0, 0, Indexed, Fast, true},
                    TSheetCase{"ManyColourApngChunked", TInput::ManyColourApng, Grid, false, false, 0, 0, Auto, Default, false},
                    TSheetCase{"ManyColourApngFast", TInput::ManyColourApng, Grid, false, false, 2, 0, Auto, Fast, false},
                    TSheetCase{"ManyColourApngPacked", TInput::ManyColourApng, Packed, false, false, 0, 0, Auto, Best, false}));

// Asking for a palette the colours do not fit is refused before the sheet is written.
TEST(SheetColorModes, IndexedRefusesMoreThan256Colours) {
  for (const bool Packed : {false, true}) {
    TScratchFolder Scratch;
    TSheetJob Job;
    Job.Input = InputFile(TInput::ManyColourApng, Scratch);
    Job.Output = Scratch.File("sheet.png");
    Job.Options.Type = Packed ? TSheetType::Packed : TSheetType::Grid;
    Job.Options.ColorMode = TSheetColorMode::Indexed;
    try {
      RunSheetJob(Job);
      ADD_FAILURE() << "a palette sheet of noise was written";
    } catch (const EBaseException& E) {
      EXPECT_NE(E.Message().find("more than 256 colours"), std::string::npos) << E.Message();
    }
  }
}

} // namespace
