// Finding what a mistyped command word was meant to be ("shet" -> "sheet").
#pragma once

#include <string>
#include <vector>

// The candidate closest to Word by edit distance, or "" when none is close enough to be a typo.
std::string ClosestWord(const std::string& Word, const std::vector<std::string>& Candidates);
