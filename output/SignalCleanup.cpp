#include "SignalCleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// Fixed slots so the handler never allocates or locks: it only reads what is published here.
// A path's first character tells its kind: 'F' file or folder, 'E' empty folder.
constexpr int SlotCount = 64;
std::atomic<char*> SlotPaths[SlotCount];
std::atomic<pid_t> SlotChildren[SlotCount];
// The process that registered the children: a forked child inherits the table but must not act
// on its siblings.
std::atomic<pid_t> ChildrenOwner{0};

const int CleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

const std::time_t ProcessStart = std::time(nullptr);

// Only async-signal-safe calls: open, getdents64, unlinkat, rmdir, close.
void RemoveFolderFiles(const char* Folder) {
  const int Fd = open(Folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  alignas(8) char Buffer[4096];
  for (;;) {
    const long Read = syscall(SYS_getdents64, Fd, Buffer, sizeof(Buffer));
    if (Read <= 0) break;
    for (long Offset = 0; Offset < Read;) {
      // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name.
      unsigned short Length;
      std::memcpy(&Length, Buffer + Offset + 16, sizeof(Length));
      const char* Name = Buffer + Offset + 19;
      if (std::strcmp(Name, ".") != 0 && std::strcmp(Name, "..") != 0) unlinkat(Fd, Name, 0);
      Offset += Length;
    }
  }
  close(Fd);
}

// Only async-signal-safe calls: getpid, kill, waitpid.
void EndChildren(int Signal) {
  if (ChildrenOwner.load() != getpid()) return;
  for (int I = 0; I < SlotCount; ++I)
    if (const pid_t Child = SlotChildren[I].load(); Child > 0) kill(Child, Signal);
  for (int I = 0; I < SlotCount; ++I)
    if (const pid_t Child = SlotChildren[I].exchange(0); Child > 0)
      while (waitpid(Child, nullptr, 0) < 0 && errno == EINTR) {
      }
}

void RemoveRegistered(int Signal) {
  EndChildren(Signal);
  for (int I = 0; I < SlotCount; ++I) {
    char* Entry = SlotPaths[I].load();
    if (!Entry || Entry[0] != 'F') continue;
    SlotPaths[I].store(nullptr);
    const char* Path = Entry + 1;
    // unlink refuses a folder, which then loses its files first.
    if (unlink(Path) != 0) {
      RemoveFolderFiles(Path);
      rmdir(Path);
    }
  }
  // Nested created folders go deepest first, in whatever order their slots are in.
  for (bool Removed = true; Removed;) {
    Removed = false;
    for (int I = 0; I < SlotCount; ++I) {
      char* Entry = SlotPaths[I].load();
      if (Entry && Entry[0] == 'E' && rmdir(Entry + 1) == 0) {
        SlotPaths[I].store(nullptr);
        Removed = true;
      }
    }
  }
  signal(Signal, SIG_DFL);
  raise(Signal);
}

void InstallHandlers() {
  // Past the file-size limit (ulimit -f) a write then fails with EFBIG, which is reported and
  // cleaned up like a full disk, instead of the process dying silently by SIGXFSZ.
  signal(SIGXFSZ, SIG_IGN);
  for (int Signal : CleanedSignals) {
    struct sigaction Old {};
    sigaction(Signal, nullptr, &Old);
    if (Old.sa_handler == SIG_IGN) continue;
    struct sigaction Action {};
    Action.sa_handler = RemoveRegistered;
    sigemptyset(&Action.sa_mask);
    for (int Other : CleanedSignals) sigaddset(&Action.sa_mask, Other);
    sigaction(Signal, &Action, nullptr);
  }
}

std::once_flag Installed;

} // namespace

TCleanupOnSignal::TCleanupOnSignal(const std::string& Path, TKind Kind) : FSlot(-1) {
  std::call_once(Installed, InstallHandlers);
  char* Copy = strdup(((Kind == EmptyFolder ? "E" : "F") + Path).c_str());
  for (int I = 0; I < SlotCount && Copy; ++I) {
    char* Expected = nullptr;
    if (SlotPaths[I].compare_exchange_strong(Expected, Copy)) {
      FSlot = I;
      return;
    }
  }
  // More unfinished outputs at once than slots: this one is only removed by the normal paths.
  free(Copy);
}

TCleanupOnSignal::~TCleanupOnSignal() {
  if (FSlot >= 0) free(SlotPaths[FSlot].exchange(nullptr));
}

TChildOnSignal::TChildOnSignal(pid_t Child) : FSlot(-1) {
  std::call_once(Installed, InstallHandlers);
  ChildrenOwner.store(getpid());
  for (int I = 0; I < SlotCount; ++I) {
    pid_t Expected = 0;
    if (SlotChildren[I].compare_exchange_strong(Expected, Child)) {
      FSlot = I;
      return;
    }
  }
}

TChildOnSignal::~TChildOnSignal() {
  if (FSlot >= 0) SlotChildren[FSlot].store(0);
}

TSignalsHeldBack::TSignalsHeldBack() {
  sigset_t Held;
  sigemptyset(&Held);
  for (int Signal : CleanedSignals) sigaddset(&Held, Signal);
  sigprocmask(SIG_BLOCK, &Held, &FSaved);
}

TSignalsHeldBack::~TSignalsHeldBack() { sigprocmask(SIG_SETMASK, &FSaved, nullptr); }

std::time_t RunStartTime() { return ProcessStart; }
