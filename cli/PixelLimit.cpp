#include "PixelLimit.h"

#include "ImagingOptions.h"
#include "InputBudget.h"

namespace {

bool BudgetApplies = true;

} // namespace

std::string MaxPixelsHelp() {
  return "Largest image, canvas or sheet in pixels (default " + std::to_string(MaxPixelCount) +
         "); giving it also accepts a small file that declares a large canvas or many frames "
         "(--max-pixels 500000000)";
}

void ApplyMaxPixels(int32_t MaxPixels) {
  if (MaxPixels <= 0) return;
  MaxPixelCount = MaxPixels;
  BudgetApplies = false;
}

bool InputBudgetApplies() { return BudgetApplies; }

std::unique_ptr<TFrameSource> OpenCommandInput(const std::string& FileName, TGifRules Rules) {
  std::unique_ptr<TFrameSource> Source = OpenFrameSource(FileName, Rules);
  if (BudgetApplies) CheckInputBudget(Source->Info(), FileName);
  return Source;
}
