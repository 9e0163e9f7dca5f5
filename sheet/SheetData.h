// The sheet's companion data in the "json-array" shape of Aseprite's sprite-sheet export, which
// Phaser, Godot importers and other game engines load directly: one entry per cell with its
// rectangle and duration, and a meta block naming the image, with a frame tag covering the whole
// animation and a grid block describing the layout.
#pragma once

#include <string>

#include "SheetRenderer.h"

// SourceName names the animation file and ImageName the sheet as the data should refer to it
// (normally the sheet's file name without folder, since the two files sit side by side).
std::string MakeSheetDataJson(const TSheetResult& Sheet, const std::string& SourceName, const std::string& ImageName);

// Text as a JSON string literal, quotes included.
std::string JsonString(const std::string& Text);
