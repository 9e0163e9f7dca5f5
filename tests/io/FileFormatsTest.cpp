// The file-format framework, driven by the test-only formats of TestFileFormats.h.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ImagingFileFormats.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "IoTestSupport.h"
#include "TestFileFormats.h"

namespace {

// Wraps a file name in double quotes, as the load and save error messages do.
std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }
// Formats a pointer with %p, which is how stream and memory sources are named in error messages.
std::string Address(const void* P) { return FormatText("%p", {P}); }

class FileFormatsTest : public testing::Test {
protected:
  // Three images of different sizes and two pixel formats, so a swapped order or a changed format
  // shows up in SameImageData.
  void SetUp() override {
    RegisterTestFileFormats();
    Images = {MakePatternImage(5, 4, TImageFormat::A8R8G8B8, 1), MakePatternImage(7, 3, TImageFormat::Gray8, 2),
              MakePatternImage(2, 9, TImageFormat::A8R8G8B8, 3)};
  }
  // Each test's source and loaded images are freed here, so tests need not release Loaded
  // themselves.
  void TearDown() override {
    ReleaseImageDataArray(Images);
    ReleaseImageDataArray(Loaded);
  }
  void WriteTestFile(const std::string& Name, const std::string& Magic, const TDynImageDataArray& Source) {
    WriteFileBytes(Name, MakeTestFileBytes(Magic, Source));
  }
  // Compares loaded images with the sources in order; a size mismatch ends only this helper,
  // through ASSERT.
  void ExpectLoadedEqualsImages(size_t Count) {
    ASSERT_EQ(Loaded.size(), Count);
    for (size_t I = 0; I < Count; ++I) EXPECT_TRUE(SameImageData(Loaded[I], Images[I])) << "image " << I;
  }
  TTempDir Dir;
  TDynImageDataArray Images;
  TDynImageDataArray Loaded;
};

// ---- Round trips through the three I/O tables ----

enum TTarget { ToFile, ToStream, ToMemory };

// Runs the same save-and-load through the file, stream and memory entry points.
class RoundTripTest : public FileFormatsTest, public testing::WithParamInterface<TTarget> {};

TEST_P(RoundTripTest, MultiImageSaveLoadsBackUnchanged) {
  TTestMultiFormat& Format = TestMultiFormat();
  switch (GetParam()) {
  case ToFile: {
    const std::string Name = Dir.File("three.tstm");
    ASSERT_TRUE(Format.SaveToFile(Name, Images));
    ASSERT_TRUE(Format.LoadFromFile(Name, Loaded));
    break;
  }
  case ToStream: {
    TMemoryStream Stream;
    Stream.WriteBuffer("prefix", 6); // the save starts at the stream's position
    ASSERT_TRUE(Format.SaveToStream(&Stream, Images));
    // Position 6 skips the prefix; the load reads from the stream's current position.
    Stream.SetPosition(6);
    ASSERT_TRUE(Format.LoadFromStream(&Stream, Loaded));
    break;
  }
  case ToMemory: {
    // 4096 bytes is more than needed; SaveToMemory writes the bytes actually used back into Size,
    // which must equal the exact file encoding.
    std::string Block(4096, '\0');
    int32_t Size = int32_t(Block.size());
    ASSERT_TRUE(Format.SaveToMemory(Block.data(), Size, Images));
    EXPECT_EQ(size_t(Size), MakeTestFileBytes("TSTM", Images).size());
    ASSERT_TRUE(Format.LoadFromMemory(Block.data(), Size, Loaded));
    break;
  }
  }
  // All three images come back unchanged and in order, whichever entry point was used.
  ExpectLoadedEqualsImages(3);
  // The codec's metadata arrives in the shared store.
  EXPECT_EQ(MetaValueAsInt(SharedMetadata->GetMetaByIdMulti("FrameDelay", 2)), TTestFileFormat::FrameDelayOf(2));
}

