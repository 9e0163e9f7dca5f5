// The row filters against their textbook definitions: the adaptive choice picks the type with
// the smallest sum of magnitudes (ties to the lower type) for every pixel size, and unfiltering
// gives the row back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "PngFilters.h"

namespace {

using TRow = std::vector<uint8_t>;

// Paeth predictor: P = A + B - C, and whichever of A, B, C lies nearest P wins, with ties going to
// A, then B. For A=10, B=20, C=15: P=15, PA=5, PB=5, PC=0, so it returns C.
int PaethPredictor(int A, int B, int C) {
  const int P = A + B - C, PA = std::abs(P - A), PB = std::abs(P - B), PC = std::abs(P - C);
  if (PA <= PB && PA <= PC) return A;
  return PB <= PC ? B : C;
}

// Applies filter Type (0 none, 1 Sub, 2 Up, 3 Average, 4 Paeth) to Raw, given the row above; Prior
// must be at least as long as Raw. Bytes within the first pixel use 0 for A and C, and the
// subtraction wraps modulo 256.
TRow Filtered(int Type, int Bpp, const TRow& Raw, const TRow& Prior) {
  TRow Out(Raw.size());
  for (size_t I = 0; I < Raw.size(); ++I) {
    const int A = I >= size_t(Bpp) ? Raw[I - size_t(Bpp)] : 0, B = Prior[I];
    const int C = I >= size_t(Bpp) ? Prior[I - size_t(Bpp)] : 0;
    // Average is the floor of (A + B) / 2; for example A=3, B=4 gives 3.
    const int Prediction[] = {0, A, B, (A + B) / 2, PaethPredictor(A, B, C)};
    Out[I] = uint8_t(Raw[I] - Prediction[Type]);
  }
  return Out;
}

// Sums the bytes read as signed values, so 255 counts as 1 and 128 as 128.
uint64_t Score(const TRow& Row) {
  uint64_t Sum = 0;
  for (uint8_t Byte : Row) Sum += uint64_t(std::abs(int(int8_t(Byte))));
  return Sum;
}

// Rows of several kinds: noise, flat areas and few distinct values (where filters tie).
TRow MakeRow(int Kind, size_t Size, std::mt19937& Random) {
  TRow Row(Size);
  for (size_t I = 0; I < Size; ++I) {
    switch (Kind) {
    case 0: Row[I] = uint8_t(Random()); break;
    case 1: Row[I] = uint8_t(I / 5 * 3); break;
    case 2: Row[I] = uint8_t(Random() % 3 * 127); break;
    default: Row[I] = 0; break;
    }
  }
  return Row;
}

TEST(PngFilters, AdaptiveChoiceMatchesTheDefinitionAndUnfiltersBack) {
  std::mt19937 Random(11);
  for (int Bpp : {1, 2, 3, 4, 6, 8}) {
    for (int Pixels : {1, 7, 8, 9, 33, 100, 1001}) {
      for (int Kind = 0; Kind < 4; ++Kind) {
        for (int PriorKind = 0; PriorKind < 4; ++PriorKind) {
          const size_t Size = size_t(Pixels * Bpp);
          const TRow Raw = MakeRow(Kind, Size, Random), Prior = MakeRow(PriorKind, Size, Random);
          int Expected = 0;
          for (int Type = 1; Type < 5; ++Type)
            if (Score(Filtered(Type, Bpp, Raw, Prior)) < Score(Filtered(Expected, Bpp, Raw, Prior))) Expected = Type;
          SCOPED_TRACE(testing::Message() << Bpp << " bytes a pixel, " << Pixels << " pixels, kinds " << Kind << "/"
                                          << PriorKind);
          TRow Out(Size);
          // The function writes the filtered row into Out and returns the type it chose; both must
          // match the reference.
          const uint8_t Chosen = ImagingNetworkGraphics::ChooseRowFilter(Bpp, Raw.data(), Prior.data(), Out.data(),
                                                                         int32_t(Size));
          ASSERT_EQ(Chosen, Expected);
          ASSERT_EQ(Out, Filtered(Expected, Bpp, Raw, Prior));
          TRow Back(Size);
          // Unfiltering the chosen type against the same Prior row must give Raw back.
          ASSERT_TRUE(ImagingNetworkGraphics::UnfilterRow(Chosen, Bpp, Out.data(), int32_t(Size), Back.data(),
                                                          Prior.data()));
          ASSERT_EQ(Back, Raw);
        }
      }
    }
  }
}

} // namespace
