#include "uExecCMD.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Once the child has ended, output still waiting is drained in chunks. A grandchild that
// inherited the pipe could keep writing for ever; this many chunks (16 MiB) ends the drain.
constexpr int MaxChunksAfterExit = 4096;

// Slice of the 100 ms wait after which the child's state is looked at again, so that the
// runner returns soon after the child has ended and the window is pumped often enough.
constexpr int WaitSliceMs = 10;

class TFileDescriptor {
public:
  TFileDescriptor() = default;
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  ~TFileDescriptor() { Close(); }

  int Get() const { return FHandle; }
  void Reset(int Handle) {
    Close();
    FHandle = Handle;
  }
  void Close() {
    if (FHandle >= 0)
      ::close(FHandle);
    FHandle = -1;
  }

private:
  int FHandle = -1;
};

// How long a terminated child may take to clean up before it is killed.
constexpr int StopGraceMs = 2000;

class TSpawnAttributes {
public:
  TSpawnAttributes() { posix_spawnattr_init(&FAttributes); }
  TSpawnAttributes(const TSpawnAttributes&) = delete;
  TSpawnAttributes& operator=(const TSpawnAttributes&) = delete;
  ~TSpawnAttributes() { posix_spawnattr_destroy(&FAttributes); }
  posix_spawnattr_t* Get() { return &FAttributes; }

private:
  posix_spawnattr_t FAttributes;
};

class TSpawnFileActions {
public:
  TSpawnFileActions() { posix_spawn_file_actions_init(&FActions); }
  TSpawnFileActions(const TSpawnFileActions&) = delete;
  TSpawnFileActions& operator=(const TSpawnFileActions&) = delete;
  ~TSpawnFileActions() { posix_spawn_file_actions_destroy(&FActions); }
  posix_spawn_file_actions_t* Get() { return &FActions; }

private:
  posix_spawn_file_actions_t FActions;
};

// Blanks, line breaks and other control characters (codes up to 32) carry nothing worth
// a log entry. In UTF-8 those are single bytes, so a byte test is exact.
bool IsBlankText(const std::string& Text) {
  for (char C : Text)
    if (static_cast<unsigned char>(C) > 32)
      return false;
  return true;
}

// The child's output as it arrives: what is waiting in the pipe is taken into Pending (at
// most one chunk), and handed on once it holds visible text.
class TOutputCollector {
public:
  TOutputCollector(int ReadEnd, const TCommandOutputProc& OnOutput)
      : FReadEnd(ReadEnd), FOnOutput(OnOutput) {}

  // One poll. Returns true when it stopped at the chunk size, that is when more output may
  // be waiting right now.
  bool ReadPipeOutput() {
    bool ChunkFull = FillPending();
    if (IsBlankText(FPending)) {
      // A full chunk of blanks is dropped rather than held: holding it would stop the
      // runner from reading, and a child writing more would block on the full pipe.
      if (ChunkFull)
        FPending.clear();
      return ChunkFull;
    }
    std::string Chunk;
    Chunk.swap(FPending);
    if (FOnOutput)
      FOnOutput(Chunk);
    return ChunkFull;
  }

private:
  bool FillPending() {
    char Buffer[CommandOutputChunkSize];
    while (FPending.size() < CommandOutputChunkSize) {
      ssize_t Count = ::read(FReadEnd, Buffer, CommandOutputChunkSize - FPending.size());
      if (Count > 0) {
        FPending.append(Buffer, static_cast<size_t>(Count));
        continue;
      }
      if (Count < 0 && errno == EINTR)
        continue;
      return false; // nothing waiting (EAGAIN), end of file, or a failed read
    }
    return true;
  }

  int FReadEnd;
  const TCommandOutputProc& FOnOutput;
  std::string FPending;
};

