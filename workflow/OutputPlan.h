// The names a sheet request writes, decided here for every front end: the sheet beside its input,
// in a folder or where the user says, the data beside the sheet with its format's extension, the
// page beside the data, and the files some formats add.
#pragma once

#include <string>
#include <vector>

#include "SheetRequest.h"

struct TPlannedOutput {
  std::string Input;         // as given; an atlas's files joined by ", "
  std::string Source;        // the file the frames are read from (an atlas's first)
  std::string Sheet;         // the first (or only) sheet
  std::string Data;          // empty: no data
  std::string Page;          // empty: no page
  std::string DataCompanion; // a second data file (Phaser's animations); empty: none
  bool DataPaged = false;    // the data comes one file a sheet ("walk-1.json" for "walk-1.png")
};

// One entry per input (an atlas, or a sequence of stills: one for all). Names only: what a request may not combine,
// clashing names included, is RequestProblems' to say.
std::vector<TPlannedOutput> PlanOutputs(const TSheetRequest& Request);

// True when Output names a folder for the sheets: an existing one, or a name ending in "/".
bool IsOutputFolder(const std::string& Output);
