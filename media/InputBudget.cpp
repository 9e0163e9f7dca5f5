#include "InputBudget.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ImagingErrors.h"

namespace {

// Pixels one byte of a file can account for on a canvas or in a stored frame. Deflate expands at
// most about 1032 times, which for a 1-bit PNG is some 8,256 pixels a byte; GIF's 12-bit LZW
// codes give at most about 2,730. Twice the larger keeps every real file well inside.
constexpr int64_t CanvasPixelsPerByte = 16384;
// Pixels one byte can account for across all composed frames, each a whole canvas to compose,
// place on a sheet or write. A frame changing a small region of the picture before it costs a
// few dozen bytes, so recordings of a large screen come to a few thousand pixels a byte once
// their first, full frame is counted; four times that is allowed.
constexpr int64_t ComposedPixelsPerByte = 16384;
// Each row of each frame also costs a fixed amount however narrow it is (a row is filtered,
// painted and written by calls of its own), counted as this many pixels: a canvas 6 pixels wide
// and half a million high costs as much as a wide one.
constexpr double RowCostInPixels = 64;
// What even the smallest file may ask for: a 2048 x 2048 canvas (16 MiB in 32-bit colour), and
// 16 Mi pixels composed, a small fraction of a second. Larger pictures take more than a few
// hundred bytes (a blank 4096 x 4096 PNG of one bit a pixel takes 2 KB).
constexpr int64_t CanvasFloor = int64_t(1) << 22;
constexpr int64_t ComposedFloor = int64_t(1) << 24;

int64_t Allowance(int64_t FileBytes, int64_t PerByte, int64_t Floor) {
  const int64_t Bytes = std::max<int64_t>(FileBytes, 0);
  // Files above 2^40 bytes are beyond every limit here anyway; avoid the overflow.
  if (Bytes > (int64_t(1) << 40)) return INT64_MAX;
  return std::max(Floor, Bytes * PerByte);
}

} // namespace

EOverInputBudget::EOverInputBudget(const std::string& Declared, int64_t FileBytes, int64_t CanvasPixels)
    : EImagingError(""), FRefusal(FormatText("%s, more than a file of %.0n bytes can justify", {Declared, double(FileBytes)})),
      FFileBytes(FileBytes), FCanvasPixels(CanvasPixels) {
  SetMessage(FRefusal + ".");
}

TInputBudget InputBudgetFor(int64_t FileBytes) {
  TInputBudget Budget;
  Budget.CanvasPixels = Allowance(FileBytes, CanvasPixelsPerByte, CanvasFloor);
  Budget.ComposedPixels = Allowance(FileBytes, ComposedPixelsPerByte, ComposedFloor);
  Budget.StoredPixels = Budget.CanvasPixels;
  return Budget;
}

void CheckInputBudget(const TAnimationInfo& Info, int64_t FileBytes) {
  const TInputBudget Budget = InputBudgetFor(FileBytes);
  const int64_t Canvas = int64_t(std::max(Info.Width, 0)) * std::max(Info.Height, 0);
  const int64_t Frames = std::max<int64_t>(Info.FrameCount, 1);
  if (Canvas > Budget.CanvasPixels)
    throw EOverInputBudget(
        FormatText("The file declares a canvas of %d x %d pixels (%.0n pixels)", {Info.Width, Info.Height, double(Canvas)}),
        FileBytes, Canvas);
  // In floating point: frames x canvas can pass 2^63 for absurd headers.
  const double Pixels = double(Canvas) * double(Frames);
  const double Rows = double(std::max(Info.Height, 0)) * double(Frames);
  if (Pixels + Rows * RowCostInPixels > double(Budget.ComposedPixels))
    throw EOverInputBudget(FormatText("The file declares %.0n frames of %d x %d pixels (%.0n pixels in %.0n rows to compose)",
                                      {double(Frames), Info.Width, Info.Height, Pixels, Rows}),
                           FileBytes, Canvas);
  if (Info.StoredPixels > Budget.StoredPixels)
    throw EOverInputBudget(FormatText("The file declares frames of %.0n pixels in all", {double(Info.StoredPixels)}),
                           FileBytes, Canvas);
}

void CheckInputBudget(const TAnimationInfo& Info, const std::string& FileName) {
  // The size of the bytes actually read, where the source read them: the file may have changed.
  if (Info.FileBytes >= 0) return CheckInputBudget(Info, Info.FileBytes);
  std::error_code Error;
  const uintmax_t Bytes = std::filesystem::file_size(FileName, Error);
  if (Error) RaiseImagingError("Cannot read the size of \"%s\": %s.", {FileName, Error.message()});
  CheckInputBudget(Info, int64_t(Bytes));
}
