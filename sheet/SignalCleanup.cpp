#include "SignalCleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Fixed slots so the handler never allocates or locks: it only reads what is published here.
constexpr int SlotCount = 64;
std::atomic<char*> SlotPaths[SlotCount];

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

void RemoveRegistered(int Signal) {
  for (int I = 0; I < SlotCount; ++I) {
    char* Path = SlotPaths[I].exchange(nullptr);
    if (!Path) continue;
    // unlink refuses a folder, which then loses its files first.
    if (unlink(Path) != 0) {
      RemoveFolderFiles(Path);
      rmdir(Path);
    }
  }
  signal(Signal, SIG_DFL);
  raise(Signal);
}

void InstallHandlers() {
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

} // namespace

TCleanupOnSignal::TCleanupOnSignal(const std::string& Path) : FSlot(-1) {
  static std::once_flag Installed;
  std::call_once(Installed, InstallHandlers);
  char* Copy = strdup(Path.c_str());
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

TSignalsHeldBack::TSignalsHeldBack() {
  sigset_t Held;
  sigemptyset(&Held);
  for (int Signal : CleanedSignals) sigaddset(&Held, Signal);
  sigprocmask(SIG_BLOCK, &Held, &FSaved);
}

TSignalsHeldBack::~TSignalsHeldBack() { sigprocmask(SIG_SETMASK, &FSaved, nullptr); }

std::time_t RunStartTime() { return ProcessStart; }
