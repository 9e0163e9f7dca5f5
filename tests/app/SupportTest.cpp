/*
 * Exercises small support routines one by one: building the version text, loading a named bitmap
 * from the resources into a QImage, creating folder paths, laying out the application's folder
 * tree and picking its default place from the environment. Tests that touch the disk work inside a
 * TScratchFolder and then check the names FilesIn reports.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "AppTestSupport.h"
#include "ZulConsts.h"
#include "ZulFuncVer.h"
#include "ZulGraphics.h"

namespace fs = std::filesystem;

TEST(VersionString, ShowsMajorMinorAndReleaseButNotTheBuild) {
  EXPECT_EQ(FormatVersionString(2, 5, 13), "2.5.13");
  EXPECT_EQ(FormatVersionString(0, 0, 0), "0.0.0");
  EXPECT_EQ(GetVersionString(), "1.0.0"); // the project's version 1.0.0.0
}

TEST(LoadBitmapFromResource, CheckerboardTileIsFoundWhateverTheLetterCase) {
  QImage Tile;
  ASSERT_TRUE(LoadBitmapFromResource(Tile, "GridBW"));
  ASSERT_EQ(Tile.size(), QSize(16, 16));
  // The tile has four 8 x 8 quarters: a pixel is white when it lies in the same half both across
  // and down, so (0,0) and (8,8) are white while (8,0) and (0,8) are gray.
  const QRgb White = 0xFFFFFFFF, Gray = 0xFFDFDFDF;
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 16; ++X)
      ASSERT_EQ(Tile.pixel(X, Y), (X < 8) == (Y < 8) ? White : Gray) << X << "," << Y;
}

TEST(LoadBitmapFromResource, MissingResourceGivesAnEmptyBitmap) {
  // Starting from a real 4 x 4 image shows that a failed load empties the bitmap instead of
  // leaving the old picture in place.
  QImage Bitmap(4, 4, QImage::Format_ARGB32);
  EXPECT_FALSE(LoadBitmapFromResource(Bitmap, "NoSuchResource"));
  EXPECT_TRUE(Bitmap.isNull());
}

TEST(EnsureDirectory, CreatesMissingParentsAndLeavesExistingFoldersAlone) {
  TScratchFolder Root;
  const std::string Nested = Root.Path() + "a/b/c/";
  EXPECT_TRUE(EnsureDirectory(Nested));
  EXPECT_TRUE(fs::is_directory(Nested));
  WriteTextFile(Nested + "keep", "x");
  EXPECT_TRUE(EnsureDirectory(Nested));
  EXPECT_EQ(ReadTextFile(Nested + "keep"), "x");
  // An empty path counts as success, while a path that runs through a plain file cannot become
  // folders and fails.
  EXPECT_TRUE(EnsureDirectory(""));
  WriteTextFile(Root.Path() + "file", "");
  EXPECT_FALSE(EnsureDirectory(Root.Path() + "file/sub/"));
}

TEST(ApplicationFolders, TmpIsCreatedFromTheSecondStartOn) {
  TScratchFolder Root;
  const std::string App = Root.Path() + "Dexlo/ZUL/App/";
  InitApplicationFolders(App);
  // DownloadFolder is only recorded as a path: no Download entry appears after either call.
  EXPECT_EQ(FilesIn(App), (std::vector<std::string>{"Backup", "Documents", "snap"}));
  InitApplicationFolders(App);
  EXPECT_EQ(FilesIn(App), (std::vector<std::string>{"Backup", "Documents", "snap", "tmp"}));
  EXPECT_EQ(DownloadFolder, App + "Download/");
  EXPECT_EQ(TempFolder, App + "tmp/");
}

TEST(ApplicationFolders, LiveUnderTheUsersDataFolder) {
  {
    TScopedEnv DataHome("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(DefaultApplicationFolder(), "/data/home/Dexlo/ZUL/App/");
  }
  {
    // A relative XDG_DATA_HOME is to be ignored, as the XDG rules say.
    TScopedEnv DataHome("XDG_DATA_HOME", "relative");
    TScopedEnv Home("HOME", "/home/user");
    EXPECT_EQ(DefaultApplicationFolder(), "/home/user/.local/share/Dexlo/ZUL/App/");
  }
}
