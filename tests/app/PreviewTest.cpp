/*
 * Tests the animation preview. Frame indices are checked from a normalized time, either as equal
 * shares or by the file's own delays. The TKivImageAnimation component loads a file or a built-in
 * resource, shares loaded images through a cache keyed by name, and draws the frame for its
 * current time into the parent TImageControl's bitmap. The control must enlarge without smoothing.
 * The AnimationTest fixture makes the component with the control; tests set a name, wait for the
 * load and then freeze the component at a chosen time with ShowAt.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <mutex>
#include <vector>

#include "AppTestSupport.h"
#include "Controls.h"
#include "ImagingCoreLock.h"
#include "ImagingFmx.h"
#include "FrameSource.h"
#include "KivImageAnimation.h"
#include "PreviewAnimation.h"

namespace {

struct TFrameCase {
  int Frames;
  float Time;
  int Index;
};

class FrameIndexTest : public ::testing::TestWithParam<TFrameCase> {};

void PrintTo(const TFrameCase& Case, std::ostream* Stream) {
  *Stream << Case.Frames << " frames at t = " << Case.Time;
}

// A component inside an image control, stopped at a chosen moment so that each test sees the
// frame of exactly that time.
class AnimationTest : public ::testing::Test {
protected:
  // Enabling starts the animation and pausing stops time advancing, so the frame drawn is the one
  // for the time set; the int cast truncates toward zero.
  void ShowAt(double NormalizedTime) {
    Animation->SetEnabled(true);
    Animation->pause();
    Animation->setCurrentTime(static_cast<int>(NormalizedTime * Animation->duration()));
  }
  // The fixture's frame I has a disc of its own colour centred at (12 + 8 I, 24).
  static QRgb DiscColour(const QImage& Bitmap, int I) { return Bitmap.pixel(12 + 8 * I, 24); }

  TImageControl Control;
  // Declared after Control, so the control already exists when it is handed to the component.
  TKivImageAnimation* Animation = new TKivImageAnimation(&Control);
  const std::string Walk = FixturePath("walk.gif");
};

} // namespace

TEST_P(FrameIndexTest, EachFrameGetsAnEqualShareOfTheTime) {
  EXPECT_EQ(FrameIndexAt(GetParam().Frames, GetParam().Time), GetParam().Index);
}

// The expected index is time × frames rounded down, with t = 1 held on the last frame: 0.55 × 10 =
// 5.5 gives 5, 0.0999 gives 0, 0.1 gives 1, and 1.0 would be 10 but stays at 9. With one frame
// every time gives 0.
INSTANTIATE_TEST_SUITE_P(Times, FrameIndexTest,
                         ::testing::Values(TFrameCase{10, 0.0f, 0}, TFrameCase{10, 0.55f, 5},
                                           TFrameCase{10, 0.95f, 9}, TFrameCase{10, 1.0f, 9},
                                           TFrameCase{10, 0.0999f, 0}, TFrameCase{10, 0.1f, 1},
                                           TFrameCase{1, 0.0f, 0}, TFrameCase{1, 0.7f, 0},
                                           TFrameCase{1, 1.0f, 0}));

TEST_F(AnimationTest, DefaultsOfTheComponent) {
  EXPECT_EQ(Animation->PropertyName(), "bitmap");
  EXPECT_TRUE(Animation->Loop());
  // The default duration is in seconds, as 2.0 for a 2000 ms file in PlaysAtTheFilesOwnDelays
  // shows.
  EXPECT_DOUBLE_EQ(Animation->Duration(), 0.8);
  EXPECT_FALSE(Animation->Enabled());
  EXPECT_EQ(Animation->AttachedAnimation(), nullptr);
}

TEST_F(AnimationTest, DrawsTheFrameOfTheCurrentTimeIntoTheParentsBitmap) {
  Animation->SetDuration(1);
  Animation->SetFileName(QString::fromStdString(Walk));
  Animation->WaitUntilLoaded();
  ASSERT_NE(Animation->AttachedAnimation(), nullptr);
  ASSERT_EQ(Animation->AttachedAnimation()->FrameCount(), 6);
  std::vector<QImage> Whole;
  {
    std::lock_guard Lock(ImagingCoreMutex());
    std::unique_ptr<TFrameSource> Source = OpenFrameSource(Walk);
    const TImageData* Frame = nullptr;
    while (Source->NextFrame(Frame))
      ImageDataToDisplayBitmap(*Frame, Whole.emplace_back());
  }
  ASSERT_EQ(Whole.size(), 6u);
  for (auto [Time, Frame] : {std::pair{0.0, 0}, {0.55, 3}, {0.99, 5}}) {
    SCOPED_TRACE(Time);
    ShowAt(Time);
    ASSERT_EQ(Control.Bitmap().size(), QSize(64, 48));
    // Shifting by 24 keeps the QRgb's alpha, so the disc of that frame must be fully opaque.
    EXPECT_EQ(DiscColour(Control.Bitmap(), Frame) >> 24, 0xFFu);
    EXPECT_EQ(Control.Bitmap(), Whole[size_t(Frame)]);
  }
}

TEST_F(AnimationTest, SameNameLoadsOnceOtherLetterCaseLoadsAgain) {
  // The cache is shared by all tests, so counts are compared against this baseline.
  const int Before = ImageAnimationCacheCount();
  Animation->SetFileName(QString::fromStdString(Walk));
  Animation->WaitUntilLoaded();
  const TPreviewAnimation* First = Animation->AttachedAnimation();
  Animation->SetFileName(QString::fromStdString(Walk));
  // The same name reattaches the cached image at once, with no wait and no second load.
  EXPECT_EQ(Animation->AttachedAnimation(), First);

  TKivImageAnimation Other(&Control);
  Other.SetFileName(QString::fromStdString(Walk));
  EXPECT_EQ(Other.AttachedAnimation(), First) << "a second component finds the cached image";
  const int AfterFirstName = ImageAnimationCacheCount();
  // At most one new entry, since an earlier test may already have cached this name.
  EXPECT_LE(AfterFirstName, Before + 1);

  QString OtherCase = QString::fromStdString(Walk);
  // On a case-sensitive file system this name may not exist, but a failed load still adds its own
  // entry, so the count rises by one either way.
  OtherCase.replace("walk.gif", "WALK.gif");
  Other.SetFileName(OtherCase);
  Other.WaitUntilLoaded();
  EXPECT_EQ(ImageAnimationCacheCount(), AfterFirstName + 1);
  EXPECT_NE(Other.AttachedAnimation(), First);
}

TEST_F(AnimationTest, ResourceNameLoadsTheBuiltInAnimation) {
  TKivImageAnimation FromFile(&Control);
  FromFile.SetFileName(QString::fromStdString(Walk));
  FromFile.WaitUntilLoaded();
  // Loaded from disk, so the component does not mark it as a stream.
  EXPECT_FALSE(FromFile.IsStream);

  Animation->SetFileName("walkgif"); // resource names match without regard to case
  EXPECT_TRUE(Animation->IsStream);
  // The resource is attached without WaitUntilLoaded.
  ASSERT_NE(Animation->AttachedAnimation(), nullptr);
  EXPECT_EQ(Animation->AttachedAnimation()->FrameCount(), 6);
  ShowAt(0.0);
  EXPECT_EQ(Control.Bitmap().size(), QSize(64, 48));
}

TEST_F(AnimationTest, MissingFileLeavesAnEmptyCacheEntrySaysWhyAndDrawsNothing) {
  const int Before = ImageAnimationCacheCount();
  Animation->SetFileName("/nonexistent/folder/missing.gif");
  // Loading is reported straight after the name is set, before the result is known.
  EXPECT_TRUE(Animation->Loading());
  Animation->WaitUntilLoaded();
  EXPECT_FALSE(Animation->Loading());
  EXPECT_TRUE(Animation->LoadError().contains("missing.gif")) << Animation->LoadError().toStdString();
  EXPECT_FALSE(Animation->IsStream);
  // Even a failed load leaves an entry, holding zero frames.
  EXPECT_EQ(ImageAnimationCacheCount(), Before + 1);
  ASSERT_NE(Animation->AttachedAnimation(), nullptr);
  EXPECT_EQ(Animation->AttachedAnimation()->FrameCount(), 0);
  ShowAt(0.5);
  // With no frames, nothing is drawn and the bitmap stays null.
  EXPECT_TRUE(Control.Bitmap().isNull());
}

TEST_F(AnimationTest, NothingIsDrawnBeforeANameIsSet) {
  ShowAt(0.5);
  EXPECT_TRUE(Control.Bitmap().isNull());
}

TEST_F(AnimationTest, PropertyThatIsNoBitmapIsLeftAlone) {
  Animation->SetFileName(QString::fromStdString(Walk));
  Animation->WaitUntilLoaded();
  // windowTitle exists but holds a string, not a bitmap.
  Animation->SetPropertyName("windowTitle");
  Control.setWindowTitle("kept");
  ShowAt(0.5);
  // The animation still runs and pauses normally; only the drawing is skipped.
  EXPECT_EQ(Animation->state(), QAbstractAnimation::Paused);
  EXPECT_EQ(Control.windowTitle(), "kept");
  EXPECT_TRUE(Control.Bitmap().isNull());
}

TEST_F(AnimationTest, UnknownPropertyKeepsTheAnimationFromStarting) {
  Animation->SetFileName(QString::fromStdString(Walk));
  Animation->SetPropertyName("nosuchproperty");
  Animation->SetEnabled(true);
  // Enabling does not start an animation whose property cannot be found.
  EXPECT_EQ(Animation->state(), QAbstractAnimation::Stopped);
}

struct TTimelineCase {
  std::vector<int32_t> Delays;
  double Time;
  int Index;
};

class FrameIndexAtTimeTest : public ::testing::TestWithParam<TTimelineCase> {};

TEST_P(FrameIndexAtTimeTest, FollowsTheCumulativeDelays) {
  // FrameEndTimes turns delays into cumulative end times, and the time is a fraction of the last
  // one. For {0, -1, 200} both short delays play at 100 ms, giving ends 100, 200 and 400: t = 0.49
  // is 196 ms, in frame 1, and t = 0.5 is 200 ms, the start of frame 2. For {10, 20}, 0.8 × 120 =
  // 96 ms is still in frame 0.
  EXPECT_EQ(FrameIndexAtTime(FrameEndTimes(GetParam().Delays), GetParam().Time), GetParam().Index);
}

// 1900 ms and 100 ms make a 2 s pass: the first frame holds 95 % of it. Delays of 10 ms or
// less, and missing ones, play at 100 ms as in browsers.
INSTANTIATE_TEST_SUITE_P(
    Delays, FrameIndexAtTimeTest,
    ::testing::Values(TTimelineCase{{1900, 100}, 0.0, 0}, TTimelineCase{{1900, 100}, 0.5, 0},
                      TTimelineCase{{1900, 100}, 0.949, 0}, TTimelineCase{{1900, 100}, 0.95, 1},
                      TTimelineCase{{1900, 100}, 1.0, 1}, TTimelineCase{{0, -1, 200}, 0.49, 1},
                      TTimelineCase{{0, -1, 200}, 0.5, 2}, TTimelineCase{{10, 20}, 0.8, 0},
                      TTimelineCase{{}, 0.5, 0}, TTimelineCase{{50}, 1.0, 0}));

TEST(PlayedDelay, ShortAndMissingDelaysPlayAtATenthOfASecond) {
  // The cut-off is 10 ms inclusive: 10 becomes 100, while 20 is kept as written.
  EXPECT_EQ(PlayedDelayMs(-1), 100);
  EXPECT_EQ(PlayedDelayMs(0), 100);
  EXPECT_EQ(PlayedDelayMs(10), 100);
  EXPECT_EQ(PlayedDelayMs(20), 20);
  EXPECT_EQ(PlayedDelayMs(1900), 1900);
}

// The red frame of a 1900 ms red / 100 ms blue GIF shows for 95 % of every pass.
TEST_F(AnimationTest, PlaysAtTheFilesOwnDelays) {
  TScratchFolder Folder;
  const std::string File = Folder.Path() + "red-blue.gif";
  // 8 × 8 frames with WriteColourGif's default loop count of 0.
  WriteColourGif(File, {0xFF0000, 0x0000FF}, {1900, 100});
  Animation->SetFileName(QString::fromStdString(File));
  Animation->WaitUntilLoaded();
  ASSERT_TRUE(Animation->LoadError().isEmpty()) << Animation->LoadError().toStdString();
  // 1900 + 100 = 2000 ms, a pass of 2.0 seconds.
  EXPECT_DOUBLE_EQ(Animation->Duration(), 2.0);
  ASSERT_NE(Animation->AttachedInfo(), nullptr);
  EXPECT_EQ(Animation->AttachedInfo()->Delays, (std::vector<int32_t>{1900, 100}));
  EXPECT_EQ(Animation->AttachedInfo()->LoopCount, 0);
  int Red = 0, Blue = 0;
  // Samples the midpoints (k + 0.5) / 40; those below 0.95 (k = 0 to 37) fall on red, which is 38,
  // and k = 38 and 39 fall on blue, which is 2.
  for (int Sample = 0; Sample < 40; ++Sample) {
    ShowAt((Sample + 0.5) / 40);
    // (4, 4) lies inside every 8 × 8 frame.
    const QRgb Pixel = Control.Bitmap().pixel(4, 4);
    Red += Pixel == qRgb(255, 0, 0);
    Blue += Pixel == qRgb(0, 0, 255);
  }
  EXPECT_EQ(Red, 38);
  EXPECT_EQ(Blue, 2);
}

// Choosing another file lets the frames of the previous one go.
TEST_F(AnimationTest, AnotherFileReleasesTheFramesOfThePreviousOne) {
  TScratchFolder Folder;
  const std::string First = Folder.Path() + "first.gif";
  const std::string Second = Folder.Path() + "second.gif";
  WriteColourGif(First, {0xFF0000}, {100});
  WriteColourGif(Second, {0x00FF00}, {100});
  const int Before = ImageAnimationCacheCount();
  Animation->SetFileName(QString::fromStdString(First));
  Animation->WaitUntilLoaded();
  EXPECT_EQ(ImageAnimationCacheCount(), Before + 1);
  Animation->SetFileName(QString::fromStdString(Second));
  EXPECT_EQ(Animation->AttachedAnimation(), nullptr) << "nothing is held while the next file loads";
  // The previous file's entry goes as soon as another name is set, not when the new load ends.
  EXPECT_EQ(ImageAnimationCacheCount(), Before);
  Animation->WaitUntilLoaded();
  EXPECT_EQ(ImageAnimationCacheCount(), Before + 1);
  ASSERT_NE(Animation->AttachedAnimation(), nullptr);
  EXPECT_EQ(Animation->AttachedAnimation()->FrameCount(), 1);
}

// A file set while another still loads: only the last one is attached.
TEST_F(AnimationTest, OnlyTheLastFileSetIsAttached) {
  TScratchFolder Folder;
  const std::string First = Folder.Path() + "first.gif";
  const std::string Second = Folder.Path() + "second.gif";
  WriteColourGif(First, {0xFF0000}, {100});
  WriteColourGif(Second, {0x00FF00, 0x0000FF}, {100, 100});
  int LoadedSignals = 0;
  // Counts Loaded emissions, to show that the replaced load never reports.
  QObject::connect(Animation, &TKivImageAnimation::Loaded, [&LoadedSignals] { ++LoadedSignals; });
  Animation->SetFileName(QString::fromStdString(First));
  // Set before the first load has been waited for, so the first is superseded.
  Animation->SetFileName(QString::fromStdString(Second));
  Animation->WaitUntilLoaded();
  EXPECT_EQ(LoadedSignals, 1);
  ASSERT_NE(Animation->AttachedAnimation(), nullptr);
  EXPECT_EQ(Animation->AttachedAnimation()->FrameCount(), 2);
}

// Enlarged pixels stay sharp: a 2 x 1 picture drawn 100 pixels wide has no blended column.
TEST(ImageControl, EnlargesWithoutSmoothing) {
  TImageControl Control;
  // A 2 × 1 picture in a 100 × 50 control is enlarged fifty times across.
  Control.resize(100, 50);
  QImage Picture(2, 1, QImage::Format_ARGB32);
  Picture.setPixel(0, 0, qRgb(255, 0, 0));
  Picture.setPixel(1, 0, qRgb(0, 0, 255));
  Control.SetBitmap(Picture);
  const QImage Shot = Control.grab().toImage();
  for (int X = 0; X < 100; ++X) {
    const QRgb Pixel = Shot.pixel(X, 25);
    // Smoothing would show a mix of red and blue near the middle column.
    EXPECT_TRUE(Pixel == qRgb(255, 0, 0) || Pixel == qRgb(0, 0, 255)) << "column " << X;
  }
}
