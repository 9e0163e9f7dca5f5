// The sheet data as Aseprite's sprite-sheet export writes it, which Phaser, PixiJS and other
// engines load directly: in the "json-array" shape a list of frames, in the "json-hash" shape
// an object keyed by frame name. Both carry a top-level "animations" map (what PixiJS builds
// its animations from), a frame tag covering the whole animation (what Phaser's
// createFromAseprite reads) and a grid block describing the layout.
#pragma once

#include <string>

#include "SheetData.h"

std::string MakeSheetJson(const TSheetDescription& Sheet, bool KeyedByName);

// The members of one frame entry as Aseprite and the engines reading its shape know them (its
// rectangle, trim, full size and duration), one a line, each indented by Indent, the last without
// a comma.
std::string JsonFrameMembers(const TSheetDataFrame& F, const std::string& Indent);

// The "app" and "version" members of the data's meta block, each line indented by Indent.
std::string JsonAppMembers(const std::string& Indent);

// {"w": W, "h": H}
std::string JsonSize(int32_t W, int32_t H);

// The "animations" map engines build their animations from: each animation's name and the names
// of its frames in playing order. Lines after the first are indented by Indent.
std::string JsonAnimationsMap(const TSheetDescription& Sheet, const std::string& Indent);
