// The tessary program: without a subcommand it opens the desktop window.
#include "RunWindow.h"

int main(int argc, char** argv) { return RunWindow(argc, argv); }
