// Helpers shared by the window's tests: scratch folders, fixture paths and the command line.
#pragma once

#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under /tmp, removed with everything in it when the object goes.
class TScratchFolder {
public:
  TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  ~TScratchFolder();
  // The folder's path with a trailing '/'.
  const std::string& Path() const { return FPath; }

private:
  std::string FPath;
};

std::string FixturePath(const std::string& Name); // under tests/fixtures/app/
std::string ReadTextFile(const std::string& Path);
void WriteTextFile(const std::string& Path, const std::string& Text);
void CopyFile(const std::string& From, const std::string& To);
std::vector<std::string> FilesIn(const std::string& Folder); // names only, sorted

// Runs the command-line program with Arguments to its end: a test failure, with what it printed
// on standard error, unless it succeeds.
void RunCliToSuccess(const QStringList& Arguments);

// Sets an environment variable for the life of the object, restoring the old value after.
class TScopedEnv {
public:
  TScopedEnv(const char* Name, const std::string& Value);
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;
  ~TScopedEnv();

private:
  std::string FName;
  bool FHadValue = false;
  std::string FOldValue;
};

// Writes a GIF of Width x Height frames, each filled with one opaque colour (0xRRGGBB) and shown
// for its delay in milliseconds (a multiple of 10, as GIF keeps hundredths). Loops is the loop
// count the file stores (0: forever); -1 writes none.
void WriteColourGif(const std::string& Path, const std::vector<uint32_t>& Colours,
                    const std::vector<int>& DelaysMs, int32_t Loops = 0, int32_t Width = 8, int32_t Height = 8);
// The same frames as an animated PNG.
void WriteColourApng(const std::string& Path, const std::vector<uint32_t>& Colours,
                     const std::vector<int>& DelaysMs);
