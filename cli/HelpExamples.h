// The examples that end each --help text, so a first try can be copied from the screen.
#pragma once

#include <string>

// "tessary" for the program's own help, or a command word ("sheet", "info", "frames").
std::string CommandExamples(const std::string& Command);
