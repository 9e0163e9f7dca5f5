// How the tessary program reads its first word on a machine without a display: commands run,
// help is printed, typos and missing displays are usage errors with a list of the commands, and
// nothing ever aborts.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

struct TEntryCase {
  std::vector<std::string> Arguments;
  int Code;
  const char* OutText; // part of standard output, or ""
  const char* ErrText; // part of standard error, or ""
};

void PrintTo(const TEntryCase& C, std::ostream* Out) {
  *Out << "tessary";
  for (const std::string& A : C.Arguments) *Out << ' ' << A;
}

const char* const NoDisplay = "the window needs a display";
const char* const DashHint = "put \"--\" before the file names";

class HeadlessEntryPoint : public testing::TestWithParam<TEntryCase> {};

TEST_P(HeadlessEntryPoint, CodeAndMessage) {
  TScratchFolder Scratch;
  fs::copy_file(SheetFixture("walk.gif"), Scratch.File("walk.gif"));
  fs::copy_file(SheetFixture("walk.gif"), Scratch.File("-dash.gif"));
  TCliSetup Headless;
  Headless.Unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  const TEntryCase& C = GetParam();
  const TCliRun R = RunCli(C.Arguments, Scratch.Path(), Headless);
  EXPECT_EQ(R.Code, C.Code) << R.Out << R.Err;
  EXPECT_NE(R.Out.find(C.OutText), std::string::npos) << R.Out;
  EXPECT_NE(R.Err.find(C.ErrText), std::string::npos) << R.Err;
  // Every refusal of the first word lists what can be done instead.
  if (C.Code == 2 && C.ErrText != DashHint) {
    EXPECT_NE(R.Err.find("Commands:\n  sheet"), std::string::npos) << R.Err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessEntryPoint,
    testing::Values(TEntryCase{{}, 2, "", NoDisplay},
                    TEntryCase{{"walk.gif"}, 2, "", NoDisplay},
                    TEntryCase{{"shet", "walk.gif"}, 2, "", "unknown command \"shet\"; did you mean sheet?"},
                    TEntryCase{{"bogus"}, 2, "", "unknown command \"bogus\""},
                    TEntryCase{{"Info", "walk.gif"}, 2, "", "did you mean info?"},
                    TEntryCase{{"walk.gif", "walk.gif"}, 2, "", NoDisplay},
                    TEntryCase{{"walk.gif", "-c", "4"}, 2, "", "to convert, use \"tessary sheet\""},
                    TEntryCase{{"walk.gif", "missing.gif"}, 2, "", "to convert, use \"tessary sheet\""},
                    TEntryCase{{"help"}, 0, "frames", ""},
                    TEntryCase{{"help", "sheet"}, 0, "--columns", ""},
                    TEntryCase{{"help", "info"}, 0, "Usage: tessary info [OPTIONS] FILE", ""},
                    TEntryCase{{"help", "frams"}, 2, "", "did you mean frames?"},
                    TEntryCase{{"sheet", "--help"}, 0, "Examples:\n  tessary sheet walk.gif", ""},
                    TEntryCase{{"info", "--help"}, 0, "Examples:\n  tessary info walk.gif", ""},
                    TEntryCase{{"frames", "--help"}, 0, "Examples:\n  tessary frames walk.gif", ""},
                    TEntryCase{{"--version"}, 0, ".", ""},
                    TEntryCase{{"info", "-dash.gif"}, 2, "", DashHint},
                    TEntryCase{{"sheet", "-dash.gif", "--force"}, 2, "", DashHint},
                    TEntryCase{{"info", "--", "-dash.gif"}, 0, "Frames:", ""}));

// The examples close the help: nothing but a blank line may follow them.
TEST(HelpText, EndsWithExamples) {
  for (const char* Command : {"sheet", "info", "frames"}) {
    const TCliRun R = RunCli({Command, "--help"}, ".");
    const size_t Examples = R.Out.rfind("Examples:");
    ASSERT_NE(Examples, std::string::npos) << Command;
    EXPECT_LT(R.Out.rfind("\n  -"), Examples) << "an option listed after the examples of " << Command;
  }
}

} // namespace
