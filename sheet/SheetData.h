// The sheet's companion data in the "json-array" shape of Aseprite's sprite-sheet export, which
// Phaser, Godot importers and other game engines load directly: one entry per cell with its
// rectangle and duration, and a meta block naming the image, with a frame tag covering the whole
// animation and a grid block describing the layout.
#pragma once

#include <string>
#include <vector>

#include "SheetRenderer.h"

// SourceName names the animation file and ImageNames the sheets as the data should refer to them
// (normally their file names without folder, since the files sit side by side). With several
// sheets each frame names the image holding it.
std::string MakeSheetDataJson(const TSheetResult& Sheet, const std::string& SourceName,
                              const std::vector<std::string>& ImageNames);

// Text as a JSON string literal, quotes included.
std::string JsonString(const std::string& Text);
