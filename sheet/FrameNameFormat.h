// The names frames get in the sheet data, built from a pattern such as "{frame}" or
// "{title} {frame000}.{extension}". The default, "{frame}", gives "0", "1", ...: the names
// Phaser's Aseprite loader looks frames up by.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* DefaultFrameNameFormat = "{frame}";

// Raises EImagingError naming the fault when Format has an unknown or unclosed token, or no
// frame token (the names would then not tell the frames apart).
void CheckFrameNameFormat(const std::string& Format);

// Format with {title} (file name without extension), {extension} (without the dot), {frame} and
// {frame000} (Frame zero-padded to as many digits as there are zeros) replaced. Format must
// pass CheckFrameNameFormat.
std::string FormatFrameName(const std::string& Format, const std::string& Title, const std::string& Extension,
                            int32_t Frame);
