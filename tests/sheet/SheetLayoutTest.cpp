/*
 * Tests how sprite sheet grids are sized and how frame lists are read. ComputeSheetLayout turns
 * the cell size, frame count, columns, spacing and margin into the sheet's size, its row count and
 * each cell's position, and refuses bad input; CheckSheetPixelLimit then judges the finished
 * layout. A frame list is parsed once by ParseFrameSelection and then either resolved into the
 * sorted, unique frames to place or turned into a playing order that keeps the list's order and
 * repeats. Both are checked against the frame count.
 */
#include <gtest/gtest.h>

#include "FrameSelection.h"
#include "ImagingErrors.h"
#include "ImagingOptions.h"
#include "SheetLayout.h"

namespace {

// The inputs come first, then the expected sheet size and row count, and the expected left and top
// of the last frame's cell.
struct TLayoutCase {
  int32_t CellWidth, CellHeight, Frames, Columns, Spacing, Margin;
  int32_t SheetWidth, SheetHeight, Rows;
  int32_t LastCellLeft, LastCellTop;
};

class SheetLayoutTest : public testing::TestWithParam<TLayoutCase> {};

TEST_P(SheetLayoutTest, SizesAndCellPositions) {
  const TLayoutCase& C = GetParam();
  const TSheetLayout L = ComputeSheetLayout(C.CellWidth, C.CellHeight, C.Frames, C.Columns, C.Spacing, C.Margin);
  EXPECT_EQ(L.SheetWidth, C.SheetWidth);
  EXPECT_EQ(L.SheetHeight, C.SheetHeight);
  EXPECT_EQ(L.Rows, C.Rows);
  EXPECT_EQ(L.CellLeft(C.Frames - 1), C.LastCellLeft);
  EXPECT_EQ(L.CellTop(C.Frames - 1), C.LastCellTop);
}

// Worked case: 48 x 32 cells, 7 frames, 3 columns, spacing 2, margin 5. The width is 5 + 3 * 48 +
// 2 * 2 + 5 = 158, and ceil(7 / 3) gives 3 rows, so the height is 5 + 96 + 4 + 5 = 110. Frame 6
// starts row 2, so its cell is at left 5 and top 5 + 2 * (32 + 2) = 73.
INSTANTIATE_TEST_SUITE_P(
    Grids, SheetLayoutTest,
    testing::Values(
        // The sheet keeps all its columns even with fewer frames, as montage -tile Nx does.
        TLayoutCase{48, 32, 1, 3, 0, 0, 144, 32, 1, 0, 0},
        TLayoutCase{48, 32, 7, 3, 0, 0, 144, 96, 3, 0, 64},
        TLayoutCase{48, 32, 9, 3, 0, 0, 144, 96, 3, 96, 64},
        TLayoutCase{10, 20, 30, 30, 0, 0, 300, 20, 1, 290, 0},
        TLayoutCase{5, 5, 4, 1, 0, 0, 5, 20, 4, 0, 15},
        // Spacing only between cells, margin on all four sides.
        TLayoutCase{48, 32, 7, 3, 2, 0, 148, 100, 3, 0, 68},
        TLayoutCase{48, 32, 7, 3, 2, 5, 158, 110, 3, 5, 73},
        TLayoutCase{1, 1, 1, 1, 7, 3, 7, 7, 1, 3, 3}));

TEST(SheetLayoutErrors, RefusesEmptyAndNegativeInput) {
  // The four-argument calls leave out spacing and margin.
  EXPECT_THROW(ComputeSheetLayout(0, 5, 1, 1), EImagingError);
  EXPECT_THROW(ComputeSheetLayout(5, 5, 0, 1), EImagingError);
  EXPECT_THROW(ComputeSheetLayout(5, 5, 1, 0), EImagingError);
  EXPECT_THROW(ComputeSheetLayout(5, 5, 1, 1, -1, 0), EImagingError);
  // 65535-pixel cells in 33334 rows: taller than a PNG side may be.
  EXPECT_THROW(ComputeSheetLayout(65535, 65535, 1000000, 30, 4096, 4096), EImagingError);
}

TEST(SheetLayoutErrors, PixelLimitMessageNamesSizeAndLimit) {
  // Each 16000 x 16000 cell is within the limit; two side by side are not.
  const TSheetLayout L = ComputeSheetLayout(16000, 16000, 1, 2);
  try {
    CheckSheetPixelLimit(L);
    FAIL() << "no error for a sheet of " << L.SheetWidth << " x " << L.SheetHeight;
  } catch (const EImagingError& E) {
    EXPECT_NE(E.Message().find("32000 x 16000"), std::string::npos) << E.Message();
    EXPECT_NE(E.Message().find("pixel-count limit"), std::string::npos) << E.Message();
    EXPECT_NE(E.Message().find("268,435,456"), std::string::npos) << E.Message();
  }
  EXPECT_NO_THROW(CheckSheetPixelLimit(ComputeSheetLayout(16000, 16000, 1, 1)));
}

struct TSelectionCase {
  const char* Text;
  int32_t FrameCount;
  std::vector<int32_t> Frames;
};

class FrameSelectionTest : public testing::TestWithParam<TSelectionCase> {};

// Resolving sorts the list and removes duplicates: "7, 1-2 ,1" gives {1, 2, 7}, and spaces around
// items are allowed.
TEST_P(FrameSelectionTest, ResolvesToSortedUniqueFrames) {
  const TSelectionCase& C = GetParam();
  EXPECT_EQ(ResolveFrameSelection(ParseFrameSelection(C.Text), C.FrameCount), C.Frames);
}

INSTANTIATE_TEST_SUITE_P(Lists, FrameSelectionTest,
                         testing::Values(TSelectionCase{"0-3", 10, {0, 1, 2, 3}},
                                         TSelectionCase{"0,2,4", 5, {0, 2, 4}},
                                         TSelectionCase{"7, 1-2 ,1", 8, {1, 2, 7}},
                                         TSelectionCase{"4-4", 5, {4}},
                                         TSelectionCase{"9", 10, {9}}));

// The playing order keeps the list's order and its repeats.
TEST(FramePlayingOrder, KeepsTheOrderGiven) {
  const TSelectionCase Cases[] = {{"5,0-2", 6, {5, 0, 1, 2}}, {"1,1", 2, {1, 1}}, {"3-4, 0 ,4", 5, {3, 4, 0, 4}}};
  for (const TSelectionCase& C : Cases) EXPECT_EQ(FramePlayingOrder(ParseFrameSelection(C.Text), C.FrameCount), C.Frames) << C.Text;
  EXPECT_EQ(FramePlayingOrder({}, 3), (std::vector<int32_t>{0, 1, 2}));
  // Frame 3 does not exist in a 3-frame file, so the playing order is refused.
  EXPECT_THROW(FramePlayingOrder(ParseFrameSelection("2,3"), 3), EImagingError);
}

TEST(FrameSelectionErrors, MalformedListsAreRefused) {
  // Empty items, reversed or open ranges, negatives, decimals and a number too large for a frame
  // index are all refused.
  for (const char* Text : {"", " ", "a", "1,,2", "3-1", "-2", "2-", "1-2-3", "1.5", "99999999999", ","})
    EXPECT_THROW(ParseFrameSelection(Text), EImagingError) << '"' << Text << '"';
}

TEST(FrameSelectionErrors, FramesPastTheEndAreRefused) {
  // "0-10" reaches index 10, one past the last of 10 frames. An empty selection resolves to every
  // frame.
  EXPECT_THROW(ResolveFrameSelection(ParseFrameSelection("0-10"), 10), EImagingError);
  EXPECT_THROW(ResolveFrameSelection(ParseFrameSelection("1"), 1), EImagingError);
  EXPECT_EQ(ResolveFrameSelection({}, 3), (std::vector<int32_t>{0, 1, 2}));
}

} // namespace
