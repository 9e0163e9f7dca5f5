// Frames loaded all at once through the file-format framework: whatever the registered handlers
// read (PNG, APNG, GIF), composed by the codec itself. Memory holds the whole animation, so the
// frame-by-frame GIF source is preferred for GIF files; this one serves the other formats.
#pragma once

#include <string>

#include "FrameSource.h"
#include "ImagingTypes.h"

class TLoadedFrameSource : public TFrameSource {
public:
  // Raises EImagingError naming the file when no handler reads it or the load fails.
  explicit TLoadedFrameSource(const std::string& FileName);
  ~TLoadedFrameSource() override;

  bool NextFrame(const TImageData*& Frame) override;

private:
  TDynImageDataArray FFrames;
};
