#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "AppTestSupport.h"
#include "Controls.h"
#include "ImagingClasses.h"
#include "ImagingFmx.h"
#include "KivImageAnimation.h"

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
  void ShowAt(double NormalizedTime) {
    Animation->SetEnabled(true);
    Animation->pause();
    Animation->setCurrentTime(static_cast<int>(NormalizedTime * Animation->duration()));
  }
  // The fixture's frame I has a disc of its own colour centred at (12 + 8 I, 24).
  static QRgb DiscColour(const QImage& Bitmap, int I) { return Bitmap.pixel(12 + 8 * I, 24); }

  TImageControl Control;
  TKivImageAnimation* Animation = new TKivImageAnimation(&Control);
  const std::string Walk = FixturePath("walk.gif");
};

} // namespace

TEST_P(FrameIndexTest, EachFrameGetsAnEqualShareOfTheTime) {
  EXPECT_EQ(FrameIndexAt(GetParam().Frames, GetParam().Time), GetParam().Index);
}

INSTANTIATE_TEST_SUITE_P(Times, FrameIndexTest,
                         ::testing::Values(TFrameCase{10, 0.0f, 0}, TFrameCase{10, 0.55f, 5},
                                           TFrameCase{10, 0.95f, 9}, TFrameCase{10, 1.0f, 9},
                                           TFrameCase{10, 0.0999f, 0}, TFrameCase{10, 0.1f, 1},
                                           TFrameCase{1, 0.0f, 0}, TFrameCase{1, 0.7f, 0},
                                           TFrameCase{1, 1.0f, 0}));

TEST_F(AnimationTest, DefaultsOfTheComponent) {
  EXPECT_EQ(Animation->PropertyName(), "bitmap");
  EXPECT_TRUE(Animation->Loop());
  EXPECT_DOUBLE_EQ(Animation->Duration(), 0.8);
  EXPECT_FALSE(Animation->Enabled());
  EXPECT_EQ(Animation->AttachedImage(), nullptr);
}

TEST_F(AnimationTest, DrawsTheFrameOfTheCurrentTimeIntoTheParentsBitmap) {
  Animation->SetDuration(1);
  Animation->SetFileName(QString::fromStdString(Walk));
  ASSERT_NE(Animation->AttachedImage(), nullptr);
  ASSERT_EQ(Animation->AttachedImage()->ImageCount(), 6);
  for (auto [Time, Frame] : {std::pair{0.0, 0}, {0.55, 3}, {0.99, 5}}) {
    SCOPED_TRACE(Time);
    ShowAt(Time);
    ASSERT_EQ(Control.Bitmap().size(), QSize(64, 48));
    EXPECT_EQ(DiscColour(Control.Bitmap(), Frame) >> 24, 0xFFu);
    QImage Expected;
    ImageDataToDisplayBitmap(Animation->AttachedImage()->DataArray()[Frame], Expected);
    EXPECT_EQ(Control.Bitmap(), Expected);
  }
}

TEST_F(AnimationTest, SameNameLoadsOnceOtherLetterCaseLoadsAgain) {
  const int Before = ImageAnimationCacheCount();
  Animation->SetFileName(QString::fromStdString(Walk));
  const TMultiImage* First = Animation->AttachedImage();
  Animation->SetFileName(QString::fromStdString(Walk));
  EXPECT_EQ(Animation->AttachedImage(), First);

  TKivImageAnimation Other(&Control);
  Other.SetFileName(QString::fromStdString(Walk));
  EXPECT_EQ(Other.AttachedImage(), First) << "a second component finds the cached image";
  const int AfterFirstName = ImageAnimationCacheCount();
  EXPECT_LE(AfterFirstName, Before + 1);

  QString OtherCase = QString::fromStdString(Walk);
  OtherCase.replace("walk.gif", "WALK.gif");
  Other.SetFileName(OtherCase);
  EXPECT_EQ(ImageAnimationCacheCount(), AfterFirstName + 1);
  EXPECT_NE(Other.AttachedImage(), First);
}

TEST_F(AnimationTest, ResourceNameLoadsTheBuiltInAnimation) {
  TKivImageAnimation FromFile(&Control);
  FromFile.SetFileName(QString::fromStdString(Walk));
  EXPECT_FALSE(FromFile.IsStream);

  Animation->SetFileName("walkgif"); // resource names match without regard to case
  EXPECT_TRUE(Animation->IsStream);
  ASSERT_NE(Animation->AttachedImage(), nullptr);
  EXPECT_EQ(Animation->AttachedImage()->ImageCount(), 6);
  ShowAt(0.0);
  EXPECT_EQ(Control.Bitmap().size(), QSize(64, 48));
}

TEST_F(AnimationTest, MissingFileLeavesAnEmptyCacheEntryAndDrawsNothing) {
  const int Before = ImageAnimationCacheCount();
  Animation->SetFileName("/nonexistent/folder/missing.gif");
  EXPECT_FALSE(Animation->IsStream);
  EXPECT_EQ(ImageAnimationCacheCount(), Before + 1);
  ASSERT_NE(Animation->AttachedImage(), nullptr);
  EXPECT_EQ(Animation->AttachedImage()->ImageCount(), 0);
  ShowAt(0.5);
  EXPECT_TRUE(Control.Bitmap().isNull());
}

TEST_F(AnimationTest, NothingIsDrawnBeforeANameIsSet) {
  ShowAt(0.5);
  EXPECT_TRUE(Control.Bitmap().isNull());
}

TEST_F(AnimationTest, PropertyThatIsNoBitmapIsLeftAlone) {
  Animation->SetFileName(QString::fromStdString(Walk));
  Animation->SetPropertyName("windowTitle");
  Control.setWindowTitle("kept");
  ShowAt(0.5);
  EXPECT_EQ(Animation->state(), QAbstractAnimation::Paused);
  EXPECT_EQ(Control.windowTitle(), "kept");
  EXPECT_TRUE(Control.Bitmap().isNull());
}

TEST_F(AnimationTest, UnknownPropertyKeepsTheAnimationFromStarting) {
  Animation->SetFileName(QString::fromStdString(Walk));
  Animation->SetPropertyName("nosuchproperty");
  Animation->SetEnabled(true);
  EXPECT_EQ(Animation->state(), QAbstractAnimation::Stopped);
}
