// The frame-by-frame GIF source against the full load through the file-format framework: the
// same frames, byte for byte, with the same delays and loop count, on every GIF fixture of the
// project and on damaged variants of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "FrameSource.h"
#include "ImagingErrors.h"
#include "LoadedFrameSource.h"
#include "SheetRenderer.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Every GIF of the fixture folders, their subfolders included: the malformed files that once
// crashed or hung a reader (gif/fuzz/) matter most here, since the scan walks blocks on its own.
std::vector<std::string> AllGifFixtures() {
  std::vector<std::string> Files;
  for (const char* Folder : {"tests/fixtures/gif", "tests/fixtures/sheet"}) {
    const fs::path Path = fs::path(TESSARY_SOURCE_DIR) / Folder;
    if (!fs::is_directory(Path)) continue;
    for (const auto& Entry : fs::recursive_directory_iterator(Path))
      if (Entry.path().extension() == ".gif") Files.push_back(Entry.path().string());
  }
  std::sort(Files.begin(), Files.end());
  return Files;
}

// Both sources of one file give identical frames; false when the framework refuses the file
// (then the streaming source must refuse it too).
void ExpectSameFrames(const std::string& File) {
  SCOPED_TRACE(File);
  std::unique_ptr<TLoadedFrameSource> Loaded;
  std::string LoadError;
  try {
    Loaded = std::make_unique<TLoadedFrameSource>(File);
  } catch (const EBaseException& E) {
    LoadError = E.Message();
  }
  std::unique_ptr<TFrameSource> Streamed;
  try {
    Streamed = OpenFrameSource(File, TGifRules::Library);
  } catch (const EBaseException& E) {
    EXPECT_FALSE(LoadError.empty()) << "only the streaming source fails: " << E.Message();
    return;
  }
  const TImageData* Frame = nullptr;
  // A full load holds every frame and refuses animations whose frames add up to more than the
  // pixel-count limit; the frame-by-frame source holds one, and the sheet has its own check.
  if (!Loaded && LoadError.find("pixel-count limit") != std::string::npos) return;
  if (!Loaded) {
    // The scan does not decode, so a file whose every frame is broken opens; then reading its
    // frames must fail too, or the two disagree.
    EXPECT_THROW(Streamed->NextFrame(Frame), EImagingError) << "only the framework fails: " << LoadError;
    return;
  }
  int32_t Index = 0;
  const TImageData* Expected = nullptr;
  while (Loaded->NextFrame(Expected)) {
    ASSERT_TRUE(Streamed->NextFrame(Frame)) << "the streaming source ends before frame " << Index;
    ASSERT_EQ(Frame->Width, Expected->Width);
    ASSERT_EQ(Frame->Height, Expected->Height);
    EXPECT_EQ(std::memcmp(Frame->Bits, Expected->Bits, size_t(Frame->Size)), 0) << "frame " << Index;
    ++Index;
  }
  EXPECT_FALSE(Streamed->NextFrame(Frame)) << "the streaming source has more than " << Index << " frames";
  EXPECT_EQ(Streamed->Info().Delays, Loaded->Info().Delays);
  EXPECT_EQ(Streamed->Info().LoopCount, Loaded->Info().LoopCount);
  EXPECT_EQ(Streamed->Info().FrameCount, Index);
}

TEST(GifFrameSource, SameFramesAsTheFrameworkOnEveryFixture) {
  const std::vector<std::string> Files = AllGifFixtures();
  ASSERT_GE(Files.size(), 5u);
  ASSERT_TRUE(std::any_of(Files.begin(), Files.end(),
                          [](const std::string& F) { return F.find("/gif/fuzz/") != std::string::npos; }));
  for (const std::string& File : Files) ExpectSameFrames(File);
}

