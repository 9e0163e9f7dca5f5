// Start-up, the window's event loop and shutdown of the desktop program.
#pragma once

// Makes the program's built-in resources available; the window and its tests need them.
void InitAppResources();

// Starts the modules, shows the main window and runs it until it is closed. Arguments are
// files taken as if they had been dropped on the window (several make a batch).
int RunWindow(int argc, char** argv);
