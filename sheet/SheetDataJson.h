// The sheet data as Aseprite's sprite-sheet export writes it, which Phaser, PixiJS and other
// engines load directly: in the "json-array" shape a list of frames, in the "json-hash" shape
// an object keyed by frame name. Both carry a top-level "animations" map (what PixiJS builds
// its animations from), a frame tag covering the whole animation (what Phaser's
// createFromAseprite reads) and a grid block describing the layout.
#pragma once

#include <string>

#include "SheetData.h"

std::string MakeSheetJson(const TSheetDescription& Sheet, bool KeyedByName);
