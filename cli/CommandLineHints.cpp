#include "CommandLineHints.h"

#include <cstdint>

#include "ImagingOptions.h"

namespace {

// What lets a file declaring a canvas of CanvasPixels through: giving --max-pixels at all lifts the
// budget, so within the current limit any value does (the current one, though the default, is
// named so the single-image limit stays where it was); a larger canvas needs the limit raised to
// it, and beyond the option's maximum nothing lets it through.
std::string WayThrough(int64_t CanvasPixels) {
  if (CanvasPixels > INT32_MAX)
    return FormatText("no --max-pixels value reads it (%d pixels at most).", {int64_t(INT32_MAX)});
  if (CanvasPixels > MaxPixelCount)
    return FormatText("if the file is trusted, read it with --max-pixels %d.", {CanvasPixels});
  return FormatText("if the file is trusted, give --max-pixels, which lifts this check (--max-pixels %d keeps the "
                    "current limit on a single image).",
                    {int64_t(MaxPixelCount)});
}

} // namespace

std::string SheetWarningLine(const TSheetWarning& Warning) {
  return SheetWarningText(Warning) + "; --max-size " + std::to_string(Warning.SideLimit) +
         " splits it into several sheets.";
}

std::string StrictRefusalLine(const std::string& Problem) { return Problem + " (refused with --strict)."; }

std::string KeptOutputLine(const std::string& Message) { return Message + " Use --force to replace it."; }

std::string PixelLimitMessage(const EPixelLimitExceeded& Refusal) {
  return Refusal.MessageNaming(Refusal.Limit() == INT32_MAX ? "the largest value --max-pixels takes"
                                                            : "raise it with --max-pixels");
}

std::string InputBudgetLine(const EOverInputBudget& Refusal) {
  return Refusal.Refusal() + "; " + WayThrough(Refusal.CanvasPixels());
}
