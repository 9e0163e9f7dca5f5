// Continuing a finished deflate stream: pieces compressed apart, each but the last made to go
// on, join into one stream that zlib inflates to the pieces' bytes in order. The pieces come from
// zlib with every block type (stored, fixed and dynamic codes) and end at every bit position.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "DeflateStreamEnd.h"
#include "PngZLib.h"

namespace {

using namespace ImagingNetworkGraphics;
using TBytes = std::vector<uint8_t>;

// One complete raw deflate stream of Data.
TBytes RawDeflate(const TBytes& Data, int Level, int Strategy) {
  z_stream Stream{};
  EXPECT_EQ(deflateInit2(&Stream, Level, Z_DEFLATED, -15, 8, Strategy), Z_OK);
  TBytes Out(deflateBound(&Stream, uLong(Data.size())) + 16);
  Stream.next_in = const_cast<Bytef*>(Data.data());
  Stream.avail_in = uInt(Data.size());
  Stream.next_out = Out.data();
  Stream.avail_out = uInt(Out.size());
  EXPECT_EQ(deflate(&Stream, Z_FINISH), Z_STREAM_END);
  Out.resize(Stream.total_out);
  deflateEnd(&Stream);
  return Out;
}

TBytes RawInflate(const TBytes& Compressed, size_t Expected) {
  z_stream Stream{};
  EXPECT_EQ(inflateInit2(&Stream, -15), Z_OK);
  TBytes Out(Expected + 64);
  Stream.next_in = const_cast<Bytef*>(Compressed.data());
  Stream.avail_in = uInt(Compressed.size());
  Stream.next_out = Out.data();
  Stream.avail_out = uInt(Out.size());
  const int Code = inflate(&Stream, Z_FINISH);
  EXPECT_EQ(Code, Z_STREAM_END) << (Stream.msg ? Stream.msg : "");
  EXPECT_EQ(Stream.avail_in, 0u) << "bytes left after the end";
  Out.resize(Stream.total_out);
  inflateEnd(&Stream);
  return Out;
}

// Text-like bytes of a few symbols with repeats, or noise.
TBytes Piece(size_t Length, uint32_t Seed, bool Noise) {
  std::mt19937 Random(Seed);
  TBytes Data(Length);
  for (size_t I = 0; I < Length; ++I)
    Data[I] = Noise ? uint8_t(Random()) : I >= 40 && Random() % 3 != 0 ? Data[I - 40] : uint8_t('a' + Random() % 6);
  return Data;
}

TEST(DeflateStreamEnd, PiecesMadeToGoOnJoinIntoOneStream) {
  struct TEngine {
    int Level, Strategy;
  };
  const TEngine Engines[] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_FIXED}, {6, Z_DEFAULT_STRATEGY}, {9, Z_HUFFMAN_ONLY}};
  for (const TEngine& Engine : Engines)
    for (size_t Length : {size_t(0), size_t(1), size_t(7), size_t(300), size_t(5000), size_t(200000)})
      for (bool Noise : {false, true}) {
        TBytes Joined, Expected;
        // Three pieces of different lengths end at different bit positions within their last byte.
        for (uint32_t Part = 0; Part < 3; ++Part) {
          const TBytes Data = Piece(Length + Part * 3, uint32_t(Length) + Part, Noise);
          const size_t Start = Joined.size();
          const TBytes Compressed = RawDeflate(Data, Engine.Level, Engine.Strategy);
          Joined.insert(Joined.end(), Compressed.begin(), Compressed.end());
          if (Part < 2) ContinueDeflateStream(Joined, Start);
          Expected.insert(Expected.end(), Data.begin(), Data.end());
        }
        EXPECT_TRUE(RawInflate(Joined, Expected.size()) == Expected)
            << "level " << Engine.Level << " strategy " << Engine.Strategy << ", " << Length << " bytes"
            << (Noise ? " of noise" : "");
      }
}

TEST(DeflateStreamEnd, FinalBlockIsWhereTheStreamEnds) {
  const TBytes Compressed = RawDeflate(Piece(100000, 3, false), 6, Z_DEFAULT_STRATEGY);
  const TDeflateFinalBlock Block = FindFinalDeflateBlock(Compressed.data(), Compressed.size());
  EXPECT_LT(Block.Header, Block.End);
  EXPECT_EQ((Block.End + 7) / 8, Compressed.size()); // only padding after the last code
  EXPECT_EQ(Compressed[Block.Header / 8] >> (Block.Header % 8) & 1, 1);
}

TEST(DeflateStreamEnd, DamagedStreamsAreRefused) {
  const TBytes Whole = RawDeflate(Piece(5000, 4, false), 6, Z_DEFAULT_STRATEGY);
  const TBytes Cut(Whole.begin(), Whole.begin() + ptrdiff_t(Whole.size() / 2));
  const TBytes ReservedType = {0x07}; // final block of the reserved type 3
  const TBytes StoredLengthMismatch = {0x01, 0x05, 0x00, 0x00, 0x00};
  for (const TBytes& Bad : {Cut, ReservedType, StoredLengthMismatch, TBytes{}})
    EXPECT_THROW(FindFinalDeflateBlock(Bad.data(), Bad.size()), EZCompressionError);
}

} // namespace
