// The writer: what it writes must read back the same through giflib and through our reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>

#include "GifTestSupport.h"
#include "GiflibTestSupport.h"
#include "ImagingOperations.h"

namespace {

// Opens the bytes through giflib and reads every frame with DGifSlurp, recording failures as
// non-fatal expectations. The result may be null, so callers still assert on it, and Source must
// stay alive as long as the returned file because giflib reads through it.
TGiflibFile SlurpWithGiflib(const TBytes& Bytes, TGiflibSource& Source) {
  int Error = 0;
  TGiflibFile File = OpenWithGiflib(Bytes, Source, Error);
  EXPECT_TRUE(File) << GifErrorString(Error);
  if (File) {
    EXPECT_EQ(DGifSlurp(File.get()), GIF_OK) << GifErrorString(File->Error);
  }
  return File;
}

// An Index8 image with a noisy pattern and a palette whose entry i is (i, 255 - i, 3i, 255).
TImageData MakeIndexedImage(int32_t Width, int32_t Height, uint32_t Seed) {
  TImageData Image;
  CreateImageData(Width, Height, TImageFormat::Index8, Image);
  std::mt19937 Random(Seed);
  auto* Bits = static_cast<uint8_t*>(Image.Bits);
  // Values climb by one every three pixels, plus noise of 0 to 3, and wrap at a byte; e.g. pixel
  // 10 with noise 2 gets 3 + 2 = 5. The same Seed always gives the same image.
  for (int32_t I = 0; I < Width * Height; ++I) Bits[I] = uint8_t((I / 3 + Random() % 4) & 0xFF);
  for (int32_t I = 0; I < 256; ++I) {
    Image.Palette[I].R = uint8_t(I);
    Image.Palette[I].G = uint8_t(255 - I);
    // The uint8_t cast wraps blue past 255, so entry 100 gets 300 - 256 = 44.
    Image.Palette[I].B = uint8_t(3 * I);
    Image.Palette[I].A = 255;
  }
  return Image;
}

TBytes SaveGif(const TDynImageDataArray& Images) {
  // SaveToMemory gets a 4 MiB buffer with its capacity in Size, and the value it leaves in Size
  // trims the buffer to what was written.
  TBytes Block(4 << 20);
  int32_t Size = int32_t(Block.size());
  EXPECT_TRUE(GifHandler().SaveToMemory(Block.data(), Size, Images));
  Block.resize(size_t(Size));
  return Block;
}

// GifMetadata is shared by all tests, so earlier save items are cleared first. Loops go in at
// index 0 and each present delay at its frame's index, while a nullopt leaves that frame with no
// delay item.
void SetSaveItems(std::optional<int32_t> Loops, std::vector<std::optional<int32_t>> Delays) {
  TMetadata& Meta = GifMetadata();
  Meta.ClearMetaItemsForSaving();
  if (Loops) Meta.SetMetaItemForSaving("AnimationLoops", *Loops, 0);
  for (size_t I = 0; I < Delays.size(); ++I)
    if (Delays[I]) Meta.SetMetaItemForSaving("FrameDelay", *Delays[I], int32_t(I));
}

TEST(GifWriter, FramesReadBackThroughGiflibAndOurReader) {
  TFrames Images;
  Images.Images.push_back(MakeIndexedImage(100, 50, 1));
  Images.Images.push_back(MakeIndexedImage(80, 70, 2));
  Images.Images.push_back(MakeIndexedImage(600, 400, 3)); // long enough for several table resets
  Images[1].Palette[5].A = 0; // written like any other entry: the file has no transparency
  SetSaveItems(3, {125, std::nullopt, 5});
  const TBytes Bytes = SaveGif(Images.Images);

  TGiflibSource Source;
  TGiflibFile Gif = SlurpWithGiflib(Bytes, Source);
  ASSERT_TRUE(Gif);
  EXPECT_EQ(GiflibLoopCount(*Gif), 2) << "3 plays are stored as 2 repeats";
  // The logical screen takes the largest frame's size, 600 x 400, and every frame sits at its
  // top-left corner.
  EXPECT_EQ(Gif->SWidth, 600);
  EXPECT_EQ(Gif->SHeight, 400);
  // No global colour table is written; each frame carries its own 256-entry map, checked below.
  EXPECT_EQ(Gif->SColorMap, nullptr);
  ASSERT_EQ(Gif->ImageCount, 3);
  // DelayTime counts hundredths of a second: 125 is stored as 12 with the half dropped, and 5 as
  // 0. The frame with no delay item gets 65.
  const int ExpectedDelays[] = {12, 65, 0};
  for (int F = 0; F < 3; ++F) {
    SCOPED_TRACE("frame " + std::to_string(F));
    const SavedImage& Theirs = Gif->SavedImages[F];
    const TImageData& Mine = Images[size_t(F)];
    EXPECT_EQ(Theirs.ImageDesc.Left, 0);
    EXPECT_EQ(Theirs.ImageDesc.Top, 0);
    // Sizes are asserted before the memcmp so it never reads past giflib's raster.
    ASSERT_EQ(Theirs.ImageDesc.Width, Mine.Width);
    ASSERT_EQ(Theirs.ImageDesc.Height, Mine.Height);
    EXPECT_FALSE(Theirs.ImageDesc.Interlace);
    EXPECT_EQ(std::memcmp(Theirs.RasterBits, Mine.Bits, size_t(Mine.Size)), 0);
    ASSERT_NE(Theirs.ImageDesc.ColorMap, nullptr);
    ASSERT_EQ(Theirs.ImageDesc.ColorMap->ColorCount, 256);
    // GIF colour maps hold no alpha, so only RGB is compared, and frame 1's entry 5 passes like
    // any other.
    for (int I = 0; I < 256; ++I) {
      EXPECT_EQ(Theirs.ImageDesc.ColorMap->Colors[I].Red, Mine.Palette[I].R);
      EXPECT_EQ(Theirs.ImageDesc.ColorMap->Colors[I].Green, Mine.Palette[I].G);
      EXPECT_EQ(Theirs.ImageDesc.ColorMap->Colors[I].Blue, Mine.Palette[I].B);
    }
    GraphicsControlBlock Control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(Gif.get(), F, &Control), GIF_OK);
    EXPECT_EQ(Control.DelayTime, ExpectedDelays[F]);
    // With transparency saving off, every frame still gets a control block, but with no disposal
    // and no transparent index.
    EXPECT_EQ(Control.DisposalMode, DISPOSAL_UNSPECIFIED);
    EXPECT_EQ(Control.TransparentColor, NO_TRANSPARENT_COLOR);
  }

