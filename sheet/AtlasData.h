// The data of an atlas: the frames of every input, each animation named after its input with its
// own delays and loop count, every frame placed in its own animation's frame size.
#pragma once

#include <string>
#include <vector>

#include "AtlasFrameSource.h"
#include "SheetData.h"

// As DescribeSheet for the sheets of an atlas made from Parts (frames Missing left out).
// AtlasName names the atlas (its title is the texture's name); NamedFrames: names from
// FrameNameFormat per animation ({title} its name, {frame} counted within it), else the frames'
// numbers among all, which Aseprite's frame tags count by.
TSheetDescription DescribeAtlas(const TSheetResult& Sheet, const std::vector<TAtlasPart>& Parts,
                                const std::vector<int32_t>& Missing, const std::string& AtlasName,
                                const std::vector<std::string>& ImageNames, const std::string& FrameNameFormat,
                                bool NamedFrames, int32_t Scale);
