/*
 * Holds one table of every choice option and one of every number option of a sheet command, each
 * built once on first use and read by the lookups below. A choice row carries the option's
 * spelling, its help line, the default's name and its choices, and each choice maps a name to the
 * enum value it stands for. A number row carries its spelling, help line, bounds and default. The
 * lookups scan these tables, so an option needs a row here before anything looks it up.
 */
#include "SheetOptionTable.h"

#include <stdexcept>

#include "FrameSequence.h"
#include "ImagingOptions.h"
#include "SheetData.h"
#include "SheetEngine.h"
#include "gif/ImagingGif.h"

namespace {

// Enum values are stored as int32_t so that one row type holds choices of every enum;
// ChoiceOfValue compares against these.
template <class TEnum> constexpr int32_t V(TEnum Value) { return static_cast<int32_t>(Value); }

std::vector<TChoiceOptionEntry> MakeChoiceOptions() {
  // Each default is a choice's name ("builtin", "grid", "auto", "png", "default", "json-array",
  // "browser"), and each one matches a name in its own row, which ChoiceOfValue's fallback depends
  // on.
  return {
      {TChoiceOption::Engine,
       "--engine",
       "builtin, or magick to run the ImageMagick workflow of the window",
       "builtin",
       true,
       {{"builtin", V(TSheetEngine::BuiltIn), "Built-in", "Tessary's own engine, with every layout option.", true},
        {"magick", V(TSheetEngine::ImageMagick), "ImageMagick",
         "ImageMagick's tools, found on PATH or in the folder given; columns only.", true}}},
      {TChoiceOption::SheetType,
       "--sheet-type",
       "grid, or packed: each frame trimmed on its own and packed tightly (--sheet-type packed --data)",
       "grid",
       true,
       {{"grid", V(TSheetType::Grid), "Grid", "Equal cells in rows and columns.", true},
        {"packed", V(TSheetType::Packed), "Packed", "Each frame trimmed on its own and packed tightly.", true}}},
      {TChoiceOption::ColorMode,
       "--color-mode",
       "auto: an exact 8-bit palette PNG when the frames have at most 256 colours, else RGBA; rgba; or indexed, "
       "refused when the colours do not fit (--color-mode rgba)",
       "auto",
       true,
       {{"auto", V(TSheetColorMode::Auto), "Automatic",
         "An exact 8-bit palette PNG when the frames have at most 256 colours, else RGBA.", true},
        {"rgba", V(TSheetColorMode::Rgba), "RGBA", "Always 32-bit RGBA.", true},
        {"indexed", V(TSheetColorMode::Indexed), "Palette",
         "Always an 8-bit palette; refused when the colours do not fit.", true}}},
      {TChoiceOption::Format,
       "--format",
       "png, or webp: a lossless WebP sheet with the same pixels, usually smaller, at most 16383 pixels a side "
       "(default: the extension of the -o file, else png)",
       "png",
       true,
       {{"png", V(TSheetImageFormat::Png), "PNG", "A PNG sheet, which every engine loads.", true},
        {"webp", V(TSheetImageFormat::WebP), "WebP",
         "A lossless WebP sheet: the same pixels, usually smaller; browser engines load it.", true}}},
      {TChoiceOption::Compression,
       "--compression",
       "fast (faster, a few per cent larger), default, or best (smaller, slower); for PNG and WebP alike",
       "default",
       true,
       {{"fast", V(TPngCompression::Fast), "Fast", "Faster, a few per cent larger.", true},
        {"default", V(TPngCompression::Default), "Default", "Files no larger than common tools write.", true},
        {"best", V(TPngCompression::Best), "Best", "Smaller files, slower.", true}}},
      {TChoiceOption::DataFormat,
       "--data-format",
       "json-array or json-hash (Aseprite's, frames keyed by number or name), phaser (a multi-atlas and its "
       ".anims.json), pixi (one file per sheet), godot (a Godot 4 SpriteFrames .tres) or css (a stylesheet playing "
       "the sheet); implies --data",
       "json-array",
       true,
       {{"json-array", V(TSheetDataFormat::JsonArray), "JSON array",
         "Aseprite's JSON with a list of frames (Phaser, PixiJS).", true},
        {"json-hash", V(TSheetDataFormat::JsonHash), "JSON hash",
         "Aseprite's JSON with frames keyed by name (Phaser, PixiJS).", true},
        {"phaser", V(TSheetDataFormat::Phaser), "Phaser",
         "Phaser's multi-atlas and its animation file (.anims.json).", true},
        {"pixi", V(TSheetDataFormat::Pixi), "PixiJS", "PixiJS's sprite sheet data, one file per sheet.", true},
        {"godot", V(TSheetDataFormat::Godot), "Godot",
         "A Godot 4 SpriteFrames resource (.tres) keeping every delay.", true},
        {"css", V(TSheetDataFormat::Css), "CSS + page",
         "A stylesheet that plays the sheet, and a page that shows it.", true}}},
      {TChoiceOption::Compose,
       "--compose",
       "How GIF and APNG frames are composed: browser (what browsers show) or library (the imaging library's own "
       "rules)",
       "browser",
       true,
       {{"browser", V(TGifRules::Browser), "As browsers show them", "Frames composed as browsers show them.", true},
        {"library", V(TGifRules::Library), "Library rules", "Frames composed by the imaging library's own rules.",
         true}}},
  };
}

std::vector<TNumberOptionEntry> MakeNumberOptions() {
  // Gaps, margins and extrusion stop far below the sheet's pixel-count limit, which refuses a
  // sheet they would make too large anyway.
  constexpr int32_t MaxGap = 4096;
  // Columns and rows share this upper bound.
  constexpr int32_t MaxCount = 1000000;
  // Scale and the page zoom share this bound of 64 times.
  constexpr int32_t MaxScale = 64;
  // After the spelling and help line come the lower bound, the upper bound and the value taken
  // when the option is absent, where 0 marks "not given" for rows, max size, max pixels, delay and
  // fps.
  return {
      {TNumberOption::Columns, "-c,--columns",
       "Cells per row, never more than there are frames; auto: the most nearly square sheet (-c 8, -c auto)", 1,
       MaxCount, 3, "auto", 1, 30, true},
      {TNumberOption::Rows, "--rows", "Rows of cells instead of a column count (--rows 2)", 1, MaxCount, 0, nullptr,
       1, MaxCount, true},
      {TNumberOption::Spacing, "--spacing", "Transparent pixels between cells", 0, MaxGap, 0, nullptr, 0, MaxGap,
       true},
      {TNumberOption::Margin, "--margin", "Transparent pixels around the sheet", 0, MaxGap, 0, nullptr, 0, MaxGap,
       true},
      {TNumberOption::MaxSize, "--max-size",
       "Longest side of a sheet in pixels; frames that do not fit go to more sheets, walk-0.png, walk-1.png, ... "
       "(--max-size 4096)",
       1, INT32_MAX, 0, nullptr, 1, INT32_MAX, true},
      {TNumberOption::Scale, "--scale", "Enlarge by a whole number, nearest neighbour, for pixel art (--scale 2)", 1,
       MaxScale, 1, nullptr, 1, MaxScale, true},
      {TNumberOption::Extrude, "--extrude",
       "Repeat each cell's edge pixels this many times around it, against bleeding when engines filter "
       "(--extrude 1)",
       0, MaxGap, 0, nullptr, 0, MaxGap, true},
      {TNumberOption::HtmlZoom, "--html-zoom", "With --html: the page shows the animation N times its size", 1,
       MaxScale, 1, nullptr, 1, MaxScale, true},
      {TNumberOption::Jobs, "-j,--jobs", "Convert this many inputs at once; 0: one per processor core", 0, 256, 1,
       nullptr, 0, 256, false},
      // 0: the library's limit, named in the help as it stands before a command changes it.
      {TNumberOption::MaxPixels, "--max-pixels",
       "Largest image, canvas or sheet in pixels (default " + std::to_string(MaxPixelCount) +
           "); giving it also accepts a small file that declares a large canvas or many frames "
           "(--max-pixels 500000000)",
       1, INT32_MAX, 0, nullptr, 1, INT32_MAX, true},
      // 0: not given. Ten minutes a frame is beyond any animation; GIF's own limit is 655 s.
      {TNumberOption::Delay, "--delay",
       "Milliseconds each frame of a frame sequence (a folder, a pattern such as walk_%03d.png or walk_*.png, or "
       "--sequence) is shown; default " + std::to_string(DefaultSequenceDelayMs) +
           "; animation files keep their own (--delay 80)",
       1, 600000, 0, nullptr, 1, 600000, true},
      // The window offers the delay alone: one control for one setting.
      {TNumberOption::Fps, "--fps", "Frames a second of a frame sequence, instead of --delay (--fps 12)", 1, 1000, 0,
       nullptr, 1, 1000, false},
  };
}

} // namespace

