// The choices and bounds of the sheet job's options, written down once for every front end: the
// command line builds its accepted values, ranges and help from these rows, the window its combo
// boxes, spin boxes and tooltips, and shell completion reads them back from "tessary help". A new
// choice or a changed bound is one edit here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The options that take one word of a fixed list.
enum class TChoiceOption { Engine, SheetType, ColorMode, Format, Compression, DataFormat, Compose };

// The options that take a whole number.
enum class TNumberOption { Columns, Rows, Spacing, Margin, MaxSize, Scale, Extrude, HtmlZoom, Jobs, MaxPixels, Delay, Fps };

struct TOptionChoice {
  const char* Name;  // as the command line spells it: "json-array"
  int32_t Value;     // the value of the option's enum it stands for (TSheetDataFormat::JsonArray)
  const char* Label; // as the window shows it: "JSON array"
  const char* Help;  // one line, for a tooltip
  bool InWindow;     // the window offers it
};

struct TChoiceOptionEntry {
  TChoiceOption Which;
  const char* Names;   // as the command line takes them: "--data-format"
  std::string Help;    // the command line's help line
  const char* Default; // the choice taken when none is given
  bool InWindow;       // the window has a control for it
  std::vector<TOptionChoice> Choices;
};

struct TNumberOptionEntry {
  TNumberOption Which;
  const char* Names; // as the command line takes them: "-c,--columns"
  std::string Help; // the command line's help line
  int32_t Min;
  int32_t Max;
  int32_t Default;   // also the value that stands for "not given" where Min excludes it (--rows 0)
  // A word taken instead of a number, standing for 0 ("auto" columns); nullptr: none.
  const char* Word;
  // The window's control: the same as Min and Max unless it deliberately differs (the column
  // spin box is the old 1-30 control; "auto" and larger counts are offered beside it).
  int32_t WindowMin;
  int32_t WindowMax;
  bool InWindow; // the window has a control for it (all but --jobs: it converts one file after another)
};

// The two ways of making sheets of several animations, as the command line's commands and the
// window's control for several chosen files name them: a sheet of each, or one atlas of all.
struct TSheetCommandEntry {
  const char* Name;    // the command word: "sheet", "atlas"
  const char* Summary; // the command's line in the help
  const char* Label;   // the window's control
  const char* Help;    // its tooltip
};
const TSheetCommandEntry& SheetCommandEntry(bool Atlas);

const std::vector<TChoiceOptionEntry>& ChoiceOptionTable();
const std::vector<TNumberOptionEntry>& NumberOptionTable();

const TChoiceOptionEntry& ChoiceOptionEntry(TChoiceOption Which);
const TNumberOptionEntry& NumberOptionEntry(TNumberOption Which);

// The long name without dashes ("data-format"), as settings files and messages name it.
std::string OptionKey(const char* Names);

// Every choice's Name, in the table's order.
std::vector<std::string> ChoiceNames(TChoiceOption Which);
// The choice of that name; nullptr when the option has none.
const TOptionChoice* ChoiceNamed(TChoiceOption Which, const std::string& Name);
// The choice standing for Value; the option's default when none does.
const TOptionChoice& ChoiceOfValue(TChoiceOption Which, int32_t Value);

// The enum value a choice's name stands for; the option's default for an unknown name.
template <class TEnum> TEnum ChoiceValue(TChoiceOption Which, const std::string& Name) {
  const TOptionChoice* Choice = ChoiceNamed(Which, Name);
  if (Choice == nullptr) Choice = ChoiceNamed(Which, ChoiceOptionEntry(Which).Default);
  return static_cast<TEnum>(Choice->Value);
}

// The name of the choice an enum value stands for.
template <class TEnum> std::string ChoiceName(TChoiceOption Which, TEnum Value) {
  return ChoiceOfValue(Which, static_cast<int32_t>(Value)).Name;
}
