// The preview keeps composed frames within a budget and decodes the others again as they are
// shown: whatever the budget and the order frames are asked in, each frame must be the one a
// whole decode of the file composes.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "AppTestSupport.h"
#include "Controls.h"
#include "FrameSource.h"
#include "ImagingCoreLock.h"
#include "ImagingFmx.h"
#include "KivImageAnimation.h"
#include "PreviewAnimation.h"

namespace {

std::string SourceFile(const std::string& Name) { return std::string(TESSARY_SOURCE_DIR) + "/tests/fixtures/" + Name; }

// Every frame of File as the sheet engine's source composes it, held at once.
std::vector<QImage> WholeDecode(const std::string& File) {
  std::lock_guard Lock(ImagingCoreMutex());
  std::unique_ptr<TFrameSource> Source = OpenFrameSource(File);
  std::vector<QImage> Frames;
  const TImageData* Frame = nullptr;
  while (Source->NextFrame(Frame))
    ImageDataToDisplayBitmap(*Frame, Frames.emplace_back());
  return Frames;
}

int64_t FrameBytes(const QImage& Frame) { return Frame.sizeInBytes(); }

struct TBudgetCase {
  const char* File;    // under tests/fixtures/
  int32_t BudgetFrames; // the budget in frames of the file's size
};

void PrintTo(const TBudgetCase& Case, std::ostream* Stream) {
  *Stream << Case.File << " within " << Case.BudgetFrames << " frames";
}

class PreviewBudgetTest : public ::testing::TestWithParam<TBudgetCase> {
protected:
  void SetUp() override {
    File = SourceFile(GetParam().File);
    Whole = WholeDecode(File);
    ASSERT_GE(Whole.size(), 3u);
    Animation = std::make_unique<TPreviewAnimation>(File, GetParam().BudgetFrames * FrameBytes(Whole[0]));
    Animation->LoadFile();
    ASSERT_EQ(Animation->Error, "");
    ASSERT_EQ(Animation->FrameCount(), int32_t(Whole.size()));
  }
  void ExpectFrame(int32_t Index) {
    const QImage* Shown = Animation->Frame(Index);
    ASSERT_NE(Shown, nullptr) << "frame " << Index;
    EXPECT_EQ(*Shown, Whole[size_t(Index)]) << "frame " << Index;
    EXPECT_LE(Animation->Kept().Bytes(), std::max(Animation->Kept().Budget(), FrameBytes(Whole[0])));
  }

  std::string File;
  std::vector<QImage> Whole;
  std::unique_ptr<TPreviewAnimation> Animation;
};

} // namespace

// Played forward, an animation larger than the budget composes each frame once per pass; one
// that fits is composed once, when it is read.
TEST_P(PreviewBudgetTest, PlaysEveryFrameInOrderDecodingEachOncePerPass) {
  const int32_t Count = Animation->FrameCount();
  const bool Fits = GetParam().BudgetFrames >= Count;
  for (int Pass = 1; Pass <= 3; ++Pass) {
    for (int32_t Index = 0; Index < Count; ++Index)
      ExpectFrame(Index);
    EXPECT_EQ(Animation->FramesDecoded(), Fits ? 0 : int64_t(Pass) * Count) << "after pass " << Pass;
  }
}

