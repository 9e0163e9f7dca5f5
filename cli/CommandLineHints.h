// The command line's words for what the engine reports by kind and numbers: the way out it names
// is one of the command line's own options (--max-size, --strict, --force), which only it knows.
#pragma once

#include <string>

#include "SheetWarning.h"

// The warning, and the --max-size value that splits the sheet.
std::string SheetWarningLine(const TSheetWarning& Warning);
// A frame problem that failed the command because --strict was given.
std::string StrictRefusalLine(const std::string& Problem);
// An existing output kept because --force was not given.
std::string KeptOutputLine(const std::string& Message);
