/*
 * Checks three things. The option registry maps integer ids to int32_t variables that ReadOption
 * reads. The option stack saves and restores option values in last-in first-out order.
 * CheckPixelCountLimit reports refusals as EPixelLimitExceeded with the size, the pixel count and
 * the limit.
 */
#include <gtest/gtest.h>

#include "ImagingErrors.h"
#include "ImagingOptions.h"

namespace {

TEST(Options, StartUpValues) {
  EXPECT_EQ(ReadOption(999), -2147483647);
  EXPECT_EQ(ReadOption(132), 128);
  EXPECT_EQ(ReadOption(ReductionMaskOption), 255);
  // The pixel limit starts at 2^28 = 268,435,456.
  EXPECT_EQ(ReadOption(MaxPixelCountOption), 1 << 28);
  EXPECT_EQ(ReadOption(-1), InvalidOptionValue);
}

TEST(Options, RegistryGrowsAndRejectsNegativeIds) {
  static int32_t Value = 7;
  ASSERT_TRUE(OptionStack->Push()); // restore the registry afterwards
  ASSERT_TRUE(RegisterOptionVariable(300, &Value));
  EXPECT_EQ(OptionRegistryLength(), 556u);
  // Ids between the old end of the registry and 300 have no variable and read as
  // InvalidOptionValue.
  EXPECT_EQ(ReadOption(299), InvalidOptionValue);
  EXPECT_EQ(ReadOption(300), 7);
  // A negative id is refused with false, and a null variable fails an assertion.
  EXPECT_FALSE(RegisterOptionVariable(-1, &Value));
  EXPECT_THROW(RegisterOptionVariable(5, nullptr), EAssertionFailed);
  ASSERT_TRUE(OptionStack->Pop());
  EXPECT_EQ(ReadOption(300), InvalidOptionValue);
}

TEST(Options, StackRestoresValuesAndHasEightSlots) {
  const int32_t Saved = BinaryThreshold;
  ASSERT_TRUE(OptionStack->Push());
  BinaryThreshold = 3;
  // Seven more pushes fill the eight slots. The inner pushes saved the value 3, so popping them
  // leaves 3 until the first push is popped. One more Pop then finds the stack empty.
  for (int I = 1; I < 8; ++I) EXPECT_TRUE(OptionStack->Push()) << I;
  EXPECT_FALSE(OptionStack->Push()); // the ninth
  for (int I = 1; I < 8; ++I) EXPECT_TRUE(OptionStack->Pop());
  EXPECT_EQ(BinaryThreshold, 3);
  EXPECT_TRUE(OptionStack->Pop());
  EXPECT_EQ(BinaryThreshold, Saved);
  EXPECT_FALSE(OptionStack->Pop());
}

TEST(Options, PixelCountLimit) {
  // 16384 x 16384 is exactly the limit, so a count equal to the limit is allowed. A negative
  // dimension raises a plain EImagingError.
  EXPECT_NO_THROW(CheckPixelCountLimit(16384, 16384));
  try {
    CheckPixelCountLimit(65535, 65535, "GIF frame");
    FAIL();
  } catch (const EPixelLimitExceeded& E) {
    EXPECT_EQ(E.Message(), "GIF frame of 65535 x 65535 pixels (4,294,836,225 pixels) exceeds the pixel-count "
                           "limit of 268,435,456 pixels (option MaxPixelCount).");
    EXPECT_EQ(E.Pixels(), 4294836225.0);
    EXPECT_EQ(E.Limit(), 268435456);
  }
  EXPECT_THROW(CheckPixelCountLimit(-1, 5), EImagingError);
}

// A load's own sentence goes in front of the refusal, which keeps its class and numbers; the way
// to raise the limit replaces the option's name at the end, whatever came before it.
TEST(Options, PixelLimitRefusalKeepsItsClassWhenALoadWrapsIt) {
  const int32_t Saved = MaxPixelCount;
  // Lowering the limit to 100 makes 20 x 20 = 400 pixels too many. The restore at the end would be
  // skipped by a fatal check, so the checks in between are non-fatal.
  MaxPixelCount = 100;
  try {
    try {
      CheckPixelCountLimit(20, 20, "GIF frame");
    } catch (...) {
      // Raised inside the handler, the load's sentence is put in front, and the thrown object
      // keeps the EPixelLimitExceeded class with its numbers.
      RaiseImagingError("Error while loading images from file \"%s\".", {"a.gif"});
    }
    ADD_FAILURE() << "accepted";
  } catch (const EPixelLimitExceeded& E) {
    EXPECT_EQ(E.Pixels(), 400.0);
    EXPECT_EQ(E.Limit(), 100);
    EXPECT_EQ(E.Message(), "Error while loading images from file \"a.gif\". Exception Message: GIF frame of 20 x 20 "
                           "pixels (400 pixels) exceeds the pixel-count limit of 100 pixels (option MaxPixelCount).");
    EXPECT_EQ(E.MessageNaming("raise it"), "Error while loading images from file \"a.gif\". Exception Message: GIF "
                                           "frame of 20 x 20 pixels (400 pixels) exceeds the pixel-count limit of "
                                           "100 pixels (raise it).");
  } catch (...) {
    ADD_FAILURE() << "the refusal lost its class";
  }
  MaxPixelCount = Saved;
}

} // namespace
