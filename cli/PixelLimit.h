// --max-pixels: the largest image (canvas, frame or sheet) a command accepts, which is the
// imaging library's pixel-count limit. Without the option the library's default holds and
// inputs are also held to the budget their file size justifies (see InputBudget.h); giving it
// is the user's word that the input is trusted up to that size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FrameSource.h"

// Sets the library's limit from the option's value; 0 when the option was not given.
void ApplyMaxPixels(int32_t MaxPixels);

// True unless --max-pixels was given.
bool InputBudgetApplies();

// OpenFrameSource, then the input-size budget when it applies.
std::unique_ptr<TFrameSource> OpenCommandInput(const std::string& FileName, TGifRules Rules,
                                               int32_t SequenceDelayMs = DefaultSequenceDelayMs);
