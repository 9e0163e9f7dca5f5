// The sheet data as Phaser 3 loads it whatever the layout: the atlas in the multi-atlas shape
// that this.load.multiatlas takes (a "textures" list, one entry per sheet image with the frames
// it holds, named by key), and beside it the animation in the shape this.anims.fromJSON takes,
// which finds frames by those names (Phaser's Aseprite reader finds them by number instead, so
// only this pair works with names of any format and with several sheets).
#pragma once

#include <string>

#include "SheetData.h"

std::string MakePhaserAtlas(const TSheetDescription& Sheet);

// The animation named after the file, its frames in the texture of that key (the key the atlas
// is to be loaded under), each with its duration, and the loop count as Phaser's "repeat".
std::string MakePhaserAnimations(const TSheetDescription& Sheet);

// The animations' file beside the atlas DataName: "walk.json" -> "walk.anims.json".
std::string PhaserAnimationsName(const std::string& DataName);
