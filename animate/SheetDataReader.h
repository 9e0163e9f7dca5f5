// Reads sheet or atlas data back into one record (AnimationData.h). Taken are the data this
// program writes and the shapes it follows: Aseprite's and TexturePacker's JSON (hash and array),
// with our multipack additions (meta.images and each frame's "image"); Phaser's multi-atlas
// ("textures"), with its animations file beside it ("NAME.anims.json", which may also be given
// itself); Pixi's sheets, with the pages meta.related_multi_packs names; and Godot's SpriteFrames
// resources (.tres).
//
// The animations are the data's own: Phaser's animations file, else the "animations" map (Pixi,
// ours), else Aseprite's frame tags (their directions followed), else one animation of every frame
// in the data's order, named after the data file. Plays come from Phaser's repeat, a frame tag's
// "repeat", our grid block's "loop" or Godot's loop flag; data that says nothing loops endlessly,
// as engines play sprite animations.
#pragma once

#include <string>

#include "AnimationData.h"

// Raises EImagingError, in words naming what is wrong and where, when the file cannot be read,
// is not JSON (or a .tres resource), has none of the shapes above, or holds a value of the wrong
// kind or range. The images are named, not opened (see FrameRebuild.h).
TAnimationData ReadAnimationData(const std::string& FileName);

// The shapes, each in its own file; both read FileName's Text.
TAnimationData ReadJsonAnimationData(const std::string& FileName, const std::string& Text);
TAnimationData ReadGodotAnimationData(const std::string& FileName, const std::string& Text);

// A data file's text; refuses files too large to be sheet data.
std::string ReadDataText(const std::string& FileName);