// Waits up to one polling interval for the child to end. Returns true when it has ended
// (or when waiting fails, which is treated the same way, as the child cannot be waited for).
bool WaitForChild(pid_t Child, int& Status, bool& Reaped, const TCommandIdleProc& OnIdle) {
  using Clock = std::chrono::steady_clock;
  const auto Deadline = Clock::now() + std::chrono::milliseconds(CommandPollIntervalMs);
  for (;;) {
    pid_t Result = ::waitpid(Child, &Status, WNOHANG);
    if (Result == Child) {
      Reaped = true;
      return true;
    }
    if (Result < 0 && errno != EINTR)
      return true;
    if (OnIdle)
      OnIdle();
    auto Remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
    if (Remaining <= 0)
      return false;
    ::poll(nullptr, 0, static_cast<int>(std::min<long long>(Remaining, WaitSliceMs)));
  }
}

// Ends the child's process group: ImageMagick may run helpers of its own, and a helper left
// running could still write the output after the conversion was given up.
void StopChild(pid_t Child, int& Status, bool& Reaped) {
  ::kill(-Child, SIGTERM);
  using Clock = std::chrono::steady_clock;
  const auto Deadline = Clock::now() + std::chrono::milliseconds(StopGraceMs);
  while (Clock::now() < Deadline) {
    pid_t Result = ::waitpid(Child, &Status, WNOHANG);
    if (Result == Child) {
      Reaped = true;
      break;
    }
    if (Result < 0 && errno != EINTR)
      break;
    ::poll(nullptr, 0, WaitSliceMs);
  }
  ::kill(-Child, SIGKILL);
  if (!Reaped && ::waitpid(Child, &Status, 0) == Child)
    Reaped = true;
}

} // namespace

TCommandResult RunConsoleCommand(const std::vector<std::string>& Arguments,
                                 const TCommandOutputProc& OnOutput, const TCommandIdleProc& OnIdle,
                                 const TCommandStopProc& ShouldStop) {
  TCommandResult Result;
  if (Arguments.empty() || Arguments[0].empty()) {
    Result.StartError = "no program named";
    return Result;
  }

  // Both ends close on exec; the child gets its own copies as descriptors 1 and 2 only.
  int Ends[2];
  if (::pipe2(Ends, O_CLOEXEC) != 0) {
    Result.StartError = std::strerror(errno);
    return Result;
  }
  TFileDescriptor ReadEnd, WriteEnd;
  ReadEnd.Reset(Ends[0]);
  WriteEnd.Reset(Ends[1]);
  ::fcntl(ReadEnd.Get(), F_SETFL, ::fcntl(ReadEnd.Get(), F_GETFL) | O_NONBLOCK);

  TSpawnFileActions Actions;
  posix_spawn_file_actions_addopen(Actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(Actions.Get(), WriteEnd.Get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(Actions.Get(), WriteEnd.Get(), STDERR_FILENO);

  std::vector<char*> Argv;
  for (const std::string& Argument : Arguments)
    Argv.push_back(const_cast<char*>(Argument.c_str()));
  Argv.push_back(nullptr);

  TSpawnAttributes Attributes;
  posix_spawnattr_setflags(Attributes.Get(), POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(Attributes.Get(), 0);

  pid_t Child = -1;
  int SpawnError = ::posix_spawnp(&Child, Argv[0], Actions.Get(), Attributes.Get(), Argv.data(), environ);
  if (SpawnError != 0) {
    Result.StartError = std::strerror(SpawnError);
    return Result;
  }
  Result.Started = true;
  // Only the child may hold the write end now, so the pipe reports end of file once the
  // child (and anything it started) has closed it.
  WriteEnd.Close();

  TOutputCollector Collector(ReadEnd.Get(), OnOutput);
  int Status = 0;
  bool Reaped = false;
  while (!WaitForChild(Child, Status, Reaped, OnIdle)) {
    Collector.ReadPipeOutput();
    if (ShouldStop && ShouldStop()) {
      StopChild(Child, Status, Reaped);
      Result.Stopped = true;
      break;
    }
  }

  // Everything the child wrote before it ended is delivered, however much there is.
  for (int Chunk = 0; Chunk < MaxChunksAfterExit && Collector.ReadPipeOutput(); ++Chunk) {
  }

  if (Reaped && WIFEXITED(Status) && !Result.Stopped) {
    Result.Exited = true;
    Result.ExitStatus = WEXITSTATUS(Status);
  }
  return Result;
}
