// What the codec tests share: fixture bytes, frame lists released on destruction, and loading
// through a registered handler with its animation switch set for one load.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "ImagingFileFormats.h"
#include "ImagingTypes.h"

using TBytes = std::vector<uint8_t>;

inline TBytes ReadBinaryFile(const std::string& Path) {
  std::ifstream File(Path, std::ios::binary);
  if (!File) throw std::runtime_error("cannot open " + Path);
  return TBytes(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

struct TFrames {
  TDynImageDataArray Images;
  TFrames() = default;
  TFrames(const TFrames&) = delete;
  TFrames& operator=(const TFrames&) = delete;
  ~TFrames() { ReleaseImageDataArray(Images); }
  size_t size() const { return Images.size(); }
  TImageData& operator[](size_t I) { return Images[I]; }
};

// Loads Bytes through Handler (memory table) with LoadAnimated as asked, restored afterwards;
// the framework's result is returned.
template <class THandler> bool LoadBytesWith(THandler& Handler, const TBytes& Bytes, TFrames& Frames, bool Animated) {
  const bool Saved = Handler.LoadAnimated();
  Handler.SetLoadAnimated(Animated);
  try {
    const bool Result = Handler.LoadFromMemory(Bytes.data(), int32_t(Bytes.size()), Frames.Images);
    Handler.SetLoadAnimated(Saved);
    return Result;
  } catch (...) {
    Handler.SetLoadAnimated(Saved);
    throw;
  }
}