// Stepping back a frame at a time, and jumping about, composes from the first frame again where
// needed and still shows each frame as a whole decode does.
TEST_P(PreviewBudgetTest, SteppingBackAndJumpingShowTheSameFrames) {
  const int32_t Count = Animation->FrameCount();
  for (int32_t Index = Count - 1; Index >= 0; --Index)
    ExpectFrame(Index);
  for (int32_t Index : {Count / 2, 1, Count - 1, 0, Count / 2 + 1, Count / 2, 2})
    ExpectFrame(Index);
  EXPECT_EQ(Animation->Frame(Count), nullptr);
  EXPECT_EQ(Animation->Frame(-1), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PreviewBudgetTest,
    ::testing::Values(TBudgetCase{"app/walk.gif", 1}, TBudgetCase{"app/walk.gif", 2}, TBudgetCase{"app/walk.gif", 6},
                      TBudgetCase{"gif/disposal-2.gif", 1}, TBudgetCase{"gif/disposal-3.gif", 2},
                      TBudgetCase{"sheet/previous.gif", 1}, TBudgetCase{"gif/transparency.gif", 2},
                      TBudgetCase{"sheet/stack.gif", 1}));

// A file cut short shows the frames a whole decode of it keeps, from the part that was read.
TEST(PreviewBudget, CutShortFileShowsWhatAWholeDecodeShows) {
  TScratchFolder Folder;
  std::ifstream In(FixturePath("walk.gif"), std::ios::binary);
  const std::vector<char> Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  for (size_t Kept : {Bytes.size() * 2 / 3, Bytes.size() / 2 + 7}) {
    SCOPED_TRACE(Kept);
    const std::string File = Folder.Path() + "cut-" + std::to_string(Kept) + ".gif";
    std::ofstream(File, std::ios::binary).write(Bytes.data(), std::streamsize(Kept));
    const std::vector<QImage> Whole = WholeDecode(File);
    ASSERT_FALSE(Whole.empty());
    TPreviewAnimation Animation(File, FrameBytes(Whole[0]));
    Animation.LoadFile();
    ASSERT_EQ(Animation.Error, "");
    ASSERT_EQ(Animation.FrameCount(), int32_t(Whole.size()));
    EXPECT_EQ(Animation.Info.FrameCount, Animation.FrameCount());
    EXPECT_EQ(Animation.Info.Delays.size(), Whole.size());
    EXPECT_FALSE(Animation.Info.Problems.empty()) << "the frame cut short is named";
    for (int32_t Index : {0, int32_t(Whole.size()) - 1, 0})
      ASSERT_TRUE(Animation.Frame(Index) && *Animation.Frame(Index) == Whole[size_t(Index)]) << "frame " << Index;
  }
}

// Frames of more than a few hundred kilobytes have pixels of their own mapping; they play and step
// the same.
TEST(PreviewBudget, LargeFramesPlayWithinTheBudget) {
  TScratchFolder Folder;
  const std::string File = Folder.Path() + "large.gif";
  WriteColourGif(File, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {100, 100, 100, 100}, 0, 320, 240);
  const std::vector<QImage> Whole = WholeDecode(File);
  ASSERT_EQ(Whole.size(), 4u);
  TPreviewAnimation Animation(File, 2 * FrameBytes(Whole[0]));
  Animation.LoadFile();
  for (int32_t Index : {0, 1, 2, 3, 0, 1, 2, 3, 2, 1, 0}) {
    const QImage* Shown = Animation.Frame(Index);
    ASSERT_NE(Shown, nullptr);
    const QImage Held = *Shown; // a copy that outlives the kept frame
    EXPECT_EQ(Held, Whole[size_t(Index)]) << "frame " << Index;
    EXPECT_LE(Animation.Kept().Bytes(), Animation.Kept().Budget());
  }
  // Two passes; then 2 is still kept, 1 is composed again from frame 0, which is then kept too.
  EXPECT_EQ(Animation.FramesDecoded(), 4 + 4 + 2);
}

// While the window converts, the interface thread holds the imaging core and answers the window:
// the preview shows the frames it keeps and decodes nothing under the conversion's settings.
TEST(PreviewBudget, DecodesNothingWhileThisThreadHoldsTheCore) {
  const std::vector<QImage> Whole = WholeDecode(FixturePath("walk.gif"));
  TPreviewAnimation Animation(FixturePath("walk.gif"), FrameBytes(Whole[0]));
  Animation.LoadFile();
  const int32_t Last = Animation.FrameCount() - 1;
  {
    std::lock_guard Lock(ImagingCoreMutex());
    ASSERT_NE(Animation.Frame(Last), nullptr) << "the frame read last is kept";
    EXPECT_EQ(Animation.Frame(0), nullptr);
  }
  ASSERT_NE(Animation.Frame(0), nullptr);
  EXPECT_EQ(*Animation.Frame(0), Whole[0]);
}

// The component plays within the budget it is given.
TEST(PreviewBudget, ComponentShowsEachFrameWithinASmallBudget) {
  TImageControl Control;
  auto* Animation = new TKivImageAnimation(&Control);
  const std::vector<QImage> Whole = WholeDecode(FixturePath("walk.gif"));
  Animation->SetFrameBudget(FrameBytes(Whole[0]));
  Animation->SetDuration(1);
  Animation->SetFileName(QString::fromStdString(FixturePath("walk.gif")));
  Animation->WaitUntilLoaded();
  ASSERT_NE(Animation->AttachedAnimation(), nullptr);
  EXPECT_EQ(Animation->AttachedAnimation()->Kept().Count(), 1);
  Animation->SetEnabled(true);
  Animation->pause();
  const std::vector<int64_t> Ends = FrameEndTimes(Animation->AttachedInfo()->Delays);
  ASSERT_EQ(Ends.size(), Whole.size());
  for (size_t Frame = 0; Frame < Whole.size(); ++Frame) {
    Animation->setCurrentTime(int(Ends[Frame] - 1));
    EXPECT_EQ(Control.Bitmap(), Whole[Frame]) << "frame " << Frame;
  }
}
