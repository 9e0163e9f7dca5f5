// How the command line meets small mistakes and asks: a mistyped option gets the option that was
// meant (and no hint about file names starting with "-" that does not apply), and -j shows its
// default and takes 0 for one job per processor core.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

struct TMistypeCase {
  std::vector<std::string> Arguments;
  const char* Said; // part of standard error
  bool Guessed;     // "did you mean" expected
};

void PrintTo(const TMistypeCase& C, std::ostream* Out) {
  *Out << "tessary";
  for (const std::string& A : C.Arguments) *Out << ' ' << A;
}

class MistypedOption : public testing::TestWithParam<TMistypeCase> {};

TEST_P(MistypedOption, NamesTheOptionMeantAndWritesNothing) {
  TScratchFolder Scratch;
  fs::copy_file(SheetFixture("walk.gif"), Scratch.File("walk.gif"));
  const TMistypeCase& C = GetParam();
  const TCliRun R = RunCli(C.Arguments, Scratch.Path());
  EXPECT_EQ(R.Code, 2) << R.Err;
  EXPECT_NE(R.Err.find(C.Said), std::string::npos) << R.Err;
  EXPECT_EQ(R.Err.find("did you mean") != std::string::npos, C.Guessed) << R.Err;
  EXPECT_EQ(R.Err.find("put \"--\" before the file names"), std::string::npos) << R.Err;
  EXPECT_EQ(R.Err.find("not expected"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("tessary help " + C.Arguments[0]), std::string::npos) << R.Err;
  EXPECT_EQ(R.Out, "");
  EXPECT_FALSE(fs::exists(Scratch.File("walk.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MistypedOption,
    testing::Values(
        TMistypeCase{{"sheet", "walk.gif", "--colums", "4"}, "unknown option \"--colums\"; did you mean --columns?", true},
        TMistypeCase{{"sheet", "--colums=4", "walk.gif"}, "did you mean --columns?", true},
        TMistypeCase{{"sheet", "walk.gif", "--Force"}, "did you mean --force?", true},
        TMistypeCase{{"sheet", "walk.gif", "--sheettype", "packed"}, "did you mean --sheet-type?", true},
        TMistypeCase{{"info", "walk.gif", "--jsn"}, "did you mean --json?", true},
        TMistypeCase{{"frames", "walk.gif", "-o", "out", "--quite"}, "did you mean --quiet?", true},
        TMistypeCase{{"sheet", "walk.gif", "--no-such-thing"}, "unknown option \"--no-such-thing\"", false}));

TEST(JobsOption, HelpShowsTheDefault) {
  const TCliRun R = RunCli({"help", "sheet"}, ".");
  ASSERT_EQ(R.Code, 0);
  const size_t Line = R.Out.find("-j,--jobs");
  ASSERT_NE(Line, std::string::npos) << R.Out;
  const std::string Rest = R.Out.substr(Line, R.Out.find("\n", R.Out.find("\n", Line) + 1) - Line);
  EXPECT_NE(Rest.find("=1"), std::string::npos) << Rest;
  EXPECT_NE(Rest.find("0: one per processor core"), std::string::npos) << Rest;
}

// -j 0 converts a batch as any other count does; a negative count is a usage error.
TEST(JobsOption, ZeroMeansOnePerCore) {
  TScratchFolder Scratch;
  for (const char* Name : {"a.gif", "b.gif", "c.gif"}) fs::copy_file(SheetFixture("walk.gif"), Scratch.File(Name));
  TCliRun R = RunCli({"sheet", "a.gif", "b.gif", "c.gif", "-j", "0", "-o", "sheets/"}, Scratch.Path());
  EXPECT_EQ(R.Code, 0) << R.Err;
  for (const char* Name : {"a.png", "b.png", "c.png"}) EXPECT_TRUE(fs::exists(Scratch.File("sheets/" + std::string(Name))));
  R = RunCli({"sheet", "a.gif", "-j", "-1", "--force"}, Scratch.Path());
  EXPECT_EQ(R.Code, 2) << R.Err;
}

} // namespace
