#include "JobPool.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "SignalCleanup.h"

namespace {

void WriteAll(int Fd, const std::string& Text) {
  size_t Done = 0;
  while (Done < Text.size()) {
    const ssize_t N = write(Fd, Text.data() + Done, Text.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return;
    Done += size_t(N);
  }
}

struct TChild {
  pid_t Pid = -1;
  int Fd = -1;
  int Index = 0;
  std::string Received;
  // A SIGTERM or SIGHUP sent to this process alone (kill PID) ends the child too.
  std::shared_ptr<TChildOnSignal> EndedWithUs;
};

TSheetJobOutcome Failure(const std::string& Error) { return FailedOutcome(Error); }

TSheetJobOutcome FinishChild(TChild& Child) {
  // Its pipe is closed: its outputs are in place, and its process id may soon be another's.
  Child.EndedWithUs.reset();
  close(Child.Fd);
  int Status = 0;
  while (waitpid(Child.Pid, &Status, 0) < 0 && errno == EINTR) {
  }
  if (std::optional<TSheetJobOutcome> Outcome = DecodeOutcome(Child.Received)) return *Outcome;
  if (WIFSIGNALED(Status))
    return Failure("the conversion process ended unexpectedly (" + std::string(strsignal(WTERMSIG(Status))) + ")");
  return Failure("the conversion process ended without a result");
}

} // namespace

void RunJobs(int Count, int Parallel, const std::function<TSheetJobOutcome(int)>& Job,
             const std::function<void(int, const TSheetJobOutcome&)>& Done) {
  if (Parallel <= 1 || Count <= 1) {
    for (int I = 0; I < Count; ++I) Done(I, Job(I));
    return;
  }
  std::vector<TChild> Running;
  int Next = 0;
  while (Next < Count || !Running.empty()) {
    while (Next < Count && int(Running.size()) < Parallel) {
      int Pipe[2];
      // Anything buffered now would be written twice, once by each process.
      std::fflush(stdout);
      std::fflush(stderr);
      if (pipe(Pipe) != 0) {
        Done(Next, Failure("cannot start a conversion process: " + std::string(std::strerror(errno))));
        ++Next;
        continue;
      }
      const pid_t Parent = getpid();
      pid_t Pid;
      std::shared_ptr<TChildOnSignal> EndedWithUs;
      {
        // A signal between the fork and the registration would leave the child running.
        TSignalsHeldBack Held;
        Pid = fork();
        if (Pid > 0) EndedWithUs = std::make_shared<TChildOnSignal>(Pid);
      }
      if (Pid < 0) {
        close(Pipe[0]);
        close(Pipe[1]);
        Done(Next, Failure("cannot start a conversion process: " + std::string(std::strerror(errno))));
        ++Next;
        continue;
      }
      if (Pid == 0) {
        // Killed outright (SIGKILL), the parent cannot end its children; they end themselves.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != Parent) _exit(1);
        close(Pipe[0]);
        for (const TChild& Other : Running) close(Other.Fd);
        WriteAll(Pipe[1], EncodeOutcome(Job(Next)));
        close(Pipe[1]);
        std::fflush(stdout);
        std::fflush(stderr);
        // No destructors, no atexit handlers: they belong to the parent.
        _exit(0);
      }
      close(Pipe[1]);
      Running.push_back({Pid, Pipe[0], Next, {}, EndedWithUs});
      ++Next;
    }

    std::vector<pollfd> Polls;
    for (const TChild& Child : Running) Polls.push_back({Child.Fd, POLLIN, 0});
    if (poll(Polls.data(), Polls.size(), -1) < 0 && errno != EINTR) break;
    for (size_t I = Running.size(); I-- > 0;) {
      if (Polls[I].revents == 0) continue;
      char Buffer[4096];
      const ssize_t N = read(Running[I].Fd, Buffer, sizeof(Buffer));
      if (N > 0) {
        Running[I].Received.append(Buffer, size_t(N));
        continue;
      }
      if (N < 0 && errno == EINTR) continue;
      TChild Child = Running[I];
      Running.erase(Running.begin() + std::ptrdiff_t(I));
      Done(Child.Index, FinishChild(Child));
    }
  }
}
