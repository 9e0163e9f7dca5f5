#include "RepeatedFrames.h"

#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace {

uint64_t RotateLeft(uint64_t Value, int Bits) { return Value << Bits | Value >> (64 - Bits); }

} // namespace

TFramePrint PrintFrame(const TPixelView& Pixels, const TPixelRect& Box) {
  TFramePrint Print;
  Print.Box = Box;
  // FNV-1a over 64-bit words, and a multiply-rotate mix of the same words: two unrelated
  // functions, so that a pair of different frames is almost never a candidate.
  uint64_t Hash = 0xcbf29ce484222325ull ^ (uint64_t(uint32_t(Pixels.Width)) << 32 | uint32_t(Pixels.Height));
  uint64_t Mix = 0x9e3779b97f4a7c15ull;
  const size_t RowBytes = size_t(Pixels.Width) * 4;
  for (int32_t Y = 0; Y < Pixels.Height; ++Y) {
    const uint8_t* Row = Pixels.Bits + size_t(Y) * Pixels.Stride;
    for (size_t I = 0; I < RowBytes; I += 8) {
      uint64_t Word = 0;
      std::memcpy(&Word, Row + I, RowBytes - I < 8 ? RowBytes - I : 8);
      Hash = (Hash ^ Word) * 0x100000001b3ull;
      Mix = RotateLeft(Mix ^ (Word * 0xc2b2ae3d27d4eb4full), 31) * 0x9e3779b185ebca87ull;
    }
  }
  Print.Hash = Hash;
  Print.Mix = Mix;
  return Print;
}

bool SamePixels(const TPixelView& A, const TPixelView& B) {
  if (A.Width != B.Width || A.Height != B.Height) return false;
  for (int32_t Y = 0; Y < A.Height; ++Y)
    if (std::memcmp(A.Bits + size_t(Y) * A.Stride, B.Bits + size_t(Y) * B.Stride, size_t(A.Width) * 4) != 0)
      return false;
  return true;
}

std::vector<int32_t> FindRepeatedFrames(const std::vector<TFramePrint>& Prints, const TPairConfirmer& Confirm) {
  using TKey = std::tuple<int32_t, int32_t, int32_t, int32_t, uint64_t, uint64_t>;
  std::set<std::pair<int32_t, int32_t>> Same, Different;
  std::vector<int32_t> FirstOf(Prints.size());
  for (;;) {
    // Each frame joins the first earlier first-of-its-pixels with its print that is not known to
    // differ; a pair found to differ changes which frames start a group, so grouping is redone
    // until every pair in it is confirmed.
    std::map<TKey, std::vector<int32_t>> Firsts;
    std::vector<TFramePair> Asked;
    for (int32_t Frame = 0; Frame < int32_t(Prints.size()); ++Frame) {
      const TFramePrint& P = Prints[size_t(Frame)];
      std::vector<int32_t>& Candidates = Firsts[TKey{P.Box.X, P.Box.Y, P.Box.Width, P.Box.Height, P.Hash, P.Mix}];
      int32_t First = Frame;
      for (int32_t Candidate : Candidates)
        if (!Different.count({Candidate, Frame})) {
          First = Candidate;
          break;
        }
      FirstOf[size_t(Frame)] = First;
      if (First == Frame) Candidates.push_back(Frame);
      else if (!Same.count({First, Frame})) Asked.push_back({First, Frame});
    }
    if (Asked.empty()) return FirstOf;
    const std::vector<bool> Answers = Confirm(FirstOf, Asked);
    bool AnyDifferent = false;
    for (size_t I = 0; I < Asked.size(); ++I) {
      (Answers[I] ? Same : Different).insert({Asked[I].Earlier, Asked[I].Later});
      AnyDifferent |= !Answers[I];
    }
    if (!AnyDifferent) return FirstOf;
  }
}
