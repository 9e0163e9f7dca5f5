// The tessary command line: the subcommands "sheet", "info" and "frames", run headless.
#pragma once

// Exit codes of every subcommand.
constexpr int ExitAllConverted = 0;
constexpr int ExitSomeFailed = 1;
constexpr int ExitUsageError = 2;

// Runs the subcommand named by argv[1]. When argv holds no subcommand (no arguments, or a file
// name to open in the window) nothing is done, Handled is false and the result is 0, so the
// program can open its window instead. Otherwise Handled is true and the result is the exit
// code. Starts and stops the imaging core itself, so call it before anything else starts it.
int RunCommandLine(int argc, char** argv, bool& Handled);
