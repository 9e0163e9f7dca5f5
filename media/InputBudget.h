// What a file may make the program do, judged by its size before any pixel is decoded. A GIF or
// PNG header can declare a canvas of millions of pixels and thousands of frames in a few hundred
// bytes; composing them would cost seconds and gigabytes that such a small file cannot justify,
// though every single size stays within the pixel-count limit. A front end refuses such a file
// unless its user states how large an image they accept.
#pragma once

#include <cstdint>
#include <string>

#include "FrameSource.h"
#include "ImagingErrors.h"
#include "Problem.h"

// A file refused by its budget, of kind OverLimit: what it declares, its size, and the pixels of
// the canvas it declares, which a larger pixel limit would have to allow. Its message says no
// more; each front end words its own way to let a trusted file through.
class EOverInputBudget : public EImagingError {
public:
  // Declared: "The file declares a canvas of 2049 x 2048 pixels (4,196,352 pixels)".
  EOverInputBudget(const std::string& Declared, int64_t FileBytes, int64_t CanvasPixels);
  TProblemKind Kind() const { return TProblemKind::OverLimit; }
  // "<Declared>, more than a file of 35 bytes can justify", without a full stop.
  const std::string& Refusal() const { return FRefusal; }
  int64_t FileBytes() const { return FFileBytes; }
  int64_t CanvasPixels() const { return FCanvasPixels; }

private:
  std::string FRefusal;
  int64_t FFileBytes;
  int64_t FCanvasPixels;
};

// The most a file of FileBytes bytes may declare.
struct TInputBudget {
  int64_t CanvasPixels = 0;   // the canvas every frame is composed on
  int64_t ComposedPixels = 0; // frames x canvas: the composition, the cells placed, the frames written
  int64_t StoredPixels = 0;   // all frames as stored, each at its own size: the decoding
};

TInputBudget InputBudgetFor(int64_t FileBytes);

// Raises EOverInputBudget when Info declares more than a file of FileBytes bytes can justify.
void CheckInputBudget(const TAnimationInfo& Info, int64_t FileBytes);

// The same for the file FileName, sized as the source read it (on disk when it did not say).
void CheckInputBudget(const TAnimationInfo& Info, const std::string& FileName);
