#include "CommandLineHints.h"

std::string SheetWarningLine(const TSheetWarning& Warning) {
  return SheetWarningText(Warning) + "; --max-size " + std::to_string(Warning.SideLimit) +
         " splits it into several sheets.";
}

std::string StrictRefusalLine(const std::string& Problem) { return Problem + " (refused with --strict)."; }

std::string KeptOutputLine(const std::string& Message) { return Message + " Use --force to replace it."; }
