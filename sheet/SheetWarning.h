// Something about the sheets written that the user should know, given as numbers: the engine
// names no control of any front end, so each words the way out with its own (the command line its
// --max-size, the window its column count).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Problem.h"
#include "SheetLayout.h"

struct TSheetWarning {
  TProblemKind Kind = TProblemKind::OverLimit;
  TSheetSize Size;       // the sheet it is about
  int32_t SideLimit = 0; // the longest side many GPUs load
};

// A warning for a sheet with a side above CommonTextureSizeLimit; none when it has none.
std::optional<TSheetWarning> OversizedSheetWarning(const TSheetSize& Size);

// "The sheet is 16500 x 1 pixels: many GPUs cannot load a texture with a side over 16384 pixels",
// without a full stop, for a front end to go on with its way out.
std::string SheetWarningText(const TSheetWarning& Warning);
