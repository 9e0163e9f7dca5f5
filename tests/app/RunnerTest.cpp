/*
 * Tests RunConsoleCommand, which starts a program from an argument vector without a shell, passes
 * its interleaved standard output and error to a callback in chunks, and returns a TCommandResult.
 * Most tests go through RunShell, which runs a script under /bin/sh -c and keeps each chunk in a
 * TRun. The others pass the optional idle and stop callbacks as the third and fourth arguments.
 * The cases cover exit status and signals, when chunks are sent or held, the chunk size limit,
 * argument passing, start failure, empty standard input, idle calls and stopping the child with
 * what it started.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "AppTestSupport.h"
#include "uExecCMD.h"

namespace {

struct TRun {
  TCommandResult Result;
  std::vector<std::string> Chunks;

  // Joining the chunks lets a test check the text without depending on where chunks split.
  std::string Joined() const {
    std::string Text;
    for (const std::string& Chunk : Chunks)
      Text += Chunk;
    return Text;
  }
};

TRun RunShell(const std::string& Script) {
  TRun Run;
  Run.Result = RunConsoleCommand({"/bin/sh", "-c", Script},
                                 [&Run](const std::string& Chunk) { Run.Chunks.push_back(Chunk); });
  return Run;
}

} // namespace

TEST(RunConsoleCommand, ProgramThatWritesNothingGivesNoChunk) {
  TRun Run = RunShell("exit 0");
  EXPECT_TRUE(Run.Result.Started);
  EXPECT_TRUE(Run.Result.Succeeded());
  EXPECT_TRUE(Run.Chunks.empty());
}

TEST(RunConsoleCommand, ReportsTheExitStatus) {
  TRun Run = RunShell("exit 3");
  EXPECT_TRUE(Run.Result.Exited);
  EXPECT_EQ(Run.Result.ExitStatus, 3);
  EXPECT_FALSE(Run.Result.Succeeded());
}

TEST(RunConsoleCommand, ChildKilledBySignalIsNoSuccess) {
  // $$ is the shell's own process, so it ends by SIGTERM and never exits normally.
  TRun Run = RunShell("kill -TERM $$");
  EXPECT_TRUE(Run.Result.Started);
  EXPECT_FALSE(Run.Result.Exited);
  EXPECT_FALSE(Run.Result.Succeeded());
}

TEST(RunConsoleCommand, LineWrittenBeforeExitArrivesAsOneChunkWithItsLineBreak) {
  // The doubled backslash leaves \n for the shell's printf to turn into a line break.
  TRun Run = RunShell("printf 'hello world\\n'");
  EXPECT_EQ(Run.Chunks, std::vector<std::string>{"hello world\n"});
}

TEST(RunConsoleCommand, BlankOnlyOutputIsNeverDelivered) {
  // Only newlines, spaces, a carriage return and a tab are written.
  TRun Run = RunShell("printf '\\n  \\r\\n\\t\\n'");
  EXPECT_TRUE(Run.Chunks.empty());
}

// The blanks wait (over several polls) until visible text follows, then go with it.
TEST(RunConsoleCommand, BlankOutputIsHeldBackUntilVisibleTextFollows) {
  // The two line breaks are held across the 0.3 s of polls, then sent in one chunk with "done\n".
  TRun Run = RunShell("printf '\\n\\n'; sleep 0.3; printf 'done\\n'");
  EXPECT_EQ(Run.Chunks, std::vector<std::string>{"\n\ndone\n"});
}

TEST(RunConsoleCommand, LongOutputComesInChunksOfAtMost4096BytesAndNothingIsLost) {
  // 20000 bytes plus "end" is 20003, which needs at least ⌈20003 / 4096⌉ = 5 chunks of at most
  // 4096 bytes; "end" has no line break and must still arrive.
  TRun Run = RunShell("head -c 20000 /dev/zero | tr '\\000' 'a'; printf 'end'");
  EXPECT_EQ(Run.Joined(), std::string(20000, 'a') + "end");
  EXPECT_GE(Run.Chunks.size(), 5u);
  for (const std::string& Chunk : Run.Chunks)
    EXPECT_LE(Chunk.size(), CommandOutputChunkSize);
}

TEST(RunConsoleCommand, StandardErrorIsInterleavedWithStandardOutput) {
  // Lines from both streams appear in the order written; chunk boundaries are ignored through
  // Joined.
  TRun Run = RunShell("echo one; echo two >&2; echo three");
  EXPECT_EQ(Run.Joined(), "one\ntwo\nthree\n");
}

// No shell stands between the caller and the program: spaces, quotes and dollar signs in an
// argument reach it unchanged.
TEST(RunConsoleCommand, ArgumentsReachTheProgramUnchanged) {
  TRun Run;
  // "sh" fills $0, so "$@" is the three arguments after it, and printf repeats its format once for
  // each.
  Run.Result = RunConsoleCommand(
      {"/bin/sh", "-c", "printf '[%s]' \"$@\"", "sh", "My Pictures/a b.gif", "\"quoted\"", "$HOME;x"},
      [&Run](const std::string& Chunk) { Run.Chunks.push_back(Chunk); });
  EXPECT_EQ(Run.Joined(), "[My Pictures/a b.gif][\"quoted\"][$HOME;x]");
}

TEST(RunConsoleCommand, ProgramThatCannotBeFoundIsReportedAndGivesNoChunk) {
  int Calls = 0;
  TCommandResult Result =
      RunConsoleCommand({"/nonexistent/tessary-tool", "x"}, [&Calls](const std::string&) { ++Calls; });
  EXPECT_FALSE(Result.Started);
  EXPECT_FALSE(Result.StartError.empty());
  // A program that never started gives the output callback nothing.
  EXPECT_EQ(Calls, 0);
}

TEST(RunConsoleCommand, ProgramReadsAnEmptyStandardInput) {
  // cat returns only because the child's standard input is empty and ends at once.
  TRun Run = RunShell("cat; echo eof");
  EXPECT_EQ(Run.Joined(), "eof\n");
}

TEST(RunConsoleCommand, CallsTheIdleProcedureWhileTheChildRunsSilently) {
  int IdleCalls = 0;
  // The empty callback discards output; the idle callback must be called more than once during the
  // silent 0.3 s.
  RunConsoleCommand({"/bin/sh", "-c", "sleep 0.3"}, {}, [&IdleCalls] { ++IdleCalls; });
  EXPECT_GT(IdleCalls, 1);
}

// Cancel during a run: the child and what it started are ended, and the run reports that it
// was stopped rather than how the child exited.
TEST(RunConsoleCommand, StopEndsTheChildAndItsHelpers) {
  TScratchFolder Folder;
  const std::string Marker = Folder.Path() + "helper-ran-on";
  int Polls = 0;
  std::vector<std::string> Chunks;
  // The helper runs in a background subshell. The stop callback returns true on the second poll
  // after the first chunk has arrived, since Polls counts only from then.
  TCommandResult Result = RunConsoleCommand(
      {"/bin/sh", "-c", "(sleep 3; touch '" + Marker + "') & echo started; sleep 60"},
      [&Chunks](const std::string& Chunk) { Chunks.push_back(Chunk); }, {},
      [&Chunks, &Polls] { return !Chunks.empty() && ++Polls > 1; });
  EXPECT_TRUE(Result.Started);
  EXPECT_TRUE(Result.Stopped);
  EXPECT_FALSE(Result.Succeeded());
  ASSERT_FALSE(Chunks.empty());
  EXPECT_EQ(Chunks.front(), "started\n");
  // The helper would have written its marker after 3 seconds had it survived.
  ::sleep(4);
  EXPECT_FALSE(std::filesystem::exists(Marker));
}
