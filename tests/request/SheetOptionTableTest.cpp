/*
 * Checks the option tables shared by the command line and the window: each choice option has
 * exactly one row reached through its enum, and option keys are unique across number and choice
 * rows. Within each choice option, names and values are distinct, lookup by name and by value
 * returns the table's own entry, and the default is a real choice. Named choices turn into the
 * engine's enum values and back, with an unknown data format name giving JsonArray. Number rows
 * keep their defaults within bounds, and the window's range inside the command line's.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "SheetData.h"
#include "SheetOptionTable.h"

TEST(SheetOptionTable, EveryOptionHasOneRow) {
  for (TChoiceOption Which : {TChoiceOption::Engine, TChoiceOption::SheetType, TChoiceOption::ColorMode,
                              TChoiceOption::Format, TChoiceOption::Compression, TChoiceOption::DataFormat,
                              TChoiceOption::Compose})
    EXPECT_EQ(ChoiceOptionEntry(Which).Which, Which);
  // The seven enum values in the loop above are all the rows, so a new choice option must join
  // both the loop and this count.
  EXPECT_EQ(ChoiceOptionTable().size(), 7u);
  // Number and choice keys share one set, so the two tables may not reduce to the same key;
  // OptionKey turns a row's Names into its key, as the Columns row gives "columns".
  std::set<std::string> Keys;
  for (const TNumberOptionEntry& Entry : NumberOptionTable())
    EXPECT_TRUE(Keys.insert(OptionKey(Entry.Names)).second) << Entry.Names;
  for (const TChoiceOptionEntry& Entry : ChoiceOptionTable())
    EXPECT_TRUE(Keys.insert(OptionKey(Entry.Names)).second) << Entry.Names;
  EXPECT_EQ(OptionKey(NumberOptionEntry(TNumberOption::Columns).Names), "columns");
}

TEST(SheetOptionTable, ChoicesAreDistinctAndTheDefaultIsOne) {
  for (const TChoiceOptionEntry& Entry : ChoiceOptionTable()) {
    std::set<std::string> Names;
    std::set<int32_t> Values;
    for (const TOptionChoice& Choice : Entry.Choices) {
      EXPECT_TRUE(Names.insert(Choice.Name).second) << Entry.Names << " " << Choice.Name;
      EXPECT_TRUE(Values.insert(Choice.Value).second) << Entry.Names << " " << Choice.Name;
      // Comparing addresses checks that both lookups return the entry inside the table;
      // ChoiceNamed gives nullptr for an unknown name, as checked below, while ChoiceOfValue
      // returns a reference.
      EXPECT_EQ(ChoiceNamed(Entry.Which, Choice.Name), &Choice);
      EXPECT_EQ(&ChoiceOfValue(Entry.Which, Choice.Value), &Choice);
      EXPECT_FALSE(std::string(Choice.Help).empty());
    }
    EXPECT_NE(ChoiceNamed(Entry.Which, Entry.Default), nullptr) << Entry.Names;
    EXPECT_EQ(ChoiceNamed(Entry.Which, "no-such-choice"), nullptr);
  }
}

TEST(SheetOptionTable, NamesTurnIntoTheEnginesValuesAndBack) {
  EXPECT_EQ(ChoiceValue<TSheetDataFormat>(TChoiceOption::DataFormat, "pixi"), TSheetDataFormat::Pixi);
  EXPECT_EQ(ChoiceValue<TSheetDataFormat>(TChoiceOption::DataFormat, "unknown"), TSheetDataFormat::JsonArray);
  EXPECT_EQ(ChoiceName(TChoiceOption::DataFormat, TSheetDataFormat::Godot), "godot");
  EXPECT_EQ(ChoiceValue<TSheetColorMode>(TChoiceOption::ColorMode, "indexed"), TSheetColorMode::Indexed);
  EXPECT_EQ(ChoiceValue<TPngCompression>(TChoiceOption::Compression, "best"), TPngCompression::Best);
  EXPECT_EQ(ChoiceValue<TSheetType>(TChoiceOption::SheetType, "packed"), TSheetType::Packed);
}

TEST(SheetOptionTable, BoundsHoldTheirDefaultsAndTheWindowsRange) {
  for (const TNumberOptionEntry& Entry : NumberOptionTable()) {
    EXPECT_LE(Entry.Min, Entry.Max) << Entry.Names;
    // A default below the minimum stands for "not given" (no --rows, no --max-size).
    EXPECT_LE(Entry.Default, Entry.Max) << Entry.Names;
    EXPECT_TRUE(Entry.Default >= Entry.Min || Entry.Default == 0) << Entry.Names;
    // The window's range lies inside the command-line bounds, so any value the window offers is
    // one the command line accepts.
    EXPECT_GE(Entry.WindowMin, Entry.Min) << Entry.Names;
    EXPECT_LE(Entry.WindowMax, Entry.Max) << Entry.Names;
    EXPECT_LE(Entry.WindowMin, Entry.WindowMax) << Entry.Names;
    EXPECT_FALSE(Entry.Help.empty()) << Entry.Names;
  }
  // The window keeps its old column control; the rest offer what the command line takes.
  EXPECT_EQ(NumberOptionEntry(TNumberOption::Columns).WindowMax, 30);
  // Spacing is one of the options whose window range reaches the full command-line maximum, unlike
  // Columns above.
  EXPECT_EQ(NumberOptionEntry(TNumberOption::Spacing).WindowMax, NumberOptionEntry(TNumberOption::Spacing).Max);
}