  TFrames Loaded;
  ASSERT_TRUE(LoadGifBytes(Bytes, Loaded, false));
  ASSERT_EQ(Loaded.size(), 3u);
  for (size_t F = 0; F < 3; ++F) {
    EXPECT_EQ(std::memcmp(Loaded[F].Bits, Images[F].Bits, size_t(Images[F].Size)), 0);
    for (int I = 0; I < 256; ++I) {
      TColor32Rec Expected = Images[F].Palette[I];
      // The file carries no alpha, so our reader returns every entry opaque, frame 1's entry 5
      // included.
      Expected.A = 255;
      EXPECT_EQ(Loaded[F].Palette[I].Color, Expected.Color);
    }
    // Delays read back at ten times the stored value, so the 125 saved comes back as 120.
    EXPECT_EQ(GifMetadata().GetMetaByIdMulti("FrameDelay", int32_t(F)),
              TMetadataValue(int32_t(ExpectedDelays[F] * 10)));
  }
  // Reading undoes the minus one, so the 2 stored repeats return as 3 plays.
  EXPECT_EQ(GifMetadata().GetMetaById("AnimationLoops"), TMetadataValue(int32_t(3)));
}

// Asked to, the writer gives a frame with an entry of alpha 0 that entry as its transparent colour
// and clears the frame after showing it; frames without such an entry stay as before.
TEST(GifWriter, WritesTheTransparentEntryWhenAsked) {
  TFrames Images;
  Images.Images.push_back(MakeIndexedImage(20, 10, 4));
  Images.Images.push_back(MakeIndexedImage(20, 10, 5));
  // Only frame 0 has an entry with alpha 0, at index 7.
  Images[0].Palette[7].A = 0;
  SetSaveItems(std::nullopt, {});
  GifHandler().SetSaveTransparency(true);
  const TBytes Bytes = SaveGif(Images.Images);
  // The handler setting is switched off again before any assertion can end the test, so later
  // tests save without transparency.
  GifHandler().SetSaveTransparency(false);

  TGiflibSource Source;
  TGiflibFile Gif = SlurpWithGiflib(Bytes, Source);
  ASSERT_TRUE(Gif);
  ASSERT_EQ(Gif->ImageCount, 2);
  GraphicsControlBlock First{}, Second{};
  ASSERT_EQ(DGifSavedExtensionToGCB(Gif.get(), 0, &First), GIF_OK);
  ASSERT_EQ(DGifSavedExtensionToGCB(Gif.get(), 1, &Second), GIF_OK);
  EXPECT_EQ(First.TransparentColor, 7);
  EXPECT_EQ(First.DisposalMode, DISPOSE_BACKGROUND);
  EXPECT_EQ(Second.TransparentColor, NO_TRANSPARENT_COLOR);
  EXPECT_EQ(Second.DisposalMode, DISPOSAL_UNSPECIFIED);
  // Transparency changes the control block only; the pixel indices are written unchanged.
  EXPECT_EQ(std::memcmp(Gif->SavedImages[0].RasterBits, Images[0].Bits, size_t(Images[0].Size)), 0);
  // Off again, the same frames carry no transparency.
  EXPECT_EQ(SaveGif(Images.Images).size(), Bytes.size());
  // Both saves carry a control block for each frame, so switching transparency off changes byte
  // values but not the size.
  EXPECT_NE(SaveGif(Images.Images), Bytes);
}

