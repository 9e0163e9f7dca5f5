// The command line's words for what the engine reports by kind and numbers: the way out it names
// is one of the command line's own options (--max-size, --strict, --force, --max-pixels), which
// only it knows.
#pragma once

#include <string>

#include "ImagingErrors.h"
#include "InputBudget.h"
#include "SheetWarning.h"

// The warning, and the --max-size value that splits the sheet.
std::string SheetWarningLine(const TSheetWarning& Warning);
// A frame problem that failed the command because --strict was given.
std::string StrictRefusalLine(const std::string& Problem);
// An existing output kept because --force was not given.
std::string KeptOutputLine(const std::string& Message);
// The refusal's message naming --max-pixels, the option that sets the limit.
std::string PixelLimitMessage(const EPixelLimitExceeded& Refusal);
// A file refused by its size, and the --max-pixels value that reads it if there is one.
std::string InputBudgetLine(const EOverInputBudget& Refusal);
