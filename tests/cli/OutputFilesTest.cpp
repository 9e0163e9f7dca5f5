// What the program leaves on the disk when it is interrupted, killed, short of space or asked to
// replace files: complete outputs or none, never hidden debris, the replaced file's permission
// bits kept; and the standard streams as input and output.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "CliTestSupport.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

class OutputFiles : public testing::Test {
protected:
  // Made once: large enough to take a while to convert.
  static std::string SlowGif() {
    static TScratchFolder Folder;
    static const std::string Name = [] {
      WriteSlowGif(Folder.File("slow.gif"), 400, 300, 60);
      return Folder.File("slow.gif");
    }();
    return Name;
  }
  void SetUp() override { fs::copy_file(SheetFixture("walk.gif"), Scratch.File("walk.gif")); }
  TCliRun Run(const std::vector<std::string>& Arguments, const TCliSetup& Setup = {}) {
    return RunCli(Arguments, Scratch.Path(), Setup);
  }
  // Names in Folder (recursively), hidden ones included, relative to it.
  std::vector<std::string> Entries(const std::string& Folder) {
    std::vector<std::string> Names;
    for (const auto& Entry : fs::recursive_directory_iterator(Folder))
      Names.push_back(fs::relative(Entry.path(), Folder).string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  // True once an unfinished output of the program shows in Folder.
  bool WaitForTemporary(const std::string& Folder, int Pid) {
    for (int Try = 0; Try < 20000; ++Try) {
      std::error_code Error;
      for (const auto& Entry : fs::directory_iterator(Folder, Error))
        if (Entry.path().filename().string().find(".tessary-") != std::string::npos) return true;
      if (waitpid(Pid, nullptr, WNOHANG) != 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  TScratchFolder Scratch;
};

struct TInterruptCase {
  const char* Command;
  int Signal;
};

void PrintTo(const TInterruptCase& C, std::ostream* Out) { *Out << C.Command << " + " << strsignal(C.Signal); }

class Interrupted : public OutputFiles, public testing::WithParamInterface<TInterruptCase> {};

// The signal still ends the process as that signal (the shell sees it), and only the input is left.
TEST_P(Interrupted, LeavesNothingBehind) {
  fs::create_symlink(SlowGif(), Scratch.File("slow.gif"));
  fs::create_directory(Scratch.File("out"));
  const std::string Command = GetParam().Command;
  const int Pid = Command == "sheet" ? StartCli({"sheet", "slow.gif", "-o", "out/slow.png", "--data"}, Scratch.Path())
                                     : StartCli({"frames", "slow.gif", "-o", "out"}, Scratch.Path());
  ASSERT_TRUE(WaitForTemporary(Scratch.File("out"), Pid)) << "the conversion ended before it could be interrupted";
  kill(Pid, GetParam().Signal);
  const int Status = WaitCli(Pid);
  ASSERT_TRUE(WIFSIGNALED(Status)) << Status;
  EXPECT_EQ(WTERMSIG(Status), GetParam().Signal);
  EXPECT_EQ(Entries(Scratch.File("out")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         testing::Values(TInterruptCase{"sheet", SIGINT}, TInterruptCase{"sheet", SIGTERM},
                                         TInterruptCase{"sheet", SIGHUP}, TInterruptCase{"frames", SIGINT},
                                         TInterruptCase{"frames", SIGTERM}));

// Nothing runs after SIGKILL: the next run writing into the folder clears what the killed one left
// (once it is older than that run and its process is gone), and keeps what a live process writes.
TEST_F(OutputFiles, NextRunRemovesTheDebrisOfAKilledOne) {
  fs::create_symlink(SlowGif(), Scratch.File("slow.gif"));
  fs::create_directory(Scratch.File("out"));
  for (const char* Command : {"sheet", "frames"}) {
    const int Pid = std::string(Command) == "sheet" ? StartCli({"sheet", "slow.gif", "-o", "out/slow.png"}, Scratch.Path())
                                                    : StartCli({"frames", "slow.gif", "-o", "out"}, Scratch.Path());
    ASSERT_TRUE(WaitForTemporary(Scratch.File("out"), Pid)) << Command;
    kill(Pid, SIGKILL);
    WaitCli(Pid);
  }
  const std::vector<std::string> Debris = Entries(Scratch.File("out"));
  ASSERT_FALSE(Debris.empty());
  // The killed runs are in the past of the next one.
  for (const std::string& Name : Debris) {
    const struct utimbuf Past = {time(nullptr) - 60, time(nullptr) - 60};
    utime(Scratch.File("out/" + Name).c_str(), &Past);
  }
  // A temporary of a process that is still alive (this test) stays.
  const std::string Live = "out/.tessary-" + std::to_string(getpid()) + "-abcdef";
  WriteBytes(Scratch.File(Live), {1, 2, 3});
  const struct utimbuf Past = {time(nullptr) - 60, time(nullptr) - 60};
  utime(Scratch.File(Live).c_str(), &Past);

  ASSERT_EQ(Run({"sheet", "walk.gif", "-o", "out/slow.png"}).Code, 0);
  ASSERT_EQ(Run({"frames", "walk.gif", "-o", "out", "-q"}).Code, 0);
  // Frames of walk.gif, not of slow.gif, so the killed frames run's folder is what went.
  std::vector<std::string> Expected = {".tessary-" + std::to_string(getpid()) + "-abcdef", "slow.png"};
  for (int I = 0; I < 7; ++I) Expected.push_back("walk_00" + std::to_string(I) + ".png");
  std::sort(Expected.begin(), Expected.end());
  EXPECT_EQ(Entries(Scratch.File("out")), Expected);
}

TEST_F(OutputFiles, ReplacedSheetKeepsItsPermissionBits) {
  for (mode_t Mode : {mode_t(0600), mode_t(0640), mode_t(0755)}) {
    ASSERT_EQ(Run({"sheet", "walk.gif", "--force"}).Code, 0);
    chmod(Scratch.File("walk.png").c_str(), Mode);
    ASSERT_EQ(Run({"sheet", "walk.gif", "--force", "-c", "2"}).Code, 0);
    struct stat Info {};
    ASSERT_EQ(stat(Scratch.File("walk.png").c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 07777, Mode);
  }
}

// --force replaces the whole earlier set, also its frames beyond the new count; other files stay.
TEST_F(OutputFiles, FramesWithForceLeaveNoFrameOfAnEarlierRun) {
  fs::create_directory(Scratch.File("out"));
  for (const char* Name : {"walk_000.png", "walk_011.png", "walk_0999.png", "walk_notes.txt", "walk_x.png"})
    WriteBytes(Scratch.File(std::string("out/") + Name), {1});
  const TCliRun R = Run({"frames", "walk.gif", "-o", "out", "--force"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  std::vector<std::string> Expected = {"walk_notes.txt", "walk_x.png"};
  for (int I = 0; I < 7; ++I) Expected.push_back("walk_00" + std::to_string(I) + ".png");
  std::sort(Expected.begin(), Expected.end());
  EXPECT_EQ(Entries(Scratch.File("out")), Expected);
  EXPECT_EQ(ReadPngWithLibpng(Scratch.File("out/walk_000.png")).Width, 48);
}

// A frame that cannot be put in place fails the run, and the frames already placed go again.
TEST_F(OutputFiles, FramesAreWrittenAllOrNone) {
  fs::create_directories(Scratch.File("out/walk_003.png"));
  const TCliRun R = Run({"frames", "walk.gif", "-o", "out", "--force"});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("walk_003.png"), std::string::npos) << R.Err;
  EXPECT_EQ(Entries(Scratch.File("out")), std::vector<std::string>{"walk_003.png"});
}

TEST_F(OutputFiles, OutputFoldersAreCreated) {
  fs::copy_file(SheetFixture("stack.gif"), Scratch.File("stack.gif"));
  TCliRun R = Run({"sheet", "walk.gif", "-o", "sheets/one/walk.png", "--data=data/walk.json"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_TRUE(fs::exists(Scratch.File("sheets/one/walk.png")));
  EXPECT_TRUE(fs::exists(Scratch.File("data/walk.json")));
  R = Run({"sheet", "walk.gif", "stack.gif", "-o", "sheets/two/"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_TRUE(fs::exists(Scratch.File("sheets/two/walk.png")));
  EXPECT_TRUE(fs::exists(Scratch.File("sheets/two/stack.png")));
}

// "-" reads standard input and writes standard output; the sheet is the one a file would get.
TEST_F(OutputFiles, StandardInputAndOutput) {
  ASSERT_EQ(Run({"sheet", "walk.gif", "-o", "file.png"}).Code, 0);
  TCliSetup FromFile;
  FromFile.Input = Scratch.File("walk.gif");
  const TCliRun Piped = Run({"sheet", "-", "-o", "-"}, FromFile);
  ASSERT_EQ(Piped.Code, 0) << Piped.Err;
  const std::vector<uint8_t> File = ReadBytes(Scratch.File("file.png"));
  EXPECT_EQ(std::vector<uint8_t>(Piped.Out.begin(), Piped.Out.end()), File);
  EXPECT_EQ(Run({"sheet", "walk.gif", "-o", "-"}).Out.size(), File.size());
  EXPECT_EQ(Run({"sheet", "-", "-o", "stdin.png"}, FromFile).Code, 0);
  EXPECT_EQ(ReadBytes(Scratch.File("stdin.png")), File);
  const TCliRun Info = Run({"info", "-"}, FromFile);
  EXPECT_NE(Info.Out.find("Frames:     7"), std::string::npos) << Info.Out << Info.Err;
  EXPECT_EQ(Run({"frames", "-", "-o", "fr", "-q"}, FromFile).Code, 0);
  EXPECT_TRUE(fs::exists(Scratch.File("fr/stdin_006.png")));
  EXPECT_FALSE(fs::exists(Scratch.File("-")));
}

struct TStreamRefusal {
  std::vector<std::string> Arguments;
  const char* ErrText;
};

class StreamRefusals : public OutputFiles, public testing::WithParamInterface<TStreamRefusal> {};

TEST_P(StreamRefusals, AreUsageErrors) {
  const TCliRun R = Run(GetParam().Arguments);
  EXPECT_EQ(R.Code, 2);
  EXPECT_EQ(R.Out, "");
  EXPECT_NE(R.Err.find(GetParam().ErrText), std::string::npos) << R.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamRefusals,
    testing::Values(TStreamRefusal{{"sheet", "walk.gif", "-o", "-", "--json"}, "standard output"},
                    TStreamRefusal{{"sheet", "-"}, "needs -o FILE"}));

// A small tmpfs stands in for a full disk: the refusal says so in plain words and names the file,
// and nothing is left in the folder.
TEST_F(OutputFiles, FullDiskIsReportedAndLeavesNothing) {
  fs::create_directory(Scratch.File("full"));
  if (mount("tessary-test", Scratch.File("full").c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << strerror(errno) << "); needs root in a mount namespace";
  WriteSlowGif(Scratch.File("slow.gif"), 200, 150, 12);
  const TCliRun Sheet = Run({"sheet", "slow.gif", "-o", "full/out.png"});
  const TCliRun Frames = Run({"frames", "slow.gif", "-o", "full"});
  const std::vector<std::string> Left = Entries(Scratch.File("full"));
  umount(Scratch.File("full").c_str());
  EXPECT_EQ(Sheet.Code, 1);
  EXPECT_NE(Sheet.Err.find("No space left on device while writing full/out.png"), std::string::npos) << Sheet.Err;
  EXPECT_EQ(Frames.Code, 1);
  EXPECT_NE(Frames.Err.find("No space left on device while writing full/slow_"), std::string::npos) << Frames.Err;
  EXPECT_EQ(Left, std::vector<std::string>{});
}

} // namespace
