// Frames composed one at a time by a codec's frame stream (GIF, PNG and animated PNG alike):
// memory holds one canvas and one frame instead of the whole animation, and the structure read
// on opening tells the frame count, canvas size, delays and the decoding work ahead.
#pragma once

#include <memory>
#include <string>

#include "FileContent.h"
#include "FrameSource.h"
#include "ImagingFrameStream.h"

class TStreamFrameSource : public TFrameSource {
public:
  // Content stays shared with whoever opened it: a second pass (the colours the pixels use)
  // reads the same bytes again. FormatName and FormatExt (without the dot) name the format.
  TStreamFrameSource(std::shared_ptr<TFileContent> Content, std::unique_ptr<TAnimationFrameStream> Stream,
                     TCompositionRules Rules, const std::string& FileName, const std::string& FormatName,
                     const std::string& FormatExt);

  bool NextFrame(const TImageData*& Frame) override;
  // The colours known before decoding (colour tables) when they fit a palette; otherwise, where
  // the codec's pixels are palette indexes, the colours the pixels use (a pass decoding the
  // frames without composing them).
  bool PossibleColors(std::vector<uint32_t>& Colors) const override;
  bool ComposeSheetIndexes(const std::vector<uint32_t>& Palette) override;

private:
  // Brings the frame count, the delays and the problems up to date with the stream's.
  void FollowStream();

  std::shared_ptr<TFileContent> FContent;
  std::unique_ptr<TAnimationFrameStream> FStream;
  TCompositionRules FRules;
  std::string FFileName;
};
