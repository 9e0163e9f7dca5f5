// TBaseImage and TMultiImage.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ImagingClasses.h"
#include "ImagingFileFormats.h"
#include "ImagingOperations.h"
#include "IoTestSupport.h"
#include "TestFileFormats.h"

namespace {

// The first byte of each image tells the images apart after reordering.
uint8_t Mark(const TImageData& Image) { return *static_cast<const uint8_t*>(Image.Bits); }

// Reads the first byte of every image in list order, so a whole list's order can be compared as
// one vector; every image must have non-null Bits because Mark dereferences them.
std::vector<int> Marks(const TMultiImage& Multi) {
  std::vector<int> Result;
  for (const TImageData& Image : Multi.DataArray()) Result.push_back(Mark(Image));
  return Result;
}

// Builds a Width x 2 A8R8G8B8 image with every byte set to Value, so Mark gives Value whichever
// byte is read; the caller owns the result and must pass it to ReleaseImageData.
TImageData MarkedImage(uint8_t Value, int32_t Width = 4) {
  TImageData Image;
  CreateImageData(Width, 2, TImageFormat::A8R8G8B8, Image);
  std::memset(Image.Bits, Value, size_t(Image.Size));
  return Image;
}

// A list whose images carry the marks 0, 1, ..., Count-1.
void FillMarked(TMultiImage& Multi, int Count) {
  for (int I = 0; I < Count; ++I) {
    TImageData Image = MarkedImage(uint8_t(I));
    Multi.AddImage(Image);
    // The list keeps its own copy, as AddingCopiesAndReturnsTheIndex checks, so the temporary is
    // released at once without affecting the added image.
    ReleaseImageData(Image);
  }
}

// A new list has no current image, so the active index is -1 and each accessor returns a neutral
// value (zero width, empty FileID, zero bytes per pixel, null scanline) instead of failing.
TEST(MultiImageTest, NewListIsEmpty) {
  TMultiImage Multi;
  EXPECT_EQ(Multi.ImageCount(), 0);
  EXPECT_EQ(Multi.ActiveImage(), -1);
  EXPECT_FALSE(Multi.Valid());
  EXPECT_EQ(Multi.Width(), 0);
  EXPECT_TRUE(Multi.Empty());
  EXPECT_EQ(Multi.ToString(), "empty image");
  EXPECT_FALSE(Multi.AllImagesValid());
  EXPECT_TRUE(Multi.FileID.empty());
  EXPECT_EQ(Multi.FormatInfo().BytesPerPixel, 0);
  EXPECT_EQ(Multi.GetScanline(0), nullptr);
}

// Growing the count fills the new slots with 16x16 A8R8G8B8 placeholders and makes the first one
// active.
TEST(MultiImageTest, ImageCountMakesPlaceholdersAndActiveImageIsClamped) {
  TMultiImage Multi;
  Multi.SetImageCount(3);
  ASSERT_EQ(Multi.ImageCount(), 3);
  EXPECT_EQ(Multi.ActiveImage(), 0);
  for (const TImageData& Image : Multi.DataArray()) {
    EXPECT_EQ(Image.Width, 16);
    EXPECT_EQ(Image.Height, 16);
    EXPECT_EQ(Image.Format, TImageFormat::A8R8G8B8);
  }
  // 16 pixels of 4 bytes each give a 64-byte scanline.
  EXPECT_EQ(Multi.ScanlineSize(), 64);
  EXPECT_EQ(Multi.BoundsRect(), (TRect{0, 0, 16, 16}));
  // Out-of-range indexes are clamped rather than rejected: 10 becomes the last index 2, and -5
  // becomes 0.
  Multi.SetActiveImage(10);
  EXPECT_EQ(Multi.ActiveImage(), 2);
  EXPECT_EQ(Multi.ImageDataPointer(), &Multi.DataArray()[2]);
  Multi.SetActiveImage(-5);
  EXPECT_EQ(Multi.ActiveImage(), 0);
  Multi.SetImageCount(1);
  EXPECT_EQ(Multi.ImageCount(), 1);
  // A negative count empties the list just as zero would, and an empty list reports active index
  // -1.
  Multi.SetImageCount(-4);
  EXPECT_EQ(Multi.ImageCount(), 0);
  EXPECT_EQ(Multi.ActiveImage(), -1);
}

// With marks 0,1,2 and index 2 active, deleting index 2 moves the active index down to 1, whose
// mark is 1.
TEST(MultiImageTest, DeletingFollowsTheActiveIndex) {
  TMultiImage Multi;
  FillMarked(Multi, 3);
  Multi.SetActiveImage(2);
  Multi.DeleteImage(2);
  EXPECT_EQ(Multi.ActiveImage(), 1);
  EXPECT_EQ(Mark(*Multi.ImageDataPointer()), 1);
  Multi.DeleteImage(7); // outside: nothing
  EXPECT_EQ(Multi.ImageCount(), 2);
  // Deleting the last two images empties the list, so the active index drops to -1 and the
  // current-image pointer becomes null.
  Multi.DeleteImage(0);
  Multi.DeleteImage(0);
  EXPECT_EQ(Multi.ActiveImage(), -1);
  EXPECT_EQ(Multi.ImageDataPointer(), nullptr);
}

// One row per insert position; ExpectedMarks is the whole list order after the insert.
struct TInsertCase {
  const char* Name;
  int InitialCount;
  int32_t Index;
  std::vector<int> ExpectedMarks; // 9 marks the inserted image
};

class InsertTest : public testing::TestWithParam<TInsertCase> {};

// The active index keeps its number even when the image it named has shifted, and ImageDataPointer
// must still refer to that slot of the changed array.
TEST_P(InsertTest, InsertsAtTheIndexWithoutMovingTheActiveIndex) {
  const TInsertCase& Case = GetParam();
  TMultiImage Multi;
  FillMarked(Multi, Case.InitialCount);
  // For an empty list this is -1, so the pointer check below is skipped.
  const int32_t Active = Multi.ActiveImage();
  TImageData Inserted = MarkedImage(9);
  Multi.InsertImage(Case.Index, Inserted);
  ReleaseImageData(Inserted);
  EXPECT_EQ(Marks(Multi), Case.ExpectedMarks);
  EXPECT_EQ(Multi.ActiveImage(), Active);
  if (Active >= 0) {
    EXPECT_EQ(Multi.ImageDataPointer(), &Multi.DataArray()[size_t(Active)]);
  }
}

// In a three-image list, indexes 0 to 3 insert (3 appends), while 4 and -1 leave the list
// unchanged; an empty list takes the image at any index, so index 5 gives {9}.
INSTANTIATE_TEST_SUITE_P(Positions, InsertTest,
                         testing::Values(TInsertCase{"IntoAnEmptyListAtFive", 0, 5, {9}},
                                         TInsertCase{"AtTheFront", 3, 0, {9, 0, 1, 2}},
                                         TInsertCase{"InTheMiddle", 3, 1, {0, 9, 1, 2}},
                                         TInsertCase{"AtTheEnd", 3, 3, {0, 1, 2, 9}},
                                         TInsertCase{"BeyondTheEnd", 3, 4, {0, 1, 2}},
                                         TInsertCase{"Negative", 3, -1, {0, 1, 2}}),
                         [](const testing::TestParamInfo<TInsertCase>& Info) { return std::string(Info.param.Name); });

// AddImage returns the new image's index, or -1 when nothing was added, as with a list that has no
// images or a null pointer.
TEST(MultiImageTest, AddingCopiesAndReturnsTheIndex) {
  TMultiImage Multi;
  TMultiImage Empty;
  EXPECT_EQ(Multi.AddImage(&Empty), -1);
  EXPECT_EQ(Multi.AddImage(nullptr), -1);
  EXPECT_EQ(Multi.ImageCount(), 0);
  // Adding by size creates a blank 8x8 Gray8 image at index 0; the copied image then lands at
  // index 1 with Bits of its own.
  EXPECT_EQ(Multi.AddImage(8, 8, TImageFormat::Gray8), 0);
  TImageData Image = MarkedImage(5);
  EXPECT_EQ(Multi.AddImage(Image), 1);
  EXPECT_NE(Multi.DataArray()[1].Bits, Image.Bits);
  ReleaseImageData(Image);
  EXPECT_EQ(Mark(Multi.DataArray()[1]), 5);
  // The images of a list added to that same list.
  Multi.AddImages(Multi);
  // Only the two images present when the call starts are copied, giving four, with mark 5 at index
  // 3.
  EXPECT_EQ(Multi.ImageCount(), 4);
  EXPECT_EQ(Mark(Multi.DataArray()[3]), 5);
  EXPECT_TRUE(Multi.AllImagesValid());
}

// An even and an odd count are both tried, so the middle image of the odd list stays in place: 3
// images give 2,1,0.
TEST(MultiImageTest, ReverseAndExchange) {
  for (int Count : {4, 3}) {
    TMultiImage Multi;
    FillMarked(Multi, Count);
    Multi.ReverseImages();
    std::vector<int> Expected;
    for (int I = Count - 1; I >= 0; --I) Expected.push_back(I);
    EXPECT_EQ(Marks(Multi), Expected);
  }
  TMultiImage Multi;
  FillMarked(Multi, 3);
  // Index 3 lies outside a three-image list, so nothing is exchanged; swapping 0 and 2 then
  // reverses the ends.
  Multi.ExchangeImages(0, 3);
  EXPECT_EQ(Marks(Multi), (std::vector<int>{0, 1, 2}));
  Multi.ExchangeImages(0, 2);
  EXPECT_EQ(Marks(Multi), (std::vector<int>{2, 1, 0}));
}

// The source is destroyed before Copy is checked, showing that Copy owns its pixels; the active
// index 2 is copied too.
TEST(MultiImageTest, AssignMakesIndependentCopies) {
  auto Source = std::make_unique<TMultiImage>();
  FillMarked(*Source, 3);
  Source->SetActiveImage(2);
  TMultiImage Copy;
  Copy.Assign(Source.get());
  Source.reset();
  EXPECT_EQ(Marks(Copy), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Copy.ActiveImage(), 2);
  // Assigning a list to itself leaves it unchanged, nullptr clears it, and a TPersistent that is
  // not a list throws EConvertError.
  Copy.Assign(&Copy);
  EXPECT_EQ(Marks(Copy), (std::vector<int>{0, 1, 2}));
  Copy.Assign(nullptr);
  EXPECT_EQ(Copy.ImageCount(), 0);
  TPersistent Other;
  EXPECT_THROW(Copy.Assign(&Other), EConvertError);

  // Invalid records become placeholders; an empty array empties the list.
  TImageData Valid = MarkedImage(7);
  // The default-constructed record becomes a 16x16 placeholder, as the width check below shows.
  Copy.AssignFromArray({Valid, TImageData{}});
  ReleaseImageData(Valid);
  ASSERT_EQ(Copy.ImageCount(), 2);
  EXPECT_EQ(Mark(Copy.DataArray()[0]), 7);
  EXPECT_EQ(Copy.DataArray()[1].Width, 16);
  Copy.AssignFromArray({});
  EXPECT_EQ(Copy.ActiveImage(), -1);
  EXPECT_FALSE(Copy.Valid());
}

// An out-of-range GetImage returns a record with null Bits, and SetImage at index 9 is ignored.
TEST(MultiImageTest, GetAndSetImage) {
  TMultiImage Multi;
  FillMarked(Multi, 2);
  EXPECT_EQ(Multi.GetImage(5).Bits, nullptr);
  TImageData Image = MarkedImage(8, 6);
  Multi.SetImage(1, Image);
  Multi.SetImage(9, Image);
  ReleaseImageData(Image);
  EXPECT_EQ(Multi.GetImage(1).Width, 6);
  EXPECT_EQ(Mark(Multi.GetImage(1)), 8);
  Multi.SetImage(0, Multi.GetImage(0)); // a record replaced by a copy of itself
  // Mark 0 survives, so replacing a record with a copy of itself keeps its pixels.
  EXPECT_EQ(Mark(Multi.GetImage(0)), 0);
}

// 10 pixels of 3 bytes make 30-byte scanlines, so Scanline(2) is 60 bytes in and PixelPointer(3,1)
// is 30 + 3*3 = 39 bytes in.
TEST(MultiImageTest, CreateFromParamsAndPixelAccess) {
  auto Multi = TMultiImage::CreateFromParams(10, 5, TImageFormat::R8G8B8, 2);
  ASSERT_EQ(Multi->ImageCount(), 2);
  EXPECT_EQ(Multi->ActiveImage(), 0);
  EXPECT_EQ(Multi->ScanlineSize(), 30);
  const auto* Bits = static_cast<uint8_t*>(Multi->Bits());
  EXPECT_EQ(Multi->Scanline(2), Bits + 60);
  EXPECT_EQ(Multi->PixelPointer(3, 1), Bits + 39);
}

// Resize fires both events; Flip and Mirror fire only pixel events (1+2=3); RecreateImageData
// fires a size change and a fourth pixel change.
TEST(BaseImageTest, EventsFireAfterChanges) {
  TMultiImage Multi;
  Multi.SetImageCount(1);
  int SizeChanges = 0, PixelChanges = 0;
  Multi.SetOnDataSizeChanged([&](TBaseImage& Sender) {
    EXPECT_EQ(&Sender, &Multi);
    ++SizeChanges;
  });
  Multi.SetOnPixelsChanged([&](TBaseImage&) { ++PixelChanges; });
  Multi.Resize(8, 4, rfNearest);
  EXPECT_EQ(Multi.Width(), 8);
  EXPECT_EQ(SizeChanges, 1);
  EXPECT_EQ(PixelChanges, 1); // a size change is also a pixel change
  Multi.Flip();
  Multi.Mirror();
  EXPECT_EQ(PixelChanges, 3);
  Multi.RecreateImageData(3, 3, TImageFormat::Gray8);
  EXPECT_EQ(SizeChanges, 2);
  // The list's own operations stay silent.
  Multi.AddImage(2, 2, TImageFormat::Gray8);
  Multi.ClearAll();
  // The four pixel changes came from Resize, Flip, Mirror and RecreateImageData; AddImage and
  // ClearAll added none.
  EXPECT_EQ(SizeChanges, 2);
  EXPECT_EQ(PixelChanges, 4);
}

// Source holds one 8x2 image whose bytes are all 0x40, so any copied byte reads 0x40.
TEST(BaseImageTest, OperationsBetweenImagesNotifyTheDestination) {
  TMultiImage Source, Dest, NoImage;
  TImageData Marked = MarkedImage(0x40, 8);
  Source.AddImage(Marked);
  Source.SetActiveImage(0);
  ReleaseImageData(Marked);
  Dest.SetImageCount(1);
  int DestSizeChanges = 0, DestPixelChanges = 0;
  Dest.SetOnDataSizeChanged([&](TBaseImage&) { ++DestSizeChanges; });
  Dest.SetOnPixelsChanged([&](TBaseImage&) { ++DestPixelChanges; });

  // Copies the whole 8x2 rectangle into Dest's 16x16 placeholder at (1,1), which counts as a pixel
  // change but not a size change.
  Source.CopyTo(0, 0, 8, 2, &Dest, 1, 1);
  EXPECT_EQ(DestPixelChanges, 1);
  EXPECT_EQ(*static_cast<uint8_t*>(Dest.PixelPointer(1, 1)), 0x40);
  Source.StretchTo(0, 0, 8, 2, &Dest, 0, 0, 16, 16, rfNearest);
  EXPECT_EQ(DestPixelChanges, 2);
  // Fitting 8x2 into 4x4 keeps the aspect ratio and gives 4x1, which changes Dest's size once.
  Source.ResizeToFit(4, 4, rfNearest, &Dest);
  EXPECT_EQ(Dest.Width(), 4);
  EXPECT_EQ(Dest.Height(), 1);
  EXPECT_EQ(DestSizeChanges, 1);
  // Destinations without a current image take nothing.
  Source.CopyTo(0, 0, 8, 2, &NoImage, 0, 0);
  Source.ResizeToFit(4, 4, rfNearest, &NoImage);
  Source.ResizeToFit(4, 4, rfNearest, nullptr);
  // The calls on NoImage and nullptr complete without throwing, and NoImage stays empty.
  EXPECT_EQ(NoImage.ImageCount(), 0);
}

// Registers the test formats before each test; Dir supplies temporary file paths.
class ClassesFileTest : public testing::Test {
protected:
  void SetUp() override { RegisterTestFileFormats(); }
  TTempDir Dir;
};

TEST_F(ClassesFileTest, LoadMultiFromFileAndStream) {
  TDynImageDataArray Images = {MarkedImage(1), MarkedImage(2), MarkedImage(3)};
  const std::string Name = Dir.File("frames.tstm");
  WriteFileBytes(Name, MakeTestFileBytes("TSTM", Images));
  ReleaseImageDataArray(Images);

  auto Multi = TMultiImage::CreateFromFile(Name);
  EXPECT_EQ(Marks(*Multi), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Multi->ActiveImage(), 0);
  TMemoryStream Stream;
  // The .tsm2 extension selects the multi-image test format, so all three frames go into one
  // stream.
  ASSERT_TRUE(Multi->SaveMultiToStream(".tsm2", &Stream));
  Stream.SetPosition(0);
  TMultiImage FromStream;
  // Five placeholders beforehand show that a successful load replaces the whole list, leaving
  // marks 1,2,3.
  FromStream.SetImageCount(5);
  FromStream.LoadMultiFromStream(&Stream);
  EXPECT_EQ(Marks(FromStream), (std::vector<int>{1, 2, 3}));

  // Data no format recognises keeps the list as it was.
  WriteFileBytes(Dir.File("junk.tstm"), "junk");
  FromStream.LoadMultiFromFile(Dir.File("junk.tstm"));
  // The junk load changed nothing, so the three images remain.
  EXPECT_EQ(FromStream.ImageCount(), 3);
  // And a load error passes through with the list consistent afterwards.
  TMemoryStream Broken;
  // The bytes begin with the multi-image tag, so that format handles them, but its codec rejects
  // what follows and throws.
  Broken.WriteBuffer("TSTM\x05\0\0\0", 8);
  Broken.SetPosition(0);
  EXPECT_THROW(FromStream.LoadMultiFromStream(&Broken), EImagingError);
  // After the throw the list is empty with no current image, never half-loaded.
  EXPECT_EQ(FromStream.ImageCount(), 0);
  EXPECT_EQ(FromStream.ImageDataPointer(), nullptr);
}

// A failed LoadFromFile on an empty list returns false but leaves one 16x16 placeholder as the
// current record.
TEST_F(ClassesFileTest, LoadFromFileLoadsOneImageIntoTheCurrentRecord) {
  TMultiImage Multi;
  WriteFileBytes(Dir.File("junk.tst1"), "junk");
  EXPECT_FALSE(Multi.LoadFromFile(Dir.File("junk.tst1")));
  ASSERT_EQ(Multi.ImageCount(), 1);
  EXPECT_EQ(Multi.Width(), 16);

  TImageData Image = MarkedImage(4, 7);
  ASSERT_TRUE(SaveImageDataToFile(Dir.File("one.tst1"), Image));
  ReleaseImageData(Image);
  int SizeChanges = 0;
  Multi.SetOnDataSizeChanged([&](TBaseImage&) { ++SizeChanges; });
  // A successful load replaces the current record with the 7-wide image and fires one size change.
  ASSERT_TRUE(Multi.LoadFromFile(Dir.File("one.tst1")));
  EXPECT_EQ(Multi.Width(), 7);
  EXPECT_EQ(SizeChanges, 1);
  ASSERT_TRUE(Multi.SaveToFile(Dir.File("again.tstm")));
  // The first eight bytes may differ between the two formats; every byte after them must match.
  EXPECT_EQ(ReadFileBytes(Dir.File("again.tstm")).substr(8), ReadFileBytes(Dir.File("one.tst1")).substr(8));
}

} // namespace
