// What the program may replace and when its outputs appear: only regular files (or new names)
// are written, a job's files appear together or not at all (full disk, file-size limit), no
// output name of a batch lands on another name of it, workers end with the command, long names
// work, standard input is capped, and --dry-run writes nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "CliTestSupport.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

class OutputSafety : public testing::Test {
protected:
  void SetUp() override { fs::copy_file(SheetFixture("walk.gif"), Scratch.File("walk.gif")); }
  TCliRun Run(const std::vector<std::string>& Arguments, const TCliSetup& Setup = {}) {
    return RunCli(Arguments, Scratch.Path(), Setup);
  }
  // Names in Folder (recursively), hidden ones included, relative to it; none for a missing folder.
  static std::vector<std::string> Entries(const std::string& Folder) {
    std::vector<std::string> Names;
    std::error_code Error;
    for (fs::recursive_directory_iterator It(Folder, Error), End; !Error && It != End; It.increment(Error))
      Names.push_back(fs::relative(It->path(), Folder).string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  // True once an unfinished output of the program shows in Folder.
  static bool WaitForTemporary(const std::string& Folder, int Pid) {
    for (int Try = 0; Try < 20000; ++Try) {
      for (const std::string& Name : Entries(Folder))
        if (Name.find(".tessary-") != std::string::npos) return true;
      if (waitpid(Pid, nullptr, WNOHANG) != 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  TScratchFolder Scratch;
};

// ---- Only regular files are replaced ------------------------------------------------------------

struct TSpecialKind {
  const char* Kind; // as the message names it
  bool (*Make)(const std::string& Path, const std::string& Folder);
};

void PrintTo(const TSpecialKind& K, std::ostream* Out) { *Out << K.Kind; }

bool MakeFifo(const std::string& Path, const std::string&) { return mkfifo(Path.c_str(), 0644) == 0; }
bool MakeDevice(const std::string& Path, const std::string&) {
  return mknod(Path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; // what /dev/null is
}
bool MakeLink(const std::string& Path, const std::string& Folder) {
  WriteBytes(Folder + "/real.png", {1, 2, 3});
  return symlink("real.png", Path.c_str()) == 0;
}
bool MakeSocket(const std::string& Path, const std::string&) {
  const int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  if (Path.size() >= sizeof(Address.sun_path)) return false;
  std::strcpy(Address.sun_path, Path.c_str());
  const bool Made = bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0;
  close(Fd);
  return Made;
}
bool MakeFolder(const std::string& Path, const std::string&) { return fs::create_directory(Path); }

mode_t TypeOf(const std::string& Path) {
  struct stat Info {};
  lstat(Path.c_str(), &Info);
  return Info.st_mode & S_IFMT;
}

class SpecialOutputs : public OutputSafety, public testing::WithParamInterface<TSpecialKind> {};

// As the sheet, the data or a frame, with --force or without, the thing stays as it was, the
// message says what it is, and no other output of the job appears.
TEST_P(SpecialOutputs, AreRefusedWithOrWithoutForce) {
  const std::string Special = Scratch.File("out/walk_003.png");
  fs::create_directory(Scratch.File("out"));
  if (!GetParam().Make(Special, Scratch.File("out")))
    GTEST_SKIP() << "cannot make " << GetParam().Kind << " here: " << strerror(errno);
  const mode_t Type = TypeOf(Special);
  const std::vector<std::vector<std::string>> Shapes = {
      {"sheet", "walk.gif", "-o", "out/walk_003.png"},
      {"sheet", "walk.gif", "-o", "out/sheet.png", "--data=out/walk_003.png"},
      {"sheet", "walk.gif", "-o", "out/sheet.png", "--data-format", "css", "--html", "--data=out/walk_003.css"},
      {"frames", "walk.gif", "-o", "out"},
  };
  // The page of the third shape is the special name.
  const std::string PageLink = Scratch.File("out/walk_003.html");
  fs::create_symlink("walk_003.png", PageLink);
  const std::vector<std::string> Before = Entries(Scratch.File("out"));
  for (std::vector<std::string> Arguments : Shapes)
    for (bool Force : {false, true}) {
      // -o naming an existing folder asks for the sheet inside it.
      if (std::string(GetParam().Kind) == "a folder" && Arguments.size() == 4 && Arguments[0] == "sheet") continue;
      if (Force) Arguments.push_back("--force");
      const TCliRun R = Run(Arguments);
      const std::string Shown = Arguments[3] + (Force ? " --force" : "");
      EXPECT_EQ(R.Code, 1) << Shown << ": " << R.Err;
      const std::string Expected = Arguments.size() > 5 && Arguments[5] == "css" ? "is a symbolic link, not a regular file"
                                                                                 : std::string("is ") + GetParam().Kind +
                                                                                       ", not a regular file";
      EXPECT_NE(R.Err.find(Expected), std::string::npos) << Shown << ": " << R.Err;
      EXPECT_EQ(TypeOf(Special), Type) << Shown;
      EXPECT_EQ(Entries(Scratch.File("out")), Before) << Shown;
    }
  if (std::string(GetParam().Kind) == "a symbolic link") {
    EXPECT_EQ(ReadBytes(Scratch.File("out/real.png")), (std::vector<uint8_t>{1, 2, 3}));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialOutputs,
                         testing::Values(TSpecialKind{"a FIFO", MakeFifo}, TSpecialKind{"a character device", MakeDevice},
                                         TSpecialKind{"a symbolic link", MakeLink}, TSpecialKind{"a socket", MakeSocket},
                                         TSpecialKind{"a folder", MakeFolder}));

// ---- A job's files appear together ----------------------------------------------------------------

// 400 frames of 2 x 2 pixels: a sheet of a few kilobytes and data of some 60 KB, so a limit
// between the two lets the sheet be written and stops the data.
std::string ManyFramesGif(const TScratchFolder& Scratch) {
  const std::string Name = Scratch.File("many.gif");
  if (!fs::exists(Name)) WriteSlowGif(Name, 2, 2, 400);
  return Name;
}

struct TLimitCase {
  const char* Name;
  bool Tmpfs;             // a small tmpfs, nearly full; else a file-size limit
  const char* ErrorText;  // the reason, as the one-line message gives it
};

void PrintTo(const TLimitCase& C, std::ostream* Out) { *Out << C.Name; }

class LimitedDisk : public OutputSafety, public testing::WithParamInterface<TLimitCase> {};

// The data fails after the sheet was written: the earlier sheet and data stay as they were (a
// first run leaves nothing), with one line saying why and no temporary left.
TEST_P(LimitedDisk, LeavesTheEarlierSetOrNothing) {
  ManyFramesGif(Scratch);
  const std::string Folder = Scratch.File("disk");
  fs::create_directory(Folder);
  TCliSetup Setup;
  if (GetParam().Tmpfs) {
    if (mount("tessary-test", Folder.c_str(), "tmpfs", 0, "size=256k") != 0)
      GTEST_SKIP() << "cannot mount a small tmpfs here (" << strerror(errno) << "); needs root in a mount namespace";
  }
  const TCliRun First = Run({"sheet", "many.gif", "-o", "disk/s.png", "--data", "-c", "20"});
  ASSERT_EQ(First.Code, 0) << First.Err;
  const std::vector<uint8_t> Sheet = ReadBytes(Folder + "/s.png");
  const std::vector<uint8_t> Data = ReadBytes(Folder + "/s.json");
  ASSERT_GT(Data.size(), 40000u);
  ASSERT_LT(Sheet.size(), 12000u);
  if (GetParam().Tmpfs) {
    struct statvfs Space {};
    statvfs(Folder.c_str(), &Space);
    const long long Free = (long long)Space.f_bavail * (long long)Space.f_bsize;
    WriteBytes(Folder + "/filler", std::vector<uint8_t>(size_t(Free - 24 * 1024), 0));
  } else {
    Setup.FileSizeLimit = 20000;
  }
  const std::vector<std::string> Before = Entries(Folder);
  const TCliRun Replace = Run({"sheet", "many.gif", "-o", "disk/s.png", "--data", "-c", "25", "--force"}, Setup);
  const TCliRun New = Run({"sheet", "many.gif", "-o", "disk/t.png", "--data", "-c", "25"}, Setup);
  const std::vector<std::string> After = Entries(Folder);
  const std::vector<uint8_t> SheetAfter = ReadBytes(Folder + "/s.png");
  const std::vector<uint8_t> DataAfter = ReadBytes(Folder + "/s.json");
  if (GetParam().Tmpfs) umount(Folder.c_str());
  for (const TCliRun* R : {&Replace, &New}) {
    EXPECT_EQ(R->Code, 1) << R->Err;
    EXPECT_NE(R->Err.find(GetParam().ErrorText), std::string::npos) << R->Err;
    EXPECT_NE(R->Err.find(".json"), std::string::npos) << R->Err;
    EXPECT_EQ(std::count(R->Err.begin(), R->Err.end(), '\n'), 1) << R->Err;
  }
  EXPECT_EQ(After, Before);
  EXPECT_EQ(SheetAfter, Sheet);
  EXPECT_EQ(DataAfter, Data);
}

INSTANTIATE_TEST_SUITE_P(Limits, LimitedDisk,
                         testing::Values(TLimitCase{"FullTmpfs", true, "No space left on device while writing disk/"},
                                         TLimitCase{"FileSizeLimit", false,
                                                    "File size limit exceeded (see ulimit -f) while writing disk/"}));

// Frames past the file-size limit: the same one line, and nothing in the folder.
TEST_F(OutputSafety, FramesPastTheFileSizeLimitLeaveNothing) {
  WriteSlowGif(Scratch.File("slow.gif"), 200, 150, 3);
  TCliSetup Setup;
  Setup.FileSizeLimit = 20000;
  const TCliRun R = Run({"frames", "slow.gif", "-o", "out"}, Setup);
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("File size limit exceeded (see ulimit -f) while writing out/slow_000.png"), std::string::npos)
      << R.Err;
  EXPECT_FALSE(fs::exists(Scratch.File("out")));
}

// ---- No name of a batch lands on another --------------------------------------------------------

struct TClashCase {
  std::vector<std::string> Arguments;
  const char* ErrText;
};

void PrintTo(const TClashCase& C, std::ostream* Out) {
  for (const std::string& A : C.Arguments) *Out << A << ' ';
}

class OutputClashes : public OutputSafety, public testing::WithParamInterface<TClashCase> {};

// Refused before anything is written, naming both uses of the name.
TEST_P(OutputClashes, AreRefusedUpFront) {
  for (const char* Name : {"w.gif", "w-1.gif", "w-1.png", "a.css", "w.anims.gif"}) fs::copy_file(Scratch.File("walk.gif"), Scratch.File(Name));
  const std::vector<std::string> Before = Entries(Scratch.Path());
  const TCliRun R = Run(GetParam().Arguments);
  EXPECT_EQ(R.Code, 2);
  EXPECT_NE(R.Err.find(GetParam().ErrText), std::string::npos) << R.Err;
  EXPECT_EQ(Entries(Scratch.Path()), Before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputClashes,
    testing::Values(
        TClashCase{{"sheet", "w.gif", "w-1.gif", "--max-size", "64"},
                   "\"w-1.png\" would be both the sheet of \"w-1.gif\" and one of the sheets of \"w.gif\" split by "
                   "--max-size (w-0.png, w-1.png, ...)"},
        TClashCase{{"sheet", "w.gif", "w-1.png", "--max-size", "64", "-j", "2"},
                   "\"w-1.png\" would be both the input \"w-1.png\" and one of the sheets of \"w.gif\""}));

// ---- Workers end with the command ----------------------------------------------------------------

class EndedBatch : public OutputSafety, public testing::WithParamInterface<int> {};

// The signal sent to the command alone (kill PID) ends its workers too, and once the command has
// ended nothing of the batch is left or still being written.
TEST_P(EndedBatch, LeavesNoWorkerBehind) {
  WriteSlowGif(Scratch.File("a.gif"), 400, 300, 60);
  fs::copy_file(Scratch.File("a.gif"), Scratch.File("b.gif"));
  const int Pid = StartCli({"sheet", "a.gif", "b.gif", "-o", "out/", "-j", "2"}, Scratch.Path());
  ASSERT_TRUE(WaitForTemporary(Scratch.File("out"), Pid)) << "the batch ended before it could be interrupted";
  kill(Pid, GetParam());
  const int Status = WaitCli(Pid);
  const std::vector<std::string> Left = Entries(Scratch.File("out"));
  ASSERT_TRUE(WIFSIGNALED(Status)) << Status;
  EXPECT_EQ(WTERMSIG(Status), GetParam());
  EXPECT_EQ(Left, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBatch, testing::Values(SIGTERM, SIGHUP, SIGINT));

// A folder the frames command made for its output goes again when a signal ends it.
TEST_F(OutputSafety, FramesInterruptedLeaveNoFolderTheyMade) {
  WriteSlowGif(Scratch.File("slow.gif"), 400, 300, 60);
  const int Pid = StartCli({"frames", "slow.gif", "-o", "new/deeper"}, Scratch.Path());
  ASSERT_TRUE(WaitForTemporary(Scratch.File("new/deeper"), Pid));
  kill(Pid, SIGTERM);
  WaitCli(Pid);
  EXPECT_FALSE(fs::exists(Scratch.File("new")));
}

// ---- Long names -------------------------------------------------------------------------------------

// The longest input names whose outputs still fit the file system's 255 bytes.
TEST_F(OutputSafety, LongNamesWork) {
  const std::string Stem(246, 'a');
  fs::copy_file(Scratch.File("walk.gif"), Scratch.File(Stem + ".gif"));
  const TCliRun Sheet = Run({"sheet", Stem + ".gif", "--data"});
  EXPECT_EQ(Sheet.Code, 0) << Sheet.Err;
  EXPECT_TRUE(fs::exists(Scratch.File(Stem + ".png")));
  EXPECT_TRUE(fs::exists(Scratch.File(Stem + ".json")));
  const TCliRun Frames = Run({"frames", Stem + ".gif", "-o", "frames", "-q"});
  EXPECT_EQ(Frames.Code, 0) << Frames.Err;
  EXPECT_TRUE(fs::exists(Scratch.File("frames/" + Stem + "_006.png")));
}

// ---- Standard input is capped --------------------------------------------------------------------

struct TStreamCase {
  const char* Input; // a file of the scratch folder, or a device
  std::vector<std::string> Arguments;
  const char* ErrText;
};

void PrintTo(const TStreamCase& C, std::ostream* Out) { *Out << C.Input; }

class CappedStream : public OutputSafety, public testing::WithParamInterface<TStreamCase> {};

TEST_P(CappedStream, IsRefusedWithAClearMessage) {
  WriteSlowGif(Scratch.File("slow.gif"), 100, 100, 10);
  TCliSetup Setup;
  Setup.Input = GetParam().Input[0] == '/' ? GetParam().Input : Scratch.File(GetParam().Input);
  const TCliRun R = Run(GetParam().Arguments, Setup);
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find(GetParam().ErrText), std::string::npos) << R.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CappedStream,
    testing::Values(TStreamCase{"/dev/zero", {"info", "-"}, "Standard input does not start like an image file"},
                    TStreamCase{"/dev/zero", {"sheet", "-", "-o", "s.png"}, "does not start like an image file"},
                    TStreamCase{"slow.gif", {"info", "-", "--max-pixels", "10000"},
                                "Standard input is longer than 40,000 bytes, the most read from a stream"},
                    TStreamCase{"walk.gif", {"frames", "-", "-o", "f", "--max-pixels", "100"},
                                "Standard input is longer than 400 bytes"}));

// ---- The order of messages, the summary and --dry-run --------------------------------------------

TEST_F(OutputSafety, AFramePastTheLastIsReportedBeforeAnExistingOutput) {
  ASSERT_EQ(Run({"sheet", "walk.gif"}).Code, 0);
  const TCliRun R = Run({"sheet", "walk.gif", "--frames", "99"});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("Frame 99 was asked for"), std::string::npos) << R.Err;
  EXPECT_EQ(R.Err.find("already exists"), std::string::npos) << R.Err;
}

// Every file written is named, and sheets of an earlier, longer run are removed with --force and
// named as removed.
TEST_F(OutputSafety, TheSummaryNamesEveryFile) {
  TCliRun R = Run({"sheet", "walk.gif", "--data-format", "css", "--html", "--max-size", "64"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(R.Out, "walk.gif -> walk-0.png, walk-1.png, walk-2.png, walk-3.png (data: walk.css, page: walk.html)\n");
  R = Run({"sheet", "walk.gif", "--data-format", "css", "--html", "--max-size", "100", "--force"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(R.Out, "walk.gif -> walk-0.png, walk-1.png (data: walk.css, page: walk.html, removed the earlier "
                   "walk-2.png, walk-3.png)\n");
  EXPECT_EQ(Entries(Scratch.Path()),
            (std::vector<std::string>{"walk-0.png", "walk-1.png", "walk.css", "walk.gif", "walk.html"}));
}

TEST_F(OutputSafety, DryRunListsTheFilesAndWritesNothing) {
  TCliRun R = Run({"sheet", "walk.gif", "--data", "--dry-run"});
  EXPECT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(R.Out, "walk.gif would write:\n  walk.png (new)\n  walk.json (new)\n"
                   "1 of 1 file would be converted; nothing was written.\n");
  EXPECT_EQ(Entries(Scratch.Path()), std::vector<std::string>{"walk.gif"});
  ASSERT_EQ(Run({"sheet", "walk.gif", "-o", "walk.png", "--max-size", "64"}).Code, 0);
  // Sheets split by --max-size are not the single sheet's business.
  R = Run({"sheet", "walk.gif", "--data", "--dry-run"});
  EXPECT_EQ(R.Code, 0);
  EXPECT_NE(R.Out.find("walk.png (new)"), std::string::npos) << R.Out;
  R = Run({"sheet", "walk.gif", "--max-size", "100", "--dry-run"});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Out.find("walk-0.png (exists, kept: the run stops without --force)"), std::string::npos) << R.Out;
  const std::vector<std::string> Before = Entries(Scratch.Path());
  R = Run({"sheet", "walk.gif", "--max-size", "100", "--dry-run", "--force"});
  EXPECT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(R.Out, "walk.gif would write:\n  walk-0.png (exists, replaced)\n  walk-1.png (exists, replaced)\n"
                   "  walk-2.png (exists, removed: an earlier sheet)\n  walk-3.png (exists, removed: an earlier sheet)\n"
                   "1 of 1 file would be converted; nothing was written.\n");
  EXPECT_EQ(Entries(Scratch.Path()), Before);
}

} // namespace
