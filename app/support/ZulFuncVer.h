// The program's own version, shown in the window caption.
#pragma once

#include <cstdint>
#include <string>

// The four parts of the program's file version. Leaves the outputs untouched when the
// program carries no version; callers set them to 0 first.
void ReadFileVersion(uint16_t& Major, uint16_t& Minor, uint16_t& Release, uint16_t& Build);

// "major.minor.release" in plain decimal; the build number is not shown.
std::string FormatVersionString(uint16_t Major, uint16_t Minor, uint16_t Release);

// The program's version as FormatVersionString gives it; "0.0.0" without version information.
std::string GetVersionString();
