// The sheet data as a Godot 4 SpriteFrames resource in Godot's text format (.tres): one
// animation named after the file, one AtlasTexture per frame cutting its region out of the sheet
// image (which the resource names relative to itself), and the file's per-frame delays kept as
// the animation's speed in frames per second times each frame's relative duration.
#pragma once

#include <string>

#include "SheetData.h"

std::string MakeGodotSpriteFrames(const TSheetDescription& Sheet);