// Both entries are built on the first call and kept; Atlas picks the atlas command's texts.
const TSheetCommandEntry& SheetCommandEntry(bool Atlas) {
  static const TSheetCommandEntry Sheet{"sheet", "Convert animations (GIF, APNG, WebP) into PNG sprite sheets.",
                                        "A sheet of each file", "Every chosen file gets a sheet of its own."};
  static const TSheetCommandEntry AtlasEntry{
      "atlas", "Put several animations into one atlas (PNG sheets), each named in the data.", "Ma&ke one atlas",
      "Put every chosen file's animation into one atlas, each named after its file in the data."};
  return Atlas ? AtlasEntry : Sheet;
}

// Built once on the first call and kept for the program's lifetime, so the references and pointers
// the lookups hand out stay valid, and the help texts keep the values they had at that first call.
const std::vector<TChoiceOptionEntry>& ChoiceOptionTable() {
  static const std::vector<TChoiceOptionEntry> Table = MakeChoiceOptions();
  return Table;
}

const std::vector<TNumberOptionEntry>& NumberOptionTable() {
  static const std::vector<TNumberOptionEntry> Table = MakeNumberOptions();
  return Table;
}

// A linear scan; a TChoiceOption value that no row carries throws logic_error instead of returning
// a made-up entry.
const TChoiceOptionEntry& ChoiceOptionEntry(TChoiceOption Which) {
  for (const TChoiceOptionEntry& Entry : ChoiceOptionTable())
    if (Entry.Which == Which) return Entry;
  throw std::logic_error("a choice option without a row in the table");
}

