// Shared helpers of the sprite-sheet tests: PNG files decoded by libpng (a reader independent of
// ours), ImageMagick runs without a shell, and a scratch folder per test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TRgbaImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels; // R, G, B, A per pixel, rows top to bottom

  const uint8_t* At(int32_t X, int32_t Y) const { return Pixels.data() + (size_t(Y) * size_t(Width) + size_t(X)) * 4; }
  TRgbaImage Crop(int32_t X, int32_t Y, int32_t W, int32_t H) const;
};

// Decodes FileName with libpng's simplified API into 8-bit RGBA; fails the test when it cannot.
TRgbaImage ReadPngWithLibpng(const std::string& FileName);

// Pixels that differ; two fully transparent pixels are equal whatever colour they carry, since
// encoders are free to store anything there.
int64_t CountDifferentPixels(const TRgbaImage& A, const TRgbaImage& B);

// Runs a program with Arguments (no shell); returns its exit status, -1 when it could not run.
// Output is captured into Output when given.
int RunProgram(const std::vector<std::string>& Arguments, std::string* Output = nullptr);

bool ImageMagickAvailable();

// `montage INPUT -coalesce -tile Nx -geometry +0+0 -background none OUT`: ImageMagick's own
// composition laid out in one run.
void MontageOneRun(const std::string& Input, int32_t Columns, const std::string& Output);
// The window's pipeline: `convert SRC -coalesce TMP.gif`, then `montage TMP.gif ... OUT`.
void MontageTwoRuns(const std::string& Input, int32_t Columns, const std::string& Temp, const std::string& Output);

// A fresh, empty folder under the system's temporary folder, removed again by the destructor.
class TScratchFolder {
public:
  TScratchFolder();
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  const std::string& Path() const { return FPath; }
  std::string File(const std::string& Name) const { return FPath + "/" + Name; }
  std::vector<std::string> List() const;

private:
  std::string FPath;
};

std::string SheetFixture(const std::string& Name);
std::vector<uint8_t> ReadBytes(const std::string& FileName);
void WriteBytes(const std::string& FileName, const std::vector<uint8_t>& Bytes);
// Offsets of the image separators (0x2C) of a GIF's frames, found by walking its blocks.
std::vector<size_t> GifImageOffsets(const std::vector<uint8_t>& Gif);
// Offset of the minimum code size byte of the frame whose separator is at ImageOffset.
size_t GifCodeSizeOffset(const std::vector<uint8_t>& Gif, size_t ImageOffset);
