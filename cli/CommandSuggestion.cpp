#include "CommandSuggestion.h"

#include <algorithm>
#include <cctype>

namespace {

// Levenshtein distance, case-insensitive: "Sheet" is as near to "sheet" as can be.
size_t EditDistance(const std::string& A, const std::string& B) {
  std::vector<size_t> Row(B.size() + 1);
  for (size_t J = 0; J <= B.size(); ++J) Row[J] = J;
  for (size_t I = 1; I <= A.size(); ++I) {
    size_t Diagonal = Row[0];
    Row[0] = I;
    for (size_t J = 1; J <= B.size(); ++J) {
      const size_t Above = Row[J];
      const bool Same = std::tolower(static_cast<unsigned char>(A[I - 1])) ==
                        std::tolower(static_cast<unsigned char>(B[J - 1]));
      Row[J] = std::min({Row[J] + 1, Row[J - 1] + 1, Diagonal + (Same ? 0 : 1)});
      Diagonal = Above;
    }
  }
  return Row[B.size()];
}

} // namespace

std::string ClosestWord(const std::string& Word, const std::vector<std::string>& Candidates) {
  std::string Best;
  size_t BestDistance = 0;
  for (const std::string& Candidate : Candidates) {
    const size_t Distance = EditDistance(Word, Candidate);
    // A third of the word may be wrong; beyond that the guess would only puzzle.
    if (Distance * 3 > std::max(Word.size(), Candidate.size())) continue;
    if (Best.empty() || Distance < BestDistance) {
      Best = Candidate;
      BestDistance = Distance;
    }
  }
  return Best;
}
