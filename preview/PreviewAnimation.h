// The frames of one animation as the preview shows them: decoded when they are asked for, from
// the file's bytes read once, and kept within a budget instead of all at once (a 1280 x 720
// animation of 120 frames composes to 440 MB; decoding a frame again costs milliseconds).
// Composition is sequential, since a frame is drawn over what its predecessors left: a frame
// after the last one decoded is reached by decoding on, an earlier one that is no longer held by
// starting again from the first frame.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

#include "FrameSource.h"
#include "ImagingTypes.h"
#include "PreviewFrameCache.h"

class TFileContent;

class TPreviewAnimation {
public:
  // 64 MiB: a whole short animation, or the last 17 frames of a 1280 x 720 one.
  static constexpr int64_t DefaultFrameBudget = int64_t(64) << 20;

  explicit TPreviewAnimation(std::string FileName, int64_t FrameBudget = DefaultFrameBudget);
  ~TPreviewAnimation();
  TPreviewAnimation(const TPreviewAnimation&) = delete;
  TPreviewAnimation& operator=(const TPreviewAnimation&) = delete;

  // Reads the file named FileID: every frame is composed once, so that the frame count and the
  // timing are those of the frames that decode (a sheet is made of the same ones), and the
  // frames read last are kept within the budget. Never throws; Error says why nothing could be
  // read. Holds the imaging core's lock while it reads.
  void LoadFile();
  // Takes frames given whole, of any format (a built-in animation): all are kept, whatever the
  // budget, since nothing could decode them again.
  void KeepImages(const TDynImageDataArray& Images);

  // Frame Index (0 <= Index < FrameCount()) as a display bitmap (Format_ARGB32), decoded under
  // the imaging core's lock when it is not held; valid until the next call. Null when it cannot
  // be had now: out of range, or not held while this thread holds the core already (the window
  // answering during a conversion, whose settings the core then has).
  const QImage* Frame(int32_t Index);
  int32_t FrameCount() const { return FFrameCount; }

  // Frames composed since the file was read, to see what playing costs.
  int64_t FramesDecoded() const { return FFramesDecoded; }
  const TPreviewFrameCache& Kept() const { return FKept; }

  std::string FileID;  // the name it was loaded for
  TAnimationInfo Info; // delays and loop count as the file gives them; empty for a resource
  std::string Error;   // why nothing could be loaded; empty when the load succeeded

private:
  // Composes frames up to Index, going back to the first one when Index lies behind.
  const QImage* DecodeUpTo(int32_t Index);
  void Keep(int32_t Index, const TImageData& Frame);
  // A source at the first frame again: on the bytes read before, or for a frame sequence, whose
  // frames are files of their own, on the files.
  std::unique_ptr<TFrameSource> Reopen() const;

  TPreviewFrameCache FKept;
  std::shared_ptr<TFileContent> FContent;
  bool FSequence = false; // FileID names a folder or pattern of still images
  std::unique_ptr<TFrameSource> FSource; // has handed out FSource->FramesRead() frames
  int32_t FFrameCount = 0;
  int64_t FFramesDecoded = 0;
};
