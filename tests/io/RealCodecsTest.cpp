// The framework with the registered GIF and PNG handlers and real files: registration order,
// detection across names and contents, the three I/O tables giving the same frames, and the
// combined rejection message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ImagingFileFormats.h"
#include "ImagingOperations.h"
#include "IoTestSupport.h"

namespace {

// The fixture paths hang off the source-directory macro supplied by the build.
const std::string SourceDir = TESSARY_SOURCE_DIR;
const std::string AnimatedGif = SourceDir + "/tests/fixtures/gif/local-palettes.gif";
const std::string PngFile = SourceDir + "/tests/fixtures/pngsuite/basn6a08.png";

class RealCodecsTest : public testing::Test {
protected:
  // Tests are skipped rather than failed when either handler is not registered or a fixture file
  // is absent.
  void SetUp() override {
    if (!FindFormatByExtension(".png") || !FindFormatByExtension(".gif"))
      GTEST_SKIP() << "the PNG and GIF handlers are not registered";
    if (!std::filesystem::exists(AnimatedGif) || !std::filesystem::exists(PngFile))
      GTEST_SKIP() << "fixture files are missing";
  }
  void TearDown() override {
    // Both arrays are released even after a failed assertion.
    ReleaseImageDataArray(Loaded);
    ReleaseImageDataArray(Other);
  }
  std::string CopyAs(const std::string& Source, const std::string& Name) {
    const std::string Target = Dir.File(Name);
    std::filesystem::copy_file(Source, Target);
    return Target;
  }
  void ExpectSameFrames() {
    ASSERT_EQ(Loaded.size(), Other.size());
    for (size_t I = 0; I < Loaded.size(); ++I) EXPECT_TRUE(SameImageData(Loaded[I], Other[I])) << "frame " << I;
  }
  TTempDir Dir;
  TDynImageDataArray Loaded, Other;
};

TEST_F(RealCodecsTest, PngRegistersBeforeGif) {
  ASSERT_GE(FileFormatList.size(), 2u);
  // FileFormatList keeps registration order, so PNG has to be first and GIF second.
  EXPECT_EQ(FileFormatList[0]->Extensions().front(), ".png");
  EXPECT_EQ(FileFormatList[1]->Extensions().front(), ".gif");
}

TEST_F(RealCodecsTest, ContentWinsOverAMisleadingName) {
  // Detection reads the contents: a PNG named .gif is found as .png and a GIF with a .dat name is
  // found as .gif.
  EXPECT_EQ(DetectFileFormat(CopyAs(PngFile, "picture.gif")), ".png");
  EXPECT_EQ(DetectFileFormat(CopyAs(AnimatedGif, "anim.dat")), ".gif");
  ASSERT_TRUE(LoadImageDataArrayFromFile(Dir.File("picture.gif"), Loaded));
  ASSERT_TRUE(LoadImageDataArrayFromFile(PngFile, Other));
  ExpectSameFrames();
}

TEST_F(RealCodecsTest, FileStreamAndMemoryGiveTheSameFrames) {
  ASSERT_TRUE(LoadImageDataArrayFromFile(AnimatedGif, Loaded));
  ASSERT_GT(Loaded.size(), 1u);
  TMemoryStream Stream;
  Stream.LoadFromFile(AnimatedGif);
  Stream.SetPosition(0);
  ASSERT_TRUE(LoadImageDataArrayFromStream(&Stream, Other));
  ExpectSameFrames();
  // Other is released before the memory load fills it again.
  ReleaseImageDataArray(Other);
  // Loads through the GIF handler directly from the stream's buffer, which is the memory table
  // path.
  ASSERT_TRUE(FindFormatByExtension(".gif")->LoadFromMemory(Stream.Memory(), int32_t(Stream.Size()), Other));
  ExpectSameFrames();

  // The first frame alone, the others released.
  TImageData First;
  ASSERT_TRUE(LoadImageDataFromFile(AnimatedGif, First));
  // Loading a single image yields the same data as frame 0 of the full array.
  EXPECT_TRUE(SameImageData(First, Loaded[0]));
  ReleaseImageData(First);
}

TEST_F(RealCodecsTest, SavesThroughTheTablesLoadBackAlike) {
  ASSERT_TRUE(LoadImageDataArrayFromFile(AnimatedGif, Loaded));
  // PNG holds several images in one file (APNG), so no numbered files appear.
  const std::string Name = Dir.File("a.png");
  ASSERT_TRUE(SaveImageDataArrayToFile(Name, Loaded));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("a000.png")));
  TMemoryStream Stream;
  ASSERT_TRUE(SaveImageDataArrayToStream(".png", &Stream, Loaded));
  // Saving to a stream must produce the same bytes as saving to a file.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Stream.Memory()), size_t(Stream.Size())), ReadFileBytes(Name));
  ASSERT_TRUE(LoadImageDataArrayFromFile(Name, Other));
  ExpectSameFrames();
}

TEST_F(RealCodecsTest, PngRejectionCombinesBothMessages) {
  try {
    // Forcing the PNG handler onto a GIF must throw one message that wraps the handler's own
    // rejection, naming the file, the extension and the format name.
    FindFormatByExtension(".png")->LoadFromFile(AnimatedGif, Loaded);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    EXPECT_EQ(E.Message(), "Error while loading images from file \"" + AnimatedGif +
                               "\" (file format: .png). Exception Message: File \"" + AnimatedGif +
                               "\" is not valid image in \"Portable Network Graphics\" format.");
  }
}

} // namespace
