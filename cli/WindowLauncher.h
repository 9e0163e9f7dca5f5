// Opening the desktop window from the tessary program. The window is a program of its own
// (tessary-window), so the subcommands never load Qt and start as fast as a C program; this
// replaces the current process with it.
#pragma once

// Returns only when the window cannot open (no display, no window program, exec failure), after
// saying why on standard error; the result is then the exit code.
int OpenWindow(int argc, char** argv);
