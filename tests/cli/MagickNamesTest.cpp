// --engine magick with file names that mean something to ImageMagick ("%d" numbers outputs,
// "[0]" picks frames, "png:" names a format): the tools see only plain names, so the sheet gets
// exactly the input's name with ".png" and nothing else appears.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(MagickNames, AreTakenLiterally) {
  if (!ImageMagickAvailable()) GTEST_SKIP() << "ImageMagick 6 is not installed";
  TScratchFolder Scratch;
  fs::copy_file(SheetFixture("walk.gif"), Scratch.File("walk.gif"));
  ASSERT_EQ(RunCli({"sheet", "walk.gif"}, Scratch.Path()).Code, 0);
  const TRgbaImage Expected = ReadPngWithLibpng(Scratch.File("walk.png"));
  for (const std::string Stem : {"pct%d", "frame[0]", "png:odd"}) {
    fs::create_directory(Scratch.File("in"));
    fs::copy_file(SheetFixture("walk.gif"), Scratch.File("in/" + Stem + ".gif"));
    const TCliRun R = RunCli({"sheet", "in/" + Stem + ".gif", "--engine", "magick", "-q"}, Scratch.Path());
    EXPECT_EQ(R.Code, 0) << Stem << ": " << R.Out << R.Err;
    std::vector<std::string> Left;
    for (const auto& Entry : fs::directory_iterator(Scratch.File("in"))) Left.push_back(Entry.path().filename().string());
    std::sort(Left.begin(), Left.end());
    EXPECT_EQ(Left, (std::vector<std::string>{Stem + ".gif", Stem + ".png"})) << Stem;
    if (fs::exists(Scratch.File("in/" + Stem + ".png"))) {
      EXPECT_EQ(CountDifferentPixels(ReadPngWithLibpng(Scratch.File("in/" + Stem + ".png")), Expected), 0) << Stem;
    }
    fs::remove_all(Scratch.File("in"));
  }
}

} // namespace
