// Runs a console program and hands its captured output to the caller while it runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Receives one chunk of the child's standard output and standard error, in the order the
// child wrote them. Chunks follow the polls of the runner, not the lines of the output.
using TCommandOutputProc = std::function<void(const std::string&)>;

// Called between polls so that a window can repaint while the child runs silently.
using TCommandIdleProc = std::function<void()>;

// Asked between polls; true ends the child (and whatever it started) early.
using TCommandStopProc = std::function<bool()>;

struct TCommandResult {
  bool Started = false;   // false: the program could not be started; StartError says why
  std::string StartError; // the system's reason, e.g. "No such file or directory"
  bool Exited = false;    // the child ended through exit() rather than a signal
  int ExitStatus = -1;    // its exit status when Exited, -1 otherwise
  bool Stopped = false;   // ShouldStop asked for the end and the child was terminated

  bool Succeeded() const { return Started && Exited && ExitStatus == 0; }
};

// Largest chunk handed to OnOutput, and the most output held back at one time.
constexpr size_t CommandOutputChunkSize = 4096;

// How long the runner waits for the child before it looks at the pipe again.
constexpr int CommandPollIntervalMs = 100;

// Starts Arguments[0] with the given argument vector (no shell is involved, so spaces and
// quotes in arguments reach the program unchanged; a name without a slash is searched on
// PATH). Standard output and standard error share one pipe; standard input is /dev/null.
// Blocks until the child has ended and all of its output that is waiting has been
// delivered. Output made only of blanks and control characters is held back until
// something visible follows it, so the log never gets empty entries. The child runs in a
// process group of its own: when ShouldStop answers true, the whole group is terminated (and
// killed if it has not ended after a grace period) before the runner returns.
TCommandResult RunConsoleCommand(const std::vector<std::string>& Arguments,
                                 const TCommandOutputProc& OnOutput,
                                 const TCommandIdleProc& OnIdle = {},
                                 const TCommandStopProc& ShouldStop = {});