INSTANTIATE_TEST_SUITE_P(Tables, RoundTripTest, testing::Values(ToFile, ToStream, ToMemory),
                         [](const testing::TestParamInfo<TTarget>& Info) {
                           return std::string(Info.param == ToFile ? "File" : Info.param == ToStream ? "Stream" : "Memory");
                         });

// A stale item set before the load is gone afterwards while the codec's FrameDelay is present, so
// each load starts from an empty store.
TEST_F(FileFormatsTest, EveryLoadStartsWithAnEmptyMetadataStore) {
  SharedMetadata->SetMetaItem("Stale", 1);
  const std::string Name = Dir.File("one.tst1");
  WriteTestFile(Name, "TST1", {Images[0]});
  ASSERT_TRUE(LoadImageDataArrayFromFile(Name, Loaded));
  EXPECT_FALSE(SharedMetadata->HasMetaItem("Stale"));
  EXPECT_TRUE(SharedMetadata->HasMetaItem("FrameDelay"));
}

// ---- Registry and detection ----

TEST_F(FileFormatsTest, ExtensionsKeepTheirDotAndIgnoreCase) {
  // Lookup needs the leading dot and ignores case, so "tst1" without its dot finds nothing.
  EXPECT_EQ(FindFormatByExtension(".TST1"), &TestSingleFormat());
  EXPECT_EQ(FindFormatByExtension(".tsm2"), &TestMultiFormat());
  EXPECT_EQ(FindFormatByExtension("tst1"), nullptr);
  EXPECT_EQ(TestMultiFormat().Masks(), (std::vector<std::string>{"*.tstm", "*.tsm2"}));
  // Only the final file name's extension counts: the ".tstm" directory is ignored and ".TST1"
  // matches regardless of case, while ".tst" matches no format.
  EXPECT_EQ(FindFormatForFileName("/some/dir.tstm/IMAGE.TST1"), &TestSingleFormat());
  EXPECT_EQ(FindFormatForFileName("image.tst"), nullptr);
}

// Magic is the tag written in front of the image data, and Expected is the detected extension, or
// "" when nothing matches.
struct TDetectCase {
  const char* Name;
  const char* FileName;
  const char* Magic; // "" for bytes no format knows
  const char* Expected;
};

class DetectTest : public FileFormatsTest, public testing::WithParamInterface<TDetectCase> {};

