// Places slots of different sizes on as few, as small sheets as a size limit allows: every slot
// is packed with the MaxRects packer, spacing kept between slots and the margin around them.
// When one sheet within the limit holds everything, several bin widths are tried and the
// sheet of least area wins; otherwise the slots fill limit-sized sheets in turn and each of
// those is then shrunk the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "SheetLayout.h"

struct TPackRequest {
  int32_t Spacing = 0;
  int32_t Margin = 0;
  int32_t MaxSize = 0; // above 0: no sheet side exceeds it
  bool PowerOfTwo = false;
};

struct TPackedSlot {
  int32_t Sheet = 0;
  int32_t X = 0; // the slot's top-left corner on its sheet
  int32_t Y = 0;
};

struct TPackedSheets {
  std::vector<TPackedSlot> Slots; // one per requested size, in the same order
  std::vector<TSheetSize> Sheets;
};

// Raises EImagingError for a slot that does not fit the limit and for invalid values.
TPackedSheets PackSheets(const std::vector<TSheetSize>& SlotSizes, const TPackRequest& Request);
