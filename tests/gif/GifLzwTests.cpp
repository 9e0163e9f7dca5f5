// LZW coding: round trips of the encoder through the decoder, and the decoder's handling of
// unusual code streams, fed as hand-packed codes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "GifTestSupport.h"
#include "ImagingErrors.h"
#include "ImagingIO.h"
#include "GifLzw.h"

namespace {

// Encodes through the memory table into a block large enough for any GIF stream of Pixels.
TBytes Encode(const TBytes& Pixels, int32_t Width, int32_t Height, bool Interlaced) {
  TBytes Block(Pixels.size() * 2 + 1024);
  TMemoryBlockHandle Handle = MakeMemoryHandle(Block.data(), int32_t(Block.size()));
  EncodeLzwData(MemoryIOTable, &Handle, Pixels.data(), Width, Height, 8, Interlaced);
  Block.resize(size_t(Handle.Position));
  return Block;
}

TBytes Decode(const TBytes& Data, int32_t Width, int32_t Height, bool Interlaced = false) {
  TBytes Pixels(size_t(Width) * size_t(Height), 0);
  DecodeLzwData(Data, Width, Height, Interlaced, Pixels.data());
  return Pixels;
}

struct TRoundTripCase {
  const char* Name;
  int32_t Width;
  int32_t Height;
  int32_t Colors; // pixels drawn from 0..Colors-1
  int32_t RunLength; // each value repeats this often, so strings grow long
  bool Interlaced;
};

class LzwRoundTrip : public testing::TestWithParam<TRoundTripCase> {};

TEST_P(LzwRoundTrip, DecoderReturnsWhatTheEncoderWasGiven) {
  const TRoundTripCase& Case = GetParam();
  std::mt19937 Random(12345);
  TBytes Pixels(size_t(Case.Width) * size_t(Case.Height));
  for (size_t I = 0; I < Pixels.size(); I += size_t(Case.RunLength)) {
    const uint8_t Value = uint8_t(Random() % uint32_t(Case.Colors));
    for (size_t J = I; J < std::min(Pixels.size(), I + size_t(Case.RunLength)); ++J) Pixels[J] = Value;
  }
  const TBytes Data = Encode(Pixels, Case.Width, Case.Height, Case.Interlaced);
  EXPECT_EQ(Data[0], 8);
  EXPECT_EQ(Decode(Data, Case.Width, Case.Height, Case.Interlaced), Pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Images, LzwRoundTrip,
    testing::Values(TRoundTripCase{"OnePixel", 1, 1, 256, 1, false},
                    TRoundTripCase{"OddWidth", 13, 7, 5, 1, false},
                    TRoundTripCase{"NoiseFillsTheTableManyTimes", 300, 200, 256, 1, false},
                    TRoundTripCase{"LongRuns", 256, 256, 4, 97, false},
                    TRoundTripCase{"SingleColour", 640, 100, 1, 1, false},
                    TRoundTripCase{"InterlacedNoise", 61, 47, 256, 1, true},
                    TRoundTripCase{"InterlacedThreeRows", 5, 3, 3, 2, true}),
    [](const testing::TestParamInfo<TRoundTripCase>& Info) { return std::string(Info.param.Name); });

TEST(LzwEncoder, StartsWithClearCodeAndWritesFullSubBlocksExceptTheLast) {
  TBytes Pixels(200 * 200);
  std::mt19937 Random(7);
  for (uint8_t& P : Pixels) P = uint8_t(Random());
  const TBytes Data = Encode(Pixels, 200, 200, false);
  ASSERT_GT(Data.size(), 600u);
  EXPECT_EQ(Data[0], 8);
  // Code 256 in 9 bits, least significant bit first: a zero byte, then bit 0 set.
  EXPECT_EQ(Data[2], 0x00);
  EXPECT_EQ(Data[3] & 1, 1);
  size_t Pos = 1;
  std::vector<size_t> Lengths;
  while (Data[Pos] != 0) {
    Lengths.push_back(Data[Pos]);
    Pos += Data[Pos] + 1u;
  }
  EXPECT_EQ(Pos + 1, Data.size()) << "the terminator ends the data";
  for (size_t I = 0; I + 1 < Lengths.size(); ++I) EXPECT_EQ(Lengths[I], 255u);
}

// Minimum code size 2: clear 4, end 5, first free code 6, codes start 3 bits wide and grow
// to 4 bits once code 7 has been assigned.
constexpr uint32_t Clear2 = 4;
constexpr uint32_t End2 = 5;

TEST(LzwDecoder, EndCodeRightAfterClearIsPixelOne) {
  const TBytes Data = PackCodes(2, {{Clear2, 3}, {End2, 3}, {2, 3}, {3, 3}, {End2, 4}});
  EXPECT_EQ(Decode(Data, 3, 1), (TBytes{1, 2, 3}));
}

TEST(LzwDecoder, CodeAboveNextFreeReadsLikeTheNextFreeCode) {
  // After "1", code 6 would be the next entry: "1 1". Code 7 is beyond it and reads the same.
  const TBytes Expected{1, 1, 1};
  EXPECT_EQ(Decode(PackCodes(2, {{Clear2, 3}, {1, 3}, {6, 3}, {End2, 3}}), 3, 1), Expected);
  EXPECT_EQ(Decode(PackCodes(2, {{Clear2, 3}, {1, 3}, {7, 3}, {End2, 3}}), 3, 1), Expected);
}

TEST(LzwDecoder, ClearCodeAfterClearCodeIsAnotherClear) {
  const TBytes Data = PackCodes(2, {{Clear2, 3}, {Clear2, 3}, {1, 3}, {2, 3}, {End2, 3}});
  EXPECT_EQ(Decode(Data, 2, 1), (TBytes{1, 2}));
}

TEST(LzwDecoder, FrameCompleteAtTheEndOfTheDataNeedsNoEndCode) {
  // 3+3+3+3+4+4+4 = 24 bits: the data ends exactly after the sixth pixel, without an end code.
  const TBytes Data = PackCodes(2, {{Clear2, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {1, 4}, {2, 4}});
  ASSERT_EQ(Data.size(), 1u + 1u + 3u + 1u);
  EXPECT_EQ(Decode(Data, 6, 1), (TBytes{1, 2, 3, 0, 1, 2}));
  EXPECT_EQ(Decode(Data, 3, 2), (TBytes{1, 2, 3, 0, 1, 2}));
  // The same data cannot fill a seventh pixel.
  EXPECT_THROW(Decode(Data, 7, 1), EImagingError);
}

TEST(LzwDecoder, EndCodeBeforeTheImageIsFullLeavesTheRestUntouched) {
  const TBytes Data = PackCodes(2, {{Clear2, 3}, {3, 3}, {End2, 3}});
  EXPECT_EQ(Decode(Data, 2, 2), (TBytes{3, 0, 0, 0}));
}

// Minimum code size 8 keeps every code of these short streams 9 bits wide: clear 256, end 257,
// first free code 258.
using TCodes = std::vector<std::pair<uint32_t, int32_t>>;
TCodes Codes8(const std::vector<uint32_t>& Values) {
  TCodes Codes{{256, 9}};
  for (uint32_t V : Values) Codes.push_back({V, 9});
  Codes.push_back({257, 9});
  return Codes;
}

struct TEarlyEndCase {
  const char* Name;
  int32_t Width;
  int32_t Height;
  bool Interlaced;
  TBytes Data;
  TBytes Decoded; // the pixels before the end code; every later pixel must be 0
  friend void PrintTo(const TEarlyEndCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class LzwEarlyEnd : public testing::TestWithParam<TEarlyEndCase> {};

// The decoder copies strings in 8-byte steps that may run past the string; the end code must
// not leave that overrun behind as pixels.
TEST_P(LzwEarlyEnd, PixelsAfterTheEndCodeStayZero) {
  const TEarlyEndCase& Case = GetParam();
  TBytes Expected = Case.Decoded;
  Expected.resize(size_t(Case.Width) * size_t(Case.Height), 0);
  EXPECT_EQ(Decode(Case.Data, Case.Width, Case.Height, Case.Interlaced), Expected);
}

TEarlyEndCase LongStringCase() {
  // "1", then each code is the next free one: "1 1", "1 1 1", ... up to ten 1s, so the last
  // string takes two 8-byte steps. 1 + 2 + ... + 10 = 55 pixels of 1.
  std::vector<uint32_t> Values{1};
  for (uint32_t Code = 258; Code <= 266; ++Code) Values.push_back(Code);
  return {"LongStringCopiedInTwoSteps", 64, 2, false, PackCodes(8, Codes8(Values)), TBytes(55, 1)};
}

TEarlyEndCase LastRowCase() {
  // 19 literals, then code 258 ("1 2"): the stream ends 5 pixels into the last row.
  std::vector<uint32_t> Values;
  TBytes Decoded;
  for (uint32_t V = 1; V <= 19; ++V) {
    Values.push_back(V);
    Decoded.push_back(uint8_t(V));
  }
  Values.push_back(258);
  Decoded.insert(Decoded.end(), {1, 2});
  return {"EndsInsideTheLastRow", 16, 2, false, PackCodes(8, Codes8(Values)), Decoded};
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LzwEarlyEnd,
    testing::Values(
        // Entry 6 = "1 2", entry 7 = "2 3" (codes grow to 4 bits), then code 6 and the end code.
        TEarlyEndCase{"RepeatedStringThenEndCode", 16, 1, false,
                      PackCodes(2, {{Clear2, 3}, {1, 3}, {2, 3}, {3, 3}, {6, 4}, {End2, 4}}),
                      {1, 2, 3, 1, 2}},
        TEarlyEndCase{"SameStreamInterlaced", 16, 1, true,
                      PackCodes(2, {{Clear2, 3}, {1, 3}, {2, 3}, {3, 3}, {6, 4}, {End2, 4}}),
                      {1, 2, 3, 1, 2}},
        // Six literals and "1 2" fill the first row exactly; the rows below stay empty.
        TEarlyEndCase{"EndsAtTheEndOfARow", 8, 3, false, PackCodes(8, Codes8({1, 2, 3, 4, 5, 6, 258})),
                      {1, 2, 3, 4, 5, 6, 1, 2}},
        LastRowCase(), LongStringCase()),
    [](const testing::TestParamInfo<TEarlyEndCase>& Info) { return std::string(Info.param.Name); });

TEST(LzwDecoder, StreamWithoutLeadingClearCodeStartsWithALiteral) {
  // The first code adds no entry, so entry 6 is "1 2" made by the second code.
  const TBytes Data = PackCodes(2, {{1, 3}, {2, 3}, {6, 3}, {End2, 4}});
  EXPECT_EQ(Decode(Data, 4, 1), (TBytes{1, 2, 1, 2}));
}

TEST(LzwDecoder, MinimumCodeSizeNineKeepsTheLowEightBits) {
  const TBytes Data = PackCodes(9, {{512, 10}, {300, 10}, {44, 10}, {513, 10}});
  EXPECT_EQ(Decode(Data, 2, 1), (TBytes{44, 44}));
}

TEST(LzwDecoder, RejectsBadData) {
  const struct {
    const char* What;
    TBytes Data;
  } Cases[] = {
      {"no data at all", {}},
      {"minimum code size 1", PackCodes(1, {{2, 2}, {1, 2}, {3, 2}})},
      {"minimum code size 10", PackCodes(10, {{1024, 11}, {1, 11}, {1025, 11}})},
      {"codes run out before the image is full", PackCodes(2, {{Clear2, 3}, {1, 3}})},
      {"only the minimum code size", {8}},
  };
  for (const auto& Case : Cases) {
    try {
      Decode(Case.Data, 4, 4);
      ADD_FAILURE() << Case.What << ": no error";
    } catch (const EImagingError& E) {
      EXPECT_EQ(E.Message(), "Error when decoding GIF LZW data") << Case.What;
    }
  }
}

TEST(LzwDecoder, CorruptStreamsStayInsideTheirBuffers) {
  // Random code streams must either decode or raise; the sanitizer build checks the memory.
  std::mt19937 Random(99);
  for (int32_t Round = 0; Round < 300; ++Round) {
    TBytes Data{uint8_t(2 + Random() % 8)};
    const size_t Blocks = 1 + Random() % 4;
    for (size_t B = 0; B < Blocks; ++B) {
      const uint8_t Length = uint8_t(1 + Random() % 255);
      Data.push_back(Length);
      for (uint8_t I = 0; I < Length; ++I) Data.push_back(uint8_t(Random()));
    }
    Data.push_back(0);
    const int32_t Width = int32_t(1 + Random() % 40);
    const int32_t Height = int32_t(1 + Random() % 40);
    try {
      Decode(Data, Width, Height, Random() % 2 == 0);
    } catch (const EImagingError&) {
    }
  }
}

struct TInterlaceCase {
  int32_t Height;
  std::vector<int32_t> RowOrder;
};

class LzwInterlace : public testing::TestWithParam<TInterlaceCase> {};

TEST_P(LzwInterlace, RowsArriveInFourPassOrder) {
  const TInterlaceCase& Case = GetParam();
  // Row k of the stream holds the value k; the decoded image must show where each row went.
  TBytes Stream;
  for (int32_t K = 0; K < Case.Height; ++K) Stream.push_back(uint8_t(K));
  const TBytes Image = Decode(LzwLiterals(Stream, 4), 1, Case.Height, true);
  for (int32_t K = 0; K < Case.Height; ++K)
    EXPECT_EQ(Image[size_t(Case.RowOrder[size_t(K)])], K) << "stream row " << K;

  int32_t Row = 0;
  int32_t Pass = 0;
  for (int32_t K = 1; K < Case.Height; ++K) {
    Row = AdvanceInterlacedRow(Row, Case.Height, Pass);
    EXPECT_EQ(Row, Case.RowOrder[size_t(K)]);
  }
  EXPECT_GE(AdvanceInterlacedRow(Row, Case.Height, Pass), Case.Height);
}

INSTANTIATE_TEST_SUITE_P(Heights, LzwInterlace,
                         testing::Values(TInterlaceCase{1, {0}}, TInterlaceCase{2, {0, 1}},
                                         TInterlaceCase{3, {0, 2, 1}}, TInterlaceCase{4, {0, 2, 1, 3}},
                                         TInterlaceCase{5, {0, 4, 2, 1, 3}},
                                         TInterlaceCase{11, {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9}}));

} // namespace
