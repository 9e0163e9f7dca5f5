// PNG and animated PNG frames composed one at a time by the PNG codec's frame stream: memory
// holds one canvas and one frame instead of the whole animation, and the chunk structure read
// on opening tells the frame count, canvas size, delays and the decoding work ahead.
#pragma once

#include <memory>
#include <string>

#include "FrameSource.h"
#include "ImagingIO.h"
#include "png/ImagingNetworkGraphics.h"

class TPngFrameSource : public TFrameSource {
public:
  // Raises EImagingError (or EFOpenError) when the file cannot be read as a PNG. Browser rules
  // show what Chromium shows (see TPngFrameStream); library rules every frame the file holds.
  TPngFrameSource(const std::string& FileName, TGifRules Rules);
  ~TPngFrameSource() override;

  bool NextFrame(const TImageData*& Frame) override;

private:
  TIOTable FIO{};
  TIOHandle FHandle = nullptr;
  std::unique_ptr<TPngFrameStream> FStream;
};
