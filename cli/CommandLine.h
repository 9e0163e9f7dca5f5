// The tessary command line: the subcommands "sheet", "info" and "frames", run headless.
#pragma once

#include <string>

// Exit codes of every subcommand.
constexpr int ExitAllConverted = 0;
constexpr int ExitSomeFailed = 1;
constexpr int ExitUsageError = 2;

// The list of commands with a line each, for usage errors and the window's refusals.
std::string CommandListText();

// Runs the subcommand named by argv[1]. When argv asks for the window (no arguments, or one
// existing file to open in it) nothing is done, Handled is false and the result is 0, so the
// program can open its window instead. A word that is neither is a usage error. Otherwise Handled is true and the result is the exit
// code. Starts and stops the imaging core itself, so call it before anything else starts it.
int RunCommandLine(int argc, char** argv, bool& Handled);
