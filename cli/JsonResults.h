// The sheet command's --json answer: how many inputs were converted and each one's outcome.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "SheetJobOutcome.h"

// Inputs[I] as given, with Outcomes[I].
void PrintJsonResults(std::ostream& Out, bool DryRun, const std::vector<std::string>& Inputs,
                      const std::vector<TSheetJobOutcome>& Outcomes);
