// Unfinished outputs must not outlive the process: files and folders registered here are
// removed when SIGINT, SIGTERM or SIGHUP ends it, and the signal then ends the process as it
// would have (so the shell still sees "killed by SIGINT"). A signal the process ignores (nohup)
// stays ignored. Nothing can run after SIGKILL; RemoveStaleTemporaries covers that case on the
// next run.
#pragma once

#include <signal.h>

#include <ctime>
#include <string>

// Removed on a fatal signal until released. A folder loses its files (not its subfolders) first.
class TCleanupOnSignal {
public:
  explicit TCleanupOnSignal(const std::string& Path);
  ~TCleanupOnSignal();
  TCleanupOnSignal(const TCleanupOnSignal&) = delete;
  TCleanupOnSignal& operator=(const TCleanupOnSignal&) = delete;

private:
  int FSlot;
};

// Holds SIGINT, SIGTERM and SIGHUP back while it lives, for steps that must not stop halfway
// (moving a finished set of files into place); a signal that came meanwhile acts at its end.
class TSignalsHeldBack {
public:
  TSignalsHeldBack();
  ~TSignalsHeldBack();
  TSignalsHeldBack(const TSignalsHeldBack&) = delete;
  TSignalsHeldBack& operator=(const TSignalsHeldBack&) = delete;

private:
  sigset_t FSaved;
};

// When this process started; temporaries older than that and of a process that is gone are stale.
std::time_t RunStartTime();
