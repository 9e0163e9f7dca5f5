// A job's outcome crosses the pipe from a child process whole: every field, lists in order,
// text with newlines and backslashes, and the measures only when there are some.
#include <gtest/gtest.h>

#include "SheetJobOutcome.h"

// Values with newlines, backslashes, CR LF and an empty warning must come back unchanged through
// EncodeOutcome and DecodeOutcome.
TEST(SheetJobOutcome, CrossesThePipeWhole) {
  TSheetJobOutcome Sent;
  Sent.Ok = true;
  Sent.Output = "out/walk-0.png";
  Sent.Outputs = {"out/walk-0.png", "out/walk-1.png", "out/walk-2.png"};
  Sent.Data = "a\\b\nc.json";
  Sent.MoreData = {"out/walk.anims.json"};
  Sent.Removed = {"out/walk-3.png"};
  Sent.Warnings = {"frame 2 was cut short", "line one\nline two", ""};
  Sent.Log = "convert ...\r\nmontage ...\n";
  // Eight measures are set; three of them are checked by name below.
  Sent.Measures = TSheetMeasures{96, 64, 7, 3, 2, 32, 32, 3};
  const std::optional<TSheetJobOutcome> Got = DecodeOutcome(EncodeOutcome(Sent));
  ASSERT_TRUE(Got.has_value());
  EXPECT_TRUE(Got->Ok);
  EXPECT_EQ(Got->Output, Sent.Output);
  EXPECT_EQ(Got->Outputs, Sent.Outputs);
  EXPECT_EQ(Got->Data, Sent.Data);
  EXPECT_EQ(Got->MoreData, Sent.MoreData);
  EXPECT_EQ(Got->Removed, Sent.Removed);
  EXPECT_EQ(Got->Warnings, Sent.Warnings);
  EXPECT_EQ(Got->Log, Sent.Log);
  ASSERT_TRUE(Got->Measures.has_value());
  EXPECT_EQ(Got->Measures->Frames, 7);
  EXPECT_EQ(Got->Measures->Sheets, 3);
  EXPECT_EQ(Got->Measures->FrameHeight, 32);
}

TEST(SheetJobOutcome, AFailureCarriesItsReasonAndNoMeasures) {
  // FailedOutcome carries its message in Error, quotes included, with Ok false and no measures.
  const std::optional<TSheetJobOutcome> Got = DecodeOutcome(EncodeOutcome(FailedOutcome("\"w.png\" already exists.")));
  ASSERT_TRUE(Got.has_value());
  EXPECT_FALSE(Got->Ok);
  EXPECT_EQ(Got->Error, "\"w.png\" already exists.");
  EXPECT_FALSE(Got->Measures.has_value());
}

TEST(SheetJobOutcome, NoAnswerIsNoOutcome) {
  // An empty answer and one that stops mid-line both decode to no outcome, not a partial one.
  EXPECT_FALSE(DecodeOutcome("").has_value());
  EXPECT_FALSE(DecodeOutcome("output=half a line").has_value());
}