// The result follows the content: a .tst1 name holding TSTM data yields .tstm, a file with an
// unknown or no extension is still recognised, and unknown bytes yield "".
TEST_P(DetectTest, NameFirstThenContent) {
  const TDetectCase& Case = GetParam();
  const std::string Name = Dir.File(Case.FileName);
  if (*Case.Magic)
    WriteTestFile(Name, Case.Magic, {Images[0]});
  else
    WriteFileBytes(Name, "not an image at all");
  EXPECT_EQ(DetectFileFormat(Name), Case.Expected);
  TMemoryStream Stream;
  Stream.LoadFromFile(Name);
  Stream.SetPosition(0);
  EXPECT_EQ(DetectStreamFormat(&Stream), Case.Expected);
  // Stream detection leaves the position where it found it, so a load can follow directly.
  EXPECT_EQ(Stream.Position(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DetectTest,
    testing::Values(TDetectCase{"MaskAndContent", "a.tst1", "TST1", ".tst1"},
                    TDetectCase{"SecondMask", "a.tsm2", "TSTM", ".tstm"},
                    TDetectCase{"ContentUnderAnotherFormatsName", "a.tst1", "TSTM", ".tstm"},
                    TDetectCase{"UnknownExtension", "a.xyz", "TST1", ".tst1"},
                    TDetectCase{"NoExtension", "noext", "TSTM", ".tstm"},
                    TDetectCase{"UnknownContent", "a.tst1", "", ""}),
    [](const testing::TestParamInfo<TDetectCase>& Info) { return std::string(Info.param.Name); });

// Both loads return false for unknown data, and the target keeps its previous image with the same
// Bits.
TEST_F(FileFormatsTest, UnrecognisedDataIsFalseAndLeavesTheTargetAlone) {
  const std::string Name = Dir.File("junk.tst1");
  WriteFileBytes(Name, "junk");
  Loaded = {MakePatternImage(3, 3, TImageFormat::A8R8G8B8, 9)};
  const void* Bits = Loaded[0].Bits;
  EXPECT_FALSE(LoadImageDataArrayFromFile(Name, Loaded));
  ASSERT_EQ(Loaded.size(), 1u);
  EXPECT_EQ(Loaded[0].Bits, Bits);
  TImageData Single = Loaded[0];
  EXPECT_FALSE(LoadImageDataFromFile(Name, Single));
  EXPECT_EQ(Single.Bits, Bits);
}

// A missing file throws EFOpenError itself, not wrapped in EImagingError.
TEST_F(FileFormatsTest, MissingFileRaisesTheFileErrorUnchanged) {
  EXPECT_THROW(DetectFileFormat(Dir.File("missing.tst1")), EFOpenError);
  EXPECT_THROW(LoadImageDataArrayFromFile(Dir.File("missing.tst1"), Loaded), EFOpenError);
}

// From a three-image file, the single-image loads keep only the first image, both from a file and
// from a stream.
TEST_F(FileFormatsTest, SingleImageLoadTakesTheFirstImage) {
  const std::string Name = Dir.File("three.tstm");
  WriteTestFile(Name, "TSTM", Images);
  TImageData Image = MakePatternImage(2, 2, TImageFormat::Gray8, 5); // released by the load
  ASSERT_TRUE(LoadImageDataFromFile(Name, Image));
  EXPECT_TRUE(SameImageData(Image, Images[0]));
  ReleaseImageData(Image);
  TMemoryStream Stream;
  Stream.LoadFromFile(Name);
  Stream.SetPosition(0);
  ASSERT_TRUE(LoadImageDataFromStream(&Stream, Image));
  EXPECT_TRUE(SameImageData(Image, Images[0]));
  ReleaseImageData(Image);
}

// ---- Failure messages ----

TEST_F(FileFormatsTest, FileLoadFailuresAreWrappedWithFileAndFormat) {
  // Cutting ten bytes makes the codec fail partway; its message is appended to a prefix naming the
  // file and the detected format.
  const std::string Name = Dir.File("broken.tst1");
  std::string Bytes = MakeTestFileBytes("TST1", {Images[0]});
  Bytes.resize(Bytes.size() - 10);
  WriteFileBytes(Name, Bytes);
  const std::string Load = "Error while loading images from file " + Quoted(Name) + " (file format: .tst1).";
  try {
    LoadImageDataArrayFromFile(Name, Loaded);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    EXPECT_EQ(E.Message(), Load + " Exception Message: Test codec: truncated data");
  }
  // Unlike unrecognised data, a load that fails partway leaves the list empty.
  EXPECT_TRUE(Loaded.empty());

  // Content that the chosen handler rejects.
  const std::string Other = Dir.File("other.tst1");
  // Loading TSTM data directly through the single-image format skips detection, so that format
  // rejects the file and names itself in the message.
  WriteTestFile(Other, "TSTM", {Images[0]});
  try {
    TestSingleFormat().LoadFromFile(Other, Loaded);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    EXPECT_EQ(E.Message(), "Error while loading images from file " + Quoted(Other) +
                               " (file format: .tst1). Exception Message: File " + Quoted(Other) +
                               " is not valid image in \"Test single-image format\" format.");
  }
}

// Five junk bytes come before a TSTM file, and the load starts at offset 5.
TEST_F(FileFormatsTest, FailedStreamLoadRestoresThePositionAndReleasesTheList) {
  TMemoryStream Stream;
  Stream.WriteBuffer("junk!", 5);
  std::string Bytes = MakeTestFileBytes("TSTM", Images);
  Bytes[11] = char(0xFF); // the first width becomes negative
  Stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  Stream.SetPosition(5);
  Loaded = {MakePatternImage(3, 3, TImageFormat::A8R8G8B8, 9)};
  try {
    LoadImageDataArrayFromStream(&Stream, Loaded);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    EXPECT_EQ(E.Message(), "Error while loading images from stream " + Address(&Stream) +
                               " (file format: .tstm). Exception Message: Test codec: bad header");
  }
  // After the failure the position is back at 5 and the old contents of Loaded were released.
  EXPECT_EQ(Stream.Position(), 5);
  EXPECT_TRUE(Loaded.empty());

  // From position 0 the junk bytes come first, so the multi-image format rejects the stream and
  // still restores the position to 0.
  Stream.SetPosition(0);
  try {
    TestMultiFormat().LoadFromStream(&Stream, Loaded);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    EXPECT_EQ(E.Message(), "Error while loading images from stream " + Address(&Stream) +
                               " (file format: .tstm). Exception Message: Stream " + Address(&Stream) +
                               " does not contain valid image in \"Test multi-image format\" format.");
  }
  EXPECT_EQ(Stream.Position(), 0);
}

TEST_F(FileFormatsTest, MemoryLoadRejectionNamesBlockAndSize) {
  const std::string Block = "definitely not TSTM";
  try {
    TestMultiFormat().LoadFromMemory(Block.data(), int32_t(Block.size()), Loaded);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    // 19 is Block's length in bytes; the inner message repeats this text with a capital M.
    const std::string Memory = "memory " + Address(Block.data()) + " (19 Bytes)";
    EXPECT_EQ(E.Message(), "Error while loading images from " + Memory +
                               " (file format: .tstm). Exception Message: M" + Memory.substr(1) +
                               " does not contain valid image in \"Test multi-image format\" format.");
  }
}

// A stream whose position equals its size counts as empty, and both the list load and the single
// load report this before any format is tried.
TEST_F(FileFormatsTest, EmptyStreamIsReportedBeforeDetection) {
  TMemoryStream Stream;
  Stream.WriteBuffer("TSTM", 4); // position now equals the size
  // The unary plus turns each captureless lambda into a function pointer, so both fit one
  // initializer list.
  for (auto Load : {+[](TStream* S, TDynImageDataArray& L) { return LoadImageDataArrayFromStream(S, L); },
                    +[](TStream* S, TDynImageDataArray&) {
                      TImageData Image;
                      return LoadImageDataFromStream(S, Image);
                    }}) {
    try {
      Load(&Stream, Loaded);
      ADD_FAILURE() << "no error";
    } catch (const EImagingError& E) {
      EXPECT_EQ(E.Message(), "Input stream has no data. Check Position property.");
    }
  }
}

// The second image gets the width the test codec refuses, so the save fails after it has started,
// and the message shows that width as 13.
TEST_F(FileFormatsTest, SaveFailuresKeepTheErrorClassAndRestoreTheStream) {
  ReleaseImageData(Images[1]);
  Images[1] = MakePatternImage(TTestFileFormat::UnwritableWidth, 2, TImageFormat::A8R8G8B8, 4);
  TMemoryStream Stream;
  Stream.WriteBuffer("keep", 4);
  try {
    SaveImageDataArrayToStream(".tstm", &Stream, Images);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    EXPECT_EQ(E.Message(), "Error while saving images to stream " + Address(&Stream) +
                               " (file format: .tstm). Exception Message: Test codec: cannot write width 13");
  }
  // The position returns to 4, the end of the "keep" prefix, after the failed save.
  EXPECT_EQ(Stream.Position(), 4);
  const std::string Name = Dir.File("fail.tstm");
  try {
    // A file save chosen by the .tstm extension wraps the same codec error, with the quoted file
    // name.
    SaveImageDataArrayToFile(Name, Images);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    EXPECT_EQ(E.Message(), "Error while saving images to file " + Quoted(Name) +
                               " (file format: .tstm). Exception Message: Test codec: cannot write width 13");
  }
}

// The content selects the bare format, which can neither load nor save, and each refusal names the
// format in quotes.
TEST_F(FileFormatsTest, BaseOperationsRefuseLoadingAndSaving) {
  const std::string Name = Dir.File("x.bare");
  WriteFileBytes(Name, "BARE and more");
  try {
    LoadImageDataArrayFromFile(Name, Loaded);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    EXPECT_EQ(E.Message(), "Error while loading images from file " + Quoted(Name) +
                               " (file format: .bare). Exception Message: Image Format \"Test bare format\" does "
                               "not support loading images.");
  }
  TMemoryStream Stream;
  try {
    TestBareFormat().SaveToStream(&Stream, Images);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    EXPECT_EQ(E.Message(), "Error while saving images to stream " + Address(&Stream) +
                               " (file format: .bare). Exception Message: Image Format \"Test bare format\" does "
                               "not support saving images.");
  }
}

// ---- Saving ----

TEST_F(FileFormatsTest, SingleImageFormatSplitsAListIntoNumberedFiles) {
  // A single-image format given three images writes a000.tst1, a001.tst1 and a002.tst1 through the
  // %.3d pattern, never the name it was given.
  ASSERT_TRUE(SaveImageDataArrayToFile(Dir.File("a.tst1"), Images));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("a.tst1")));
  for (int I = 0; I < 3; ++I) {
    const std::string Name = Dir.File(FormatText("a%.3d.tst1", {I}));
    ASSERT_TRUE(LoadImageDataArrayFromFile(Name, Loaded)) << Name;
    ASSERT_EQ(Loaded.size(), 1u);
    EXPECT_TRUE(SameImageData(Loaded[0], Images[size_t(I)]));
  }
  // A multi-image format keeps the list in one file.
  ASSERT_TRUE(SaveImageDataArrayToFile(Dir.File("b.tstm"), Images));
  // A multi-image format writes no numbered files.
  EXPECT_FALSE(std::filesystem::exists(Dir.File("b000.tstm")));
  ASSERT_TRUE(LoadImageDataArrayFromFile(Dir.File("b.tstm"), Loaded));
  ExpectLoadedEqualsImages(3);
}

