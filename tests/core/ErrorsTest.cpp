/*
 * Checks the error helpers. FormatText expands printf-style specifiers from a braced list of
 * TFormatArg values. RaiseImagingError throws EImagingError, and when called inside a handler it
 * appends the caught exception's message. The prefix helpers rewrite a caught exception's message
 * while keeping its class. The assertion macros add the module name and line.
 */
#include <gtest/gtest.h>

#include <new>

#include "ImagingErrors.h"

namespace {

struct FormatCase {
  const char* Fmt;
  std::vector<TFormatArg> Args;
  const char* Expected;
};

TEST(FormatText, FollowsTheFormatRules) {
  // Zero padding with %.3d never cuts digits. %n groups thousands with commas and rounds, so
  // -999.999 at two places carries over to -1,000.00.
  const FormatCase Cases[] = {
      {"plain", {}, "plain"},
      {"%s and %d", {std::string("text"), -42}, "text and -42"},
      {"%.3d", {7}, "007"},
      {"%.3d", {1234}, "1234"},
      {"%.0n", {1234567.0}, "1,234,567"},
      {"%.2n", {1234.5}, "1,234.50"},
      {"%.2n", {-999.999}, "-1,000.00"},
      {"%p", {(const void*)0xABCDEF}, "00ABCDEF"},
      {"100%%", {}, "100%"},
  };
  for (const FormatCase& C : Cases) {
    std::string Text;
    // FormatText takes a braced list, so the vector is spread by hand; a case with three or more
    // arguments would pass only its first two.
    switch (C.Args.size()) {
    case 0: Text = FormatText(C.Fmt); break;
    case 1: Text = FormatText(C.Fmt, {C.Args[0]}); break;
    default: Text = FormatText(C.Fmt, {C.Args[0], C.Args[1]}); break;
    }
    EXPECT_EQ(Text, C.Expected) << C.Fmt;
  }
}

TEST(FormatText, MissingArgumentIsAnError) {
  EXPECT_THROW(FormatText("%d and %d", {1}), EImagingError);
}

TEST(RaiseImagingError, OutsideAHandlerTheMessageIsOnlyTheFormattedText) {
  try {
    RaiseImagingError("Invalid input image.");
    FAIL();
  } catch (const EImagingError& E) {
    EXPECT_EQ(E.Message(), "Invalid input image.");
  }
}

TEST(RaiseImagingError, InsideAHandlerAppendsTheCaughtMessage) {
  try {
    try {
      // The percent sign in the caught message is appended as it stands and is not read as a
      // specifier.
      throw EBaseException("stream error 100%");
    } catch (...) {
      RaiseImagingError("Error while flipping image. %s", {std::string("10x10 A8R8G8B8")});
    }
    FAIL();
  } catch (const EImagingError& E) {
    EXPECT_EQ(E.Message(), "Error while flipping image. 10x10 A8R8G8B8 Exception Message: stream error 100%");
  }
}

TEST(PrefixExceptionMessage, KeepsTheClassAndRewritesTheMessage) {
  try {
    try {
      throw EOutOfMemory();
    } catch (EBaseException& E) {
      // PrefixExceptionMessage throws the caught object again with the new sentence in front, so
      // the outer handler still sees an EOutOfMemory.
      PrefixExceptionMessage(E, "Error while loading %s.", {std::string("a.gif")});
    }
    FAIL();
  } catch (const EOutOfMemory& E) {
    EXPECT_EQ(E.Message(), "Error while loading a.gif. Exception Message: Out of memory");
  }
}

TEST(PrefixCurrentException, TurnsBadAllocIntoOutOfMemory) {
  try {
    try {
      throw std::bad_alloc();
    } catch (...) {
      // PrefixCurrentException works on whatever is being handled, and a std::bad_alloc comes out
      // as EOutOfMemory with the text Out of memory.
      PrefixCurrentException("Loading");
    }
    FAIL();
  } catch (const EOutOfMemory& E) {
    EXPECT_EQ(E.Message(), "Loading Exception Message: Out of memory");
  }
}

TEST(Assertions, NameMessageModuleAndLine) {
  try {
    ImagingAssertMsg(false, "New width or height is zero.");
    FAIL();
  } catch (const EAssertionFailed& E) {
    // __LINE__ - 3 is the line of the ImagingAssertMsg call above, and the module is the file name
    // without its extension.
    EXPECT_EQ(E.Message(), "New width or height is zero. (ErrorsTest, line " + std::to_string(__LINE__ - 3) + ")");
  }
  try {
    ImagingAssert(1 == 2);
    FAIL();
  } catch (const EAssertionFailed& E) {
    // rfind at position 0 only tests the prefix, so the line number is not checked here.
    EXPECT_EQ(E.Message().rfind("Assertion failure (ErrorsTest, line ", 0), 0u);
  }
}

} // namespace