const TNumberOptionEntry& NumberOptionEntry(TNumberOption Which) {
  for (const TNumberOptionEntry& Entry : NumberOptionTable())
    if (Entry.Which == Which) return Entry;
  throw std::logic_error("a number option without a row in the table");
}

// "-c,--columns" gives "columns" and "--max-size" gives "max-size"; a name with no "--" is
// returned whole, so "-c" stays "-c".
std::string OptionKey(const char* Names) {
  const std::string Text = Names;
  const size_t Long = Text.find("--");
  return Long == std::string::npos ? Text : Text.substr(Long + 2);
}

// The names come in the table's order, so Engine gives "builtin" then "magick".
std::vector<std::string> ChoiceNames(TChoiceOption Which) {
  std::vector<std::string> Names;
  for (const TOptionChoice& Choice : ChoiceOptionEntry(Which).Choices) Names.push_back(Choice.Name);
  return Names;
}

// The match is exact and case-sensitive: for Format "png" is found but "PNG" is not, and no match
// gives null.
const TOptionChoice* ChoiceNamed(TChoiceOption Which, const std::string& Name) {
  for (const TOptionChoice& Choice : ChoiceOptionEntry(Which).Choices)
    if (Name == Choice.Name) return &Choice;
  return nullptr;
}

// A value no choice carries yields the row's default choice, so an unknown Engine value gives
// "builtin"; ChoiceNamed's result is used without a null check, which holds because every Default
// names a choice of its row.
const TOptionChoice& ChoiceOfValue(TChoiceOption Which, int32_t Value) {
  const TChoiceOptionEntry& Entry = ChoiceOptionEntry(Which);
  for (const TOptionChoice& Choice : Entry.Choices)
    if (Choice.Value == Value) return Choice;
  return *ChoiceNamed(Which, Entry.Default);
}
