// GIF frames through the GIF codec's frame stream: one canvas and one frame's indices in memory
// instead of the whole animation, composed under the rule set asked for.
#pragma once

#include <memory>
#include <string>

#include "FrameSource.h"
#include "ImagingIO.h"
#include "gif/ImagingGif.h"

class TGifFrameSource : public TFrameSource {
public:
  // Raises EImagingError (or EFOpenError) when the file cannot be read as a GIF.
  TGifFrameSource(const std::string& FileName, TGifRules Rules);
  ~TGifFrameSource() override;

  bool NextFrame(const TImageData*& Frame) override;
  // The colour tables' colours when they fit a palette; under browser rules otherwise the
  // colours the pixels use (a pass decoding the frames' indexes, without composing them).
  bool PossibleColors(std::vector<uint32_t>& Colors) const override;
  // Under browser rules only.
  bool ComposeSheetIndexes(const std::vector<uint32_t>& Palette) override;

private:
  // Brings the frame count, the delays and the problems up to date with the stream's.
  void FollowStream();

  std::string FFileName;
  TGifRules FRules;
  TIOTable FIO{};
  TIOHandle FHandle = nullptr;
  std::unique_ptr<TGifFrameStream> FStream;
};
