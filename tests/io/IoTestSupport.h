// Helpers of the io tests: a fresh temporary folder per test, file bytes, pattern images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "ImagingTypes.h"

// A new folder under the system's temp folder, removed with everything in it at the end.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  std::string File(const std::string& Name) const { return (FPath / Name).string(); }

private:
  std::filesystem::path FPath;
};

std::string ReadFileBytes(const std::string& FileName);
void WriteFileBytes(const std::string& FileName, const std::string& Bytes);
// Bytes 0..Size-1 with a pattern that never repeats at a 16 KiB period.
std::string PatternBytes(size_t Size, uint32_t Seed = 1);

// A new image whose bytes follow PatternBytes(Seed); the caller releases it.
TImageData MakePatternImage(int32_t Width, int32_t Height, TImageFormat Format, uint32_t Seed);
bool SameImageData(const TImageData& A, const TImageData& B);
