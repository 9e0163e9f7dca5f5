/*
 * Implements the shared test helpers. TScratchFolder makes a unique folder with mkdtemp and
 * removes it recursively when destroyed; small functions read, write, copy and list files.
 * TScopedEnv overrides an environment variable and restores it on scope exit. WriteColourGif
 * builds one solid frame per colour, attaches per-frame delays and an optional loop count as
 * metadata for saving, saves, then clears that metadata; WriteColourApng writes such a GIF first
 * and re-saves its frames under Path. Each call into the imaging core holds ImagingCoreMutex.
 */
#include "AppTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>
#include <stdexcept>

#include <QProcess>
#include <gtest/gtest.h>

#include "ImagingCoreLock.h"
#include "ImagingFileFormats.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"

TScratchFolder::TScratchFolder() {
  // mkdtemp rewrites the six X's in place, so the template must be a writable array.
  char Template[] = "/tmp/tessary-app-test-XXXXXX";
  if (::mkdtemp(Template) == nullptr)
    throw std::runtime_error("cannot create a scratch folder");
  // The trailing '/' lets callers append a file name directly.
  FPath = std::string(Template) + "/";
}

TScratchFolder::~TScratchFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code Error;
  std::filesystem::remove_all(FPath, Error);
}

std::string FixturePath(const std::string& Name) {
  return std::string(TESSARY_SOURCE_DIR) + "/tests/fixtures/app/" + Name;
}

std::string ReadTextFile(const std::string& Path) {
  std::ifstream Stream(Path, std::ios::binary);
  std::ostringstream Text;
  Text << Stream.rdbuf();
  return Text.str();
}

void WriteTextFile(const std::string& Path, const std::string& Text) {
  std::ofstream Stream(Path, std::ios::binary);
  Stream << Text;
}

void CopyFile(const std::string& From, const std::string& To) {
  std::filesystem::copy_file(From, To, std::filesystem::copy_options::overwrite_existing);
}

// Only the folder's own entries are listed; sorting gives a fixed order, since
// directory_iterator's order is unspecified.
std::vector<std::string> FilesIn(const std::string& Folder) {
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder))
    Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

TScopedEnv::TScopedEnv(const char* Name, const std::string& Value) : FName(Name) {
  // Remembering whether the variable existed lets the destructor tell "unset" apart from "set to
  // empty".
  if (const char* Old = std::getenv(Name)) {
    FHadValue = true;
    FOldValue = Old;
  }
  ::setenv(Name, Value.c_str(), 1);
}

TScopedEnv::~TScopedEnv() {
  if (FHadValue)
    ::setenv(FName.c_str(), FOldValue.c_str(), 1);
  else
    ::unsetenv(FName.c_str());
}

void WriteColourGif(const std::string& Path, const std::vector<uint32_t>& Colours,
                    const std::vector<int>& DelaysMs, int32_t Loops, int32_t Width, int32_t Height) {
  std::lock_guard Lock(ImagingCoreMutex());
  TDynImageDataArray Frames(Colours.size());
  // Clears any items left from an earlier save so they cannot reach this file.
  SharedMetadata->ClearMetaItemsForSaving();
  for (size_t Index = 0; Index < Colours.size(); ++Index) {
    CreateImageData(Width, Height, TImageFormat::A8R8G8B8, Frames[Index]);
    // Forces alpha to 0xFF, e.g. 0x00FF00 becomes 0xFF00FF00.
    const uint32_t Pixel = 0xFF000000u | Colours[Index];
    FillImageRect(Frames[Index], 0, 0, Width, Height, &Pixel);
    // DelaysMs is indexed by frame, so it needs at least as many entries as Colours.
    SharedMetadata->SetMetaItemForSaving("FrameDelay", int32_t(DelaysMs[Index]), int32_t(Index));
  }
  if (Loops >= 0)
    SharedMetadata->SetMetaItemForSaving("AnimationLoops", Loops);
  const bool Saved = SaveImageDataArrayToFile(Path, Frames);
  // Cleared before the failure check, so a throw still leaves no items for the next save.
  SharedMetadata->ClearMetaItemsForSaving();
  ReleaseImageDataArray(Frames);
  if (!Saved)
    throw std::runtime_error("cannot write " + Path);
}

void WriteColourApng(const std::string& Path, const std::vector<uint32_t>& Colours,
                     const std::vector<int>& DelaysMs) {
  // The intermediate sits beside the target, e.g. "a.png.source.gif".
  const std::string Gif = Path + ".source.gif";
  // Must run before this function locks, because WriteColourGif takes the same lock itself.
  WriteColourGif(Gif, Colours, DelaysMs);
  std::lock_guard Lock(ImagingCoreMutex());
  TDynImageDataArray Frames;
  // The save runs only if the load succeeded.
  const bool Converted = LoadImageDataArrayFromFile(Gif, Frames) && SaveImageDataArrayToFile(Path, Frames);
  ReleaseImageDataArray(Frames);
  // The intermediate is removed whether or not the conversion worked.
  std::filesystem::remove(Gif);
  if (!Converted)
    throw std::runtime_error("cannot write " + Path);
}

void RunCliToSuccess(const QStringList& Arguments) {
  QProcess Cli;
  Cli.start(QStringLiteral(TESSARY_CLI), Arguments);
  // A timeout of -1 waits with no limit; a fatal assertion here ends only this helper, so callers
  // continue unless they check for failures.
  ASSERT_TRUE(Cli.waitForFinished(-1));
  ASSERT_EQ(Cli.exitCode(), 0) << Cli.readAllStandardError().toStdString();
}
