// The sheet data as PixiJS (7 and 8) loads it with Assets.load: one file per sheet image, in
// TexturePacker's hash shape (frames keyed by name, each with its duration), the first listing
// the others in meta.related_multi_packs so that loading it loads them all, and holding the
// "animations" map of every frame's name. Pixi resolves that map against the first sheet's
// frames only; the names are found on the linked sheets (Spritesheet.linkedSheets), and the
// durations beside them, as the README shows.
#pragma once

#include <string>
#include <vector>

#include "SheetData.h"

// The file of sheet image Page; Related (for the first) names the others' files as seen from it.
std::string MakePixiSheet(const TSheetDescription& Sheet, int32_t Page, const std::vector<std::string>& Related);
