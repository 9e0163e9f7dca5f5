// The budget a file's size sets on what it may declare: the floors every file gets, the
// allowance per byte, each of the three measures refusing on its own, and sizes whose products
// would overflow narrower arithmetic. A refusal is typed, with its numbers, and names no front
// end's control.
#include <gtest/gtest.h>

#include "ImagingErrors.h"
#include "InputBudget.h"

namespace {

struct TBudgetCase {
  int32_t Width;
  int32_t Height;
  int32_t Frames;
  int64_t StoredPixels;
  int64_t FileBytes;
  const char* Refusal; // nullptr: accepted; else a piece of the message
};

class InputBudget : public testing::TestWithParam<TBudgetCase> {};

TEST_P(InputBudget, AcceptsOrRefusesWithTheReason) {
  const TBudgetCase& C = GetParam();
  TAnimationInfo Info;
  Info.Width = C.Width;
  Info.Height = C.Height;
  Info.FrameCount = C.Frames;
  Info.StoredPixels = C.StoredPixels;
  if (!C.Refusal) {
    EXPECT_NO_THROW(CheckInputBudget(Info, C.FileBytes));
    return;
  }
  try {
    CheckInputBudget(Info, C.FileBytes);
    FAIL() << "accepted";
  } catch (const EOverInputBudget& E) {
    EXPECT_NE(E.Message().find(C.Refusal), std::string::npos) << E.Message();
    EXPECT_EQ(E.Message(), E.Refusal() + ".");
    EXPECT_EQ(E.Kind(), TProblemKind::OverLimit);
    EXPECT_EQ(E.FileBytes(), C.FileBytes);
    EXPECT_EQ(E.CanvasPixels(), int64_t(C.Width) * C.Height);
    EXPECT_EQ(E.Message().find("--"), std::string::npos) << E.Message();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputBudget,
    testing::Values(
        // Any file may declare a 2048 x 2048 canvas and 16 Mi composed pixels, each row counting
        // 64 pixels more.
        TBudgetCase{2048, 2048, 3, 0, 10, nullptr},
        TBudgetCase{2049, 2048, 1, 0, 10, "canvas of 2049 x 2048 pixels (4,196,352 pixels), more than a file of 10 bytes"},
        TBudgetCase{2048, 2048, 4, 0, 10, "4 frames of 2048 x 2048 pixels (16,777,216 pixels in 8,192 rows to compose)"},
        // A narrow canvas costs by its rows.
        TBudgetCase{6, 524291, 3, 0, 302, "3 frames of 6 x 524291 pixels (9,437,238 pixels in 1,572,873 rows"},
        // Beyond the floors, 16384 pixels a byte on the canvas and composed.
        TBudgetCase{8192, 8100, 1, 0, 4096, nullptr},
        TBudgetCase{8192, 8193, 1, 0, 4096, "canvas of 8192 x 8193"},
        TBudgetCase{1000, 1000, 1539, 0, 100000, nullptr},
        TBudgetCase{1000, 1000, 1540, 0, 100000, "1,540 frames"},
        // The frames as stored, each at its own size, share the canvas allowance.
        TBudgetCase{2000, 2000, 10, int64_t(1) << 30, 65536, nullptr},
        TBudgetCase{2000, 2000, 10, (int64_t(1) << 30) + 1, 65536, "frames of 1,073,741,825 pixels in all"},
        // The largest sizes the formats allow do not overflow the products.
        TBudgetCase{INT32_MAX, INT32_MAX, INT32_MAX, INT64_MAX, 1000, "canvas of"},
        TBudgetCase{1, 1, INT32_MAX, 0, int64_t(1) << 50, nullptr},
        TBudgetCase{1, 1, 1, 0, 0, nullptr}));

} // namespace
