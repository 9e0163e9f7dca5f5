// Reads an animation file for the preview, away from the interface thread: the composed frames
// of the sheet engine's frame source (the frames a sheet is made of) with the file's delays and
// loop count, or the reason the file cannot be shown.
#pragma once

#include <memory>
#include <string>

#include "FrameSource.h"
#include "ImagingClasses.h"

struct TPreviewAnimation {
  TMultiImage Image;   // every composed frame; FileID is the name it was loaded for
  TAnimationInfo Info; // delays and loop count as the file gives them; empty for a resource
  std::string Error;   // why nothing could be loaded; empty when the load succeeded
};

// Safe to call on any thread: holds the imaging core's lock while it reads. Never throws.
std::shared_ptr<TPreviewAnimation> LoadPreviewAnimation(const std::string& FileName);
