// Text as JSON string literals. File names are bytes, not always UTF-8 (a name made on a Latin-1
// system, or cut in the middle of a character); JSON must be valid UTF-8, so every byte that does
// not belong to a well-formed UTF-8 sequence becomes U+FFFD, the replacement character, and the
// output always parses.
#pragma once

#include <string>
#include <vector>

// True when Text is well-formed UTF-8 throughout, so JsonString keeps it as it is.
bool IsValidUtf8(const std::string& Text);

// Text as a JSON string literal, quotes included.
std::string JsonString(const std::string& Text);
// Texts as a JSON array of string literals on one line: ["a", "b"].
std::string JsonStringArray(const std::vector<std::string>& Texts);
