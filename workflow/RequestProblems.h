// What a sheet request may not combine, said before anything is read or written. Every problem
// here comes from options only the command line offers (the window's controls cannot combine
// them), so each names the options as the command line spells them.
#pragma once

#include <string>
#include <vector>

#include "SheetRequest.h"

// Every problem of Request, the most basic first; empty when it can run. Inputs and outputs
// are looked at on the disk (is the output a folder?) but nothing is opened.
// StandardOutputBusy: standard output carries something else (the command line's --json), so no sheet
// can go there.
std::vector<std::string> RequestProblems(const TSheetRequest& Request, bool StandardOutputBusy = false);
