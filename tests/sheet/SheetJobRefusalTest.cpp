// A job's refusals reach its caller typed, with their numbers, so that each front end can word
// the way out with its own controls: a frame refused by a strict job with its problem's kind,
// an image above the pixel-count limit with the pixels and the limit, and the limit's message
// unchanged for a caller that shows it as it is.
#include <gtest/gtest.h>

#include <filesystem>

#include "ImagingOptions.h"
#include "SheetJob.h"
#include "SheetTestSupport.h"

namespace {

class TPixelLimitScope {
public:
  explicit TPixelLimitScope(int32_t Limit) : FSaved(MaxPixelCount) { MaxPixelCount = Limit; }
  ~TPixelLimitScope() { MaxPixelCount = FSaved; }
  TPixelLimitScope(const TPixelLimitScope&) = delete;
  TPixelLimitScope& operator=(const TPixelLimitScope&) = delete;

private:
  int32_t FSaved;
};

TSheetJob JobFor(const std::string& Fixture, TScratchFolder& Scratch) {
  TSheetJob Job;
  Job.Input = Fixture;
  Job.Output = Scratch.File("sheet.png");
  Job.Options.Columns = 3;
  return Job;
}

TEST(SheetJobRefusal, StrictJobRefusesACutFrameWithItsKind) {
  TScratchFolder Scratch;
  TSheetJob Job = JobFor(std::string(TESSARY_SOURCE_DIR) + "/tests/fixtures/gif/truncated.gif", Scratch);
  Job.Strict = true;
  try {
    RunSheetJob(Job);
    FAIL() << "accepted";
  } catch (const EFrameRefused& E) {
    EXPECT_EQ(E.Kind(), TProblemKind::CutShort);
    EXPECT_EQ(E.Problem(), "frame 2 of truncated.gif ends early: 73 of 3,220 pixels decoded");
  }
  EXPECT_FALSE(std::filesystem::exists(Job.Output));
}

TEST(SheetJobRefusal, PixelLimitIsTypedWithItsNumbersWhereverItIsReached) {
  struct TCase {
    int32_t Limit;
    double Pixels;
    const char* Refusal;
  };
  // walk.gif: 48 x 32 frames, seven of them on a 3-column sheet of 144 x 96.
  for (const TCase& C : {TCase{100, 1536, "exceeds the pixel-count limit of 100 pixels (option MaxPixelCount)."},
                         TCase{10000, 13824,
                               "The sprite sheet of 144 x 96 pixels (13,824 pixels) exceeds the pixel-count limit "
                               "of 10,000 pixels (option MaxPixelCount)."}}) {
    SCOPED_TRACE(C.Limit);
    TScratchFolder Scratch;
    const TSheetJob Job = JobFor(SheetFixture("walk.gif"), Scratch);
    TPixelLimitScope Limit(C.Limit);
    try {
      RunSheetJob(Job);
      FAIL() << "accepted";
    } catch (const EPixelLimitExceeded& E) {
      EXPECT_EQ(E.Limit(), C.Limit);
      EXPECT_EQ(E.Pixels(), C.Pixels);
      EXPECT_NE(E.Message().find(C.Refusal), std::string::npos) << E.Message();
      const std::string Named = E.MessageNaming("raise it");
      EXPECT_EQ(Named.substr(Named.size() - 11), "(raise it).") << Named;
      EXPECT_EQ(Named.find("MaxPixelCount"), std::string::npos) << Named;
    }
    EXPECT_FALSE(std::filesystem::exists(Job.Output));
  }
}

} // namespace