// Plays is the AnimationLoops item to save, or nullopt to set none; StoredRepeats is the count
// expected in the file.
struct TLoopSaveCase {
  std::optional<int32_t> Plays;
  int32_t StoredRepeats; // -1: no looping extension
};

class GifWriterLoops : public testing::TestWithParam<TLoopSaveCase> {};

TEST_P(GifWriterLoops, StoresPlaysMinusOne) {
  TFrames Images;
  Images.Images.push_back(MakeIndexedImage(3, 2, 9));
  SetSaveItems(GetParam().Plays, {});
  const TBytes Bytes = SaveGif(Images.Images);
  TGiflibSource Source;
  TGiflibFile Gif = SlurpWithGiflib(Bytes, Source);
  ASSERT_TRUE(Gif);
  EXPECT_EQ(GiflibLoopCount(*Gif), GetParam().StoredRepeats) << "as giflib reads it";
  // The GIF extension introducer, the application label, block size 11 and the application
  // identifier, then a 3-byte sub-block whose first byte is 1.
  const uint8_t Netscape[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1};
  const auto At = std::search(Bytes.begin(), Bytes.end(), std::begin(Netscape), std::end(Netscape));
  if (GetParam().StoredRepeats < 0) {
    EXPECT_EQ(At, Bytes.end());
    return;
  }
  ASSERT_NE(At, Bytes.end());
  // 13 is the 6-byte header plus the 7-byte screen descriptor; with no global colour table, the
  // extension follows at once.
  EXPECT_EQ(At - Bytes.begin(), 13) << "right after the screen descriptor";
  // Count indexes the little-endian repeat count that follows the matched bytes, and the byte
  // after that count must be the zero block terminator.
  const size_t Count = size_t(At - Bytes.begin()) + sizeof(Netscape);
  EXPECT_EQ(Bytes[Count] | (Bytes[Count + 1] << 8), GetParam().StoredRepeats);
  EXPECT_EQ(Bytes[Count + 2], 0);
}

// Each play count is stored minus one, so 3 gives 2, while 0 and 1 both give 0. With no item, no
// looping extension is written at all.
INSTANTIATE_TEST_SUITE_P(Counts, GifWriterLoops,
                         testing::Values(TLoopSaveCase{0, 0}, TLoopSaveCase{3, 2}, TLoopSaveCase{1, 0},
                                         TLoopSaveCase{std::nullopt, -1}));

TEST(GifWriter, TrueColourImagesAreConvertedToIndexed) {
  TFrames Images;
  TImageData Image;
  CreateImageData(8, 4, TImageFormat::A8R8G8B8, Image);
  Images.Images.push_back(Image);
  const uint32_t Colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  auto* Pixels = static_cast<uint32_t*>(Image.Bits);
  for (int32_t I = 0; I < 32; ++I) Pixels[I] = Colors[(I / 3) % 4];
  SetSaveItems(std::nullopt, {});
  const TBytes Bytes = SaveGif(Images.Images);
  // The conversion to indexed pixels happens inside the save, so the caller's image keeps its
  // format and the bytes compared below are still the original A8R8G8B8 pixels.
  EXPECT_EQ(Images[0].Format, TImageFormat::A8R8G8B8) << "the caller's image is left alone";

  TFrames Loaded;
  ASSERT_TRUE(LoadGifBytes(Bytes, Loaded, true));
  ASSERT_EQ(Loaded.size(), 1u);
  // Equal Size is asserted first so that the memcmp over the original stays within the loaded
  // image.
  ASSERT_EQ(Loaded[0].Size, Images[0].Size);
  EXPECT_EQ(std::memcmp(Loaded[0].Bits, Images[0].Bits, size_t(Images[0].Size)), 0)
      << "four colours survive the reduction to a palette exactly";
}

} // namespace
