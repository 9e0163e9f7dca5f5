// The order people expect of numbered names: "walk_9.png" before "walk_10.png", as file managers
// sort them, where a byte-wise comparison (and a shell's glob) puts "walk_10" first.
#pragma once

#include <string>

// Runs of digits compare by their value, everything else byte by byte; names equal that way
// (walk_7 and walk_07) are ordered by fewer leading zeros first, then byte-wise, so the order
// is total.
bool NaturalLess(const std::string& A, const std::string& B);
