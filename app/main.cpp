// tessary-window: the desktop window, started by the tessary program when no subcommand is
// given. Kept apart so that only the window pays for loading Qt.
#include "RunWindow.h"

int main(int argc, char** argv) { return RunWindow(argc, argv); }
