// Start-up, the window's event loop and shutdown of the desktop program.
#pragma once

// Makes the program's built-in resources available; the window and its tests need them.
void InitAppResources();

// Starts the modules, shows the main window and runs it until it is closed. With one
// argument, that file is taken as if it had been dropped on the window.
int RunWindow(int argc, char** argv);