TEST_F(FileFormatsTest, SingleImageSaveWritesTheImageAlone) {
  // One image saved under a multi-image name gives a one-image TSTM file, and the .tst1 stream
  // save gives TST1 bytes.
  ASSERT_TRUE(SaveImageDataToFile(Dir.File("one.tstm"), Images[2]));
  TMemoryStream Stream;
  ASSERT_TRUE(SaveImageDataToStream(".tst1", &Stream, Images[2]));
  EXPECT_EQ(ReadFileBytes(Dir.File("one.tstm")), MakeTestFileBytes("TSTM", {Images[2]}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Stream.Memory()), size_t(Stream.Size())),
            MakeTestFileBytes("TST1", {Images[2]}));
}

// An empty list, a list holding an invalid record, and an unknown extension all return false, and
// no file is created.
TEST_F(FileFormatsTest, NothingToSaveGivesFalseAndNoFile) {
  const std::string Name = Dir.File("empty.tstm");
  EXPECT_FALSE(SaveImageDataArrayToFile(Name, {}));
  TDynImageDataArray WithInvalid = {Images[0], TImageData{}};
  EXPECT_FALSE(SaveImageDataArrayToFile(Name, WithInvalid));
  EXPECT_FALSE(std::filesystem::exists(Name));
  EXPECT_FALSE(SaveImageDataToFile(Dir.File("x.unknown"), Images[0]));
}

