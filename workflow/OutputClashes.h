// Every name a sheet batch reads or writes, checked against every other before anything is
// written: two outputs on one name, an output on an input, or a numbered extra sheet
// ("walk-1.png", written when frames spill over --max-size, or the data file of such a sheet) on
// any of them. The count of extra
// sheets is known only once a sheet is laid out, so with paging every name of that pattern counts.
#pragma once

#include <string>
#include <vector>

struct TPlannedNames {
  std::string Input;
  std::string Sheet;
  std::string Data; // empty: none
  std::string Page; // empty: none
  std::string DataCompanion; // a second data file (Phaser's animations); empty: none
  bool DataPaged = false;    // the data comes one file a sheet ("walk-1.json" for "walk-1.png")
};

// A sentence naming the two uses of the clashing name, or empty when every name is used once.
// Paged: the sheets may be split into numbered ones. Two outputs of the same job on one name are
// left to the job, which says more precisely what is wrong.
std::string FindOutputClash(const std::vector<TPlannedNames>& Jobs, bool Paged);
