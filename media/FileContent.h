// A file's bytes, read once: the file is opened and read a single time, and every reader of it
// (detecting its format, composing its frames, a second pass counting colours) goes through
// handles on the same bytes instead of opening the path again, which might meanwhile name
// another file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ImagingIO.h"

class TFileContent {
public:
  // Raises EImagingError naming FileName when it cannot be opened, is no regular file or is too
  // large for the imaging library's 32-bit positions.
  explicit TFileContent(const std::string& FileName);
  TFileContent(const TFileContent&) = delete;
  TFileContent& operator=(const TFileContent&) = delete;

  const std::vector<uint8_t>& Bytes() const { return FBytes; }
  // The table the handles are read through.
  static const TIOTable& IO() { return MemoryIOTable; }
  // A new handle on the bytes, at their start; valid as long as the content.
  TIOHandle NewHandle();

private:
  std::vector<uint8_t> FBytes;
  std::vector<std::unique_ptr<TMemoryBlockHandle>> FHandles;
};