// Index is passed in and ExpectedIndex is what BeginSave leaves in it; First and Last are the
// range a multi-image format will write.
struct TBeginSaveCase {
  const char* Name;
  bool Multi;
  int32_t Index;
  int32_t ExpectedIndex;
  int32_t First, Last; // multi-image formats only
};

class BeginSaveTest : public FileFormatsTest, public testing::WithParamInterface<TBeginSaveCase> {};

// Single-image formats reset an out-of-range index to 0; multi-image formats take all of 0..2 for
// -1, only the given image for a valid index, and fall back to 0..0 beyond the end.
TEST_P(BeginSaveTest, ChoosesWhatTheSaveWrites) {
  const TBeginSaveCase& Case = GetParam();
  TTestFileFormat& Format = Case.Multi ? static_cast<TTestFileFormat&>(TestMultiFormat()) : TestSingleFormat();
  int32_t Index = Case.Index;
  EXPECT_TRUE(Format.CallBeginSave(Images, Index));
  EXPECT_EQ(Index, Case.ExpectedIndex);
  if (Case.Multi) {
    EXPECT_EQ(Format.FirstIdx(), Case.First);
    EXPECT_EQ(Format.LastIdx(), Case.Last);
  }
}

INSTANTIATE_TEST_SUITE_P(Indexes, BeginSaveTest,
                         testing::Values(TBeginSaveCase{"SingleInRange", false, 2, 2, 0, 0},
                                         TBeginSaveCase{"SingleBeyondTheEnd", false, 5, 0, 0, 0},
                                         TBeginSaveCase{"SingleNegative", false, -1, 0, 0, 0},
                                         TBeginSaveCase{"MultiAll", true, -1, 0, 0, 2},
                                         TBeginSaveCase{"MultiOne", true, 1, 1, 1, 1},
                                         TBeginSaveCase{"MultiBeyondTheEnd", true, 5, 0, 0, 0}),
                         [](const testing::TestParamInfo<TBeginSaveCase>& Info) { return std::string(Info.param.Name); });

