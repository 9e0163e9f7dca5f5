#include "NaturalOrder.h"

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Compares the digit runs starting at A[I] and B[J] by value, advancing both past them; the
// values can be longer than any integer type, so they are compared as text without leading zeros.
int CompareNumbers(const std::string& A, size_t& I, const std::string& B, size_t& J, int& ZeroTieBreak) {
  const size_t StartA = I, StartB = J;
  while (I < A.size() && A[I] == '0') ++I;
  while (J < B.size() && B[J] == '0') ++J;
  const size_t DigitsA = I, DigitsB = J;
  while (I < A.size() && IsDigit(A[I])) ++I;
  while (J < B.size() && IsDigit(B[J])) ++J;
  const size_t ZerosA = DigitsA - StartA, ZerosB = DigitsB - StartB;
  if (ZeroTieBreak == 0 && ZerosA != ZerosB) ZeroTieBreak = ZerosA < ZerosB ? -1 : 1;
  const size_t LengthA = I - DigitsA, LengthB = J - DigitsB;
  if (LengthA != LengthB) return LengthA < LengthB ? -1 : 1;
  const int Digits = A.compare(DigitsA, LengthA, B, DigitsB, LengthB);
  return Digits < 0 ? -1 : Digits > 0 ? 1 : 0;
}

} // namespace

bool NaturalLess(const std::string& A, const std::string& B) {
  size_t I = 0, J = 0;
  int ZeroTieBreak = 0;
  while (I < A.size() && J < B.size()) {
    if (IsDigit(A[I]) && IsDigit(B[J])) {
      if (const int Order = CompareNumbers(A, I, B, J, ZeroTieBreak); Order != 0) return Order < 0;
      continue;
    }
    if (A[I] != B[J]) return static_cast<unsigned char>(A[I]) < static_cast<unsigned char>(B[J]);
    ++I, ++J;
  }
  if (I < A.size() || J < B.size()) return J < B.size();
  if (ZeroTieBreak != 0) return ZeroTieBreak < 0;
  return A < B;
}
