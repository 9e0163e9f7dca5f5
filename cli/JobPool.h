// Runs independent conversions, one after another or several at once in child processes. The
// imaging core is single-threaded by design (process-wide tables, no locks), so parallel work
// gets a process of its own: each child is a fork of this one that runs one job and sends its
// result back through a pipe.
#pragma once

#include <functional>

#include "SheetJobOutcome.h"

// Runs Job(Index) for Index 0..Count-1 with at most Parallel at a time and calls Done(Index,
// Outcome) in this process as each finishes (in completion order). With Parallel 1 everything
// runs in this process. A child that dies without answering yields a failed outcome saying what
// happened.
void RunJobs(int Count, int Parallel, const std::function<TSheetJobOutcome(int)>& Job,
             const std::function<void(int, const TSheetJobOutcome&)>& Done);
