// Unfinished outputs must not outlive the process: files and folders registered here are
// removed when SIGINT, SIGTERM or SIGHUP ends it, and the signal then ends the process as it
// would have (so the shell still sees "killed by SIGINT"). Child processes registered here get
// the same signal first and are waited for, so none of them writes after the process has ended
// (a terminal's Ctrl-C reaches them anyway; kill PID reaches the parent only). A signal the process ignores (nohup)
// stays ignored. Nothing can run after SIGKILL; RemoveStaleTemporaries covers that case on the
// next run.
#pragma once

#include <signal.h>

#include <ctime>
#include <string>

// Removed on a fatal signal until released. A folder loses its files (not its subfolders) first;
// an EmptyFolder (one the run created for its outputs) is removed only when nothing is left in it.
class TCleanupOnSignal {
public:
  enum TKind { FileOrFolder, EmptyFolder };
  explicit TCleanupOnSignal(const std::string& Path, TKind Kind = FileOrFolder);
  ~TCleanupOnSignal();
  TCleanupOnSignal(const TCleanupOnSignal&) = delete;
  TCleanupOnSignal& operator=(const TCleanupOnSignal&) = delete;

private:
  int FSlot;
};

// A child process of this one, ended by a fatal signal of this one (with that signal) and waited
// for until released.
class TChildOnSignal {
public:
  explicit TChildOnSignal(pid_t Child);
  ~TChildOnSignal();
  TChildOnSignal(const TChildOnSignal&) = delete;
  TChildOnSignal& operator=(const TChildOnSignal&) = delete;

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