// An empty list cannot start a save.
TEST_F(FileFormatsTest, BeginSaveRefusesAnEmptyList) {
  int32_t Index = 0;
  EXPECT_FALSE(TestMultiFormat().CallBeginSave({}, Index));
}

// A8R8G8B8 is accepted as is, so Compatible shares the source Bits and MustBeFreed is false;
// R8G8B8 becomes a new A8R8G8B8 copy that the caller must free.
TEST_F(FileFormatsTest, MakeCompatibleConvertsOnlyWhatTheFormatCannotTake) {
  TTestMultiFormat& Format = TestMultiFormat();
  TImageData Compatible;
  bool MustBeFreed = true;
  ASSERT_TRUE(Format.MakeCompatible(Images[0], Compatible, MustBeFreed));
  EXPECT_FALSE(MustBeFreed);
  EXPECT_EQ(Compatible.Bits, Images[0].Bits);

  TImageData Rgb = MakePatternImage(4, 4, TImageFormat::R8G8B8, 6);
  ASSERT_TRUE(Format.MakeCompatible(Rgb, Compatible, MustBeFreed));
  EXPECT_TRUE(MustBeFreed);
  EXPECT_EQ(Compatible.Format, TImageFormat::A8R8G8B8);
  ReleaseImageData(Compatible);

  // The save-format option forces a conversion even of an accepted image.
  SaveOverrideFormat = int32_t(TImageFormat::Gray8);
  ASSERT_TRUE(Format.MakeCompatible(Rgb, Compatible, MustBeFreed));
  // The option is global, so it is reset right after the call, before the checks, to keep it from
  // reaching other tests.
  SaveOverrideFormat = 0;
  EXPECT_TRUE(MustBeFreed);
  EXPECT_EQ(Compatible.Format, TImageFormat::Gray8);
  ReleaseImageData(Compatible);
  ReleaseImageData(Rgb);
}

TEST_F(FileFormatsTest, LoadFormatOptionConvertsEveryLoadedImage) {
  const std::string Name = Dir.File("three.tstm");
  WriteTestFile(Name, "TSTM", Images);
  LoadOverrideFormat = int32_t(TImageFormat::R8G8B8);
  const bool Result = LoadImageDataArrayFromFile(Name, Loaded);
  // The result is stored and the global option reset before the assertions, so a failed ASSERT
  // cannot leave the option set.
  LoadOverrideFormat = 0;
  ASSERT_TRUE(Result);
  ASSERT_EQ(Loaded.size(), 3u);
  // Every image is converted, the Gray8 one included.
  for (const TImageData& Image : Loaded) EXPECT_EQ(Image.Format, TImageFormat::R8G8B8);
}

} // namespace