// Damaged variants, described as patches of a good file.
TEST(GifFrameSource, SameFramesAsTheFrameworkOnDamagedFiles) {
  TScratchFolder Scratch;
  for (const char* Name : {"walk.gif", "stack.gif", "previous.gif"}) {
    const std::vector<uint8_t> Good = ReadBytes(SheetFixture(Name));
    const std::vector<size_t> Images = GifImageOffsets(Good);
    ASSERT_GE(Images.size(), 3u) << Name;
    // The minimum code size of frame 2 set to 12, which no decoder accepts: the frame is dropped.
    std::vector<uint8_t> BadCode = Good;
    BadCode[GifCodeSizeOffset(BadCode, Images[2])] = 12;
    WriteBytes(Scratch.File("bad-code.gif"), BadCode);
    ExpectSameFrames(Scratch.File("bad-code.gif"));
    // Cut inside the data of frame 2, then cut right after frame 1.
    WriteBytes(Scratch.File("cut.gif"), std::vector<uint8_t>(Good.begin(), Good.begin() + ptrdiff_t(Images[2] + 14)));
    ExpectSameFrames(Scratch.File("cut.gif"));
    WriteBytes(Scratch.File("cut-frame.gif"), std::vector<uint8_t>(Good.begin(), Good.begin() + ptrdiff_t(Images[2])));
    ExpectSameFrames(Scratch.File("cut-frame.gif"));
  }
}

// The input may end anywhere, inside an application extension's identifier too: for every
// prefix of two animations with a looping extension, both sources stop with the same frames or
// both refuse the file.
TEST(GifFrameSource, SameFramesAsTheFrameworkOnEveryCut) {
  TScratchFolder Scratch;
  for (const char* Name : {"stack.gif", "previous.gif"}) {
    const std::vector<uint8_t> Good = ReadBytes(SheetFixture(Name));
    for (size_t Length = 0; Length < Good.size(); ++Length) {
      SCOPED_TRACE(std::string(Name) + " cut to " + std::to_string(Length) + " bytes");
      WriteBytes(Scratch.File("cut.gif"), std::vector<uint8_t>(Good.begin(), Good.begin() + ptrdiff_t(Length)));
      ExpectSameFrames(Scratch.File("cut.gif"));
      if (HasFailure()) return;
    }
  }
}

// A frame dropped while decoding shortens the sheet; the PNG header then says so.
TEST(GifFrameSource, DroppedFrameShortensTheSheet) {
  TScratchFolder Scratch;
  std::vector<uint8_t> Gif = ReadBytes(SheetFixture("walk.gif"));
  const std::vector<size_t> Images = GifImageOffsets(Gif);
  Gif[GifCodeSizeOffset(Gif, Images[3])] = 12;
  WriteBytes(Scratch.File("in.gif"), Gif);

  const std::unique_ptr<TFrameSource> Opened = OpenFrameSource(Scratch.File("in.gif"), TGifRules::Library);
  TFrameSource& Source = *Opened;
  EXPECT_EQ(Source.Info().FrameCount, 7); // the scan does not decode
  TMemoryStream Out;
  TSheetOptions Options;
  Options.Columns = 1;
  const TSheetResult Result = RenderSpriteSheet(Source, Options, Out);
  EXPECT_EQ(Result.PlacedFrames.size(), 6u);
  EXPECT_EQ(Result.Layout.SheetHeight, 6 * 32);
  EXPECT_EQ(Result.Info.Delays.size(), 6u);
  Out.SaveToFile(Scratch.File("out.png"));
  const TRgbaImage Sheet = ReadPngWithLibpng(Scratch.File("out.png"));
  EXPECT_EQ(Sheet.Height, 6 * 32);
}

// 25 bytes announcing a 16000 x 16000 screen: the sheet size is refused before any pixel memory
// is taken.
TEST(GifFrameSource, OversizedSheetRefusedBeforeRendering) {
  TScratchFolder Scratch;
  const std::vector<uint8_t> Gif = {'G', 'I', 'F', '8', '9', 'a', 0x80, 0x3E, 0x80, 0x3E, 0x00, 0, 0,
                                    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  WriteBytes(Scratch.File("huge.gif"), Gif);
  const std::unique_ptr<TFrameSource> Opened = OpenFrameSource(Scratch.File("huge.gif"), TGifRules::Library);
  TFrameSource& Source = *Opened;
  EXPECT_EQ(Source.Info().Width, 16000);
  TMemoryStream Out;
  TSheetOptions Options;
  Options.Columns = 2;
  try {
    RenderSpriteSheet(Source, Options, Out);
    FAIL() << "a 32000 x 16000 sheet was rendered";
  } catch (const EImagingError& E) {
    EXPECT_NE(E.Message().find("pixel-count limit"), std::string::npos) << E.Message();
  }
  EXPECT_EQ(Out.Size(), 0);
  EXPECT_EQ(Source.FramesRead(), 0);
}

} // namespace
