// What a file may make the program do, judged by its size before any pixel is decoded. A GIF or
// PNG header can declare a canvas of millions of pixels and thousands of frames in a few hundred
// bytes; composing them would cost seconds and gigabytes that such a small file cannot justify,
// though every single size stays within the pixel-count limit. The command line refuses such a
// file unless the user gives --max-pixels, which states how large an image they accept.
#pragma once

#include <cstdint>
#include <string>

#include "FrameSource.h"

// The most a file of FileBytes bytes may declare.
struct TInputBudget {
  int64_t CanvasPixels = 0;   // the canvas every frame is composed on
  int64_t ComposedPixels = 0; // frames x canvas: the composition, the cells placed, the frames written
  int64_t StoredPixels = 0;   // all frames as stored, each at its own size: the decoding
};

TInputBudget InputBudgetFor(int64_t FileBytes);

// Raises EImagingError when Info declares more than a file of FileBytes bytes can justify; the
// message names the declared size and the --max-pixels value that lets the file through.
void CheckInputBudget(const TAnimationInfo& Info, int64_t FileBytes);

// The same for the file FileName, sized as the source read it (on disk when it did not say).
void CheckInputBudget(const TAnimationInfo& Info, const std::string& FileName);
