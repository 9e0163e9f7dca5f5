/*
 * Keeps one process-wide switch: a positive --max-pixels raises the library limit and turns off
 * the file-size budget that OpenCommandInput otherwise checks after opening.
 */
#include "PixelLimit.h"

#include "ImagingOptions.h"
#include "InputBudget.h"

namespace {

bool BudgetApplies = true;

} // namespace

void ApplyMaxPixels(int32_t MaxPixels) {
  // Zero or negative keeps both the default and the budget.
  if (MaxPixels <= 0) return;
  MaxPixelCount = MaxPixels;
  BudgetApplies = false;
}

bool InputBudgetApplies() { return BudgetApplies; }

std::unique_ptr<TFrameSource> OpenCommandInput(const std::string& FileName, TGifRules Rules, int32_t SequenceDelayMs) {
  std::unique_ptr<TFrameSource> Source = OpenFrameSource(FileName, Rules, SequenceDelayMs);
  if (BudgetApplies) CheckInputBudget(Source->Info(), FileName);
  return Source;
}
