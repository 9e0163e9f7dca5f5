// Grids whose cells come in groups, each beginning a row (the animations of an atlas): the
// columns chosen for the groups, the empty cells that end a group's last row, and each cell's place.
#include <gtest/gtest.h>

#include <vector>

#include "ImagingErrors.h"
#include "SheetLayout.h"

namespace {

struct TGroupedCase {
  const char* Name;
  std::vector<int32_t> Groups;
  TGridRequest Request;
  int32_t Columns, SheetCount, SheetWidth, SheetHeight;
  std::vector<int32_t> Places; // of every cell, in order
};

void PrintTo(const TGroupedCase& Case, std::ostream* Stream) { *Stream << Case.Name; }

TGridRequest Asked(int32_t Columns, int32_t Rows = 0, int32_t MaxSize = 0, bool UpToFrames = true) {
  TGridRequest R;
  R.Columns = Columns;
  R.Rows = Rows;
  R.MaxSize = MaxSize;
  R.ColumnsUpToFrames = UpToFrames;
  return R;
}

class GroupedGridTest : public testing::TestWithParam<TGroupedCase> {};

// Cells of 10 x 10 in every case.
TEST_P(GroupedGridTest, EveryGroupBeginsARow) {
  const TGroupedCase& C = GetParam();
  const TSheetLayout L = PlanGroupedSheetGrid(10, 10, C.Groups, C.Request);
  EXPECT_EQ(L.Columns, C.Columns);
  EXPECT_EQ(L.SheetCount, C.SheetCount);
  EXPECT_EQ(L.SheetWidth, C.SheetWidth);
  EXPECT_EQ(L.SheetHeight, C.SheetHeight);
  std::vector<int32_t> CellGroups;
  for (size_t G = 0; G < C.Groups.size(); ++G) CellGroups.insert(CellGroups.end(), size_t(C.Groups[G]), int32_t(G));
  const std::vector<int32_t> Places = GroupedCellPlaces(CellGroups, L.Columns);
  EXPECT_EQ(Places, C.Places);
  // Every place lies within the grid's cells.
  for (const int32_t Place : Places) EXPECT_LT(Place, L.FrameCount);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, GroupedGridTest,
    testing::Values(
        // As many columns as the longest group: a row each.
        TGroupedCase{"RowEach", {3, 5, 2}, Asked(1000), 5, 1, 50, 30, {0, 1, 2, 5, 6, 7, 8, 9, 10, 11}},
        // Fewer columns than a group's frames: that group takes a block of rows.
        TGroupedCase{"Blocks", {3, 5, 2}, Asked(2), 2, 1, 20, 60, {0, 1, 2, 4, 5, 6, 7, 8, 10, 11}},
        // A side limit of 30 pixels: three columns and three rows a sheet.
        TGroupedCase{"Limited", {3, 5, 2}, Asked(1000, 0, 30), 3, 2, 30, 30, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10}},
        // Rows asked for: the fewest columns that hold the groups in them.
        TGroupedCase{"Rows", {3, 5, 2}, Asked(0, 4), 3, 1, 30, 40, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10}},
        // More groups than rows: a row each, the rows going on on another sheet.
        TGroupedCase{"MoreGroupsThanRows", {1, 2, 1}, Asked(0, 2), 2, 2, 20, 20, {0, 2, 3, 4}},
        // The most nearly square sheet of the groups' rows.
        TGroupedCase{"Square", {4, 4, 4, 4}, Asked(0), 4, 1, 40, 40, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        // One group is an ordinary grid.
        TGroupedCase{"OneGroup", {5}, Asked(3), 3, 1, 30, 20, {0, 1, 2, 3, 4}}),
    [](const testing::TestParamInfo<TGroupedCase>& Info) { return Info.param.Name; });

TEST(GroupedGridErrors, RefusesEmptyGroupsAndCellsThatFitNoSheet) {
  EXPECT_THROW(PlanGroupedSheetGrid(10, 10, {3, 0, 2}, Asked(3)), EImagingError);
  EXPECT_THROW(PlanGroupedSheetGrid(10, 10, {3, 2}, Asked(3, 0, 5)), EImagingError);
  EXPECT_THROW(PlanGroupedSheetGrid(0, 10, {3, 2}, Asked(3)), EImagingError);
}

} // namespace
