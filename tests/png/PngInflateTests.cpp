// The inflater behind the PNG reader, by each engine: ISA-L (where present) and zlib must agree
// on intact streams and report damaged ones alike.
#include <gtest/gtest.h>

#include <zlib.h>

#include <random>

#include "PngTestSupport.h"
#include "PngZLib.h"

namespace {

using ImagingNetworkGraphics::EZDecompressionError;
using ImagingNetworkGraphics::TInflateEngine;
using ImagingNetworkGraphics::TZLibInflater;

// Text-like runs and noise, so the stream has stored, fixed and dynamic blocks.
TBytes Payload(size_t Size) {
  TBytes Bytes(Size);
  std::mt19937 Random(7);
  for (size_t I = 0; I < Size; ++I) Bytes[I] = (I / 5000) % 3 == 0 ? uint8_t(Random()) : uint8_t("sprite "[I % 7]);
  return Bytes;
}

// What reading Count bytes and finishing the stream raises, or "" when nothing does.
std::string ReadError(const TBytes& Stream, size_t Count, TInflateEngine Engine) {
  TBytes Out(Count);
  try {
    TZLibInflater Inflater(Stream.data(), Stream.size(), Engine);
    Inflater.Read(Out.data(), Count);
    Inflater.Finish();
  } catch (const EBaseException& E) {
    return E.Message();
  }
  return {};
}

class PngInflate : public testing::TestWithParam<TInflateEngine> {};

TEST_P(PngInflate, ReadsAnIntactStreamInPiecesOfAnySize) {
  const TBytes Original = Payload(300000);
  const TBytes Stream = ZlibCompress(Original);
  TZLibInflater Inflater(Stream.data(), Stream.size(), GetParam());
  TBytes Out(Original.size());
  for (size_t Done = 0, Piece = 1; Done < Out.size(); Done += Piece, Piece = Piece * 3 + 1) {
    Piece = std::min(Piece, Out.size() - Done);
    Inflater.Read(Out.data() + Done, Piece);
  }
  Inflater.Finish();
  EXPECT_EQ(Out, Original);
}

TEST_P(PngInflate, ReportsDamagedStreams) {
  const TBytes Original = Payload(20000);
  const TBytes Stream = ZlibCompress(Original);
  TBytes BadChecksum = Stream;
  BadChecksum.back() ^= 0xFF;
  TBytes BadHeader = Stream;
  BadHeader[0] = 0x79; // not deflate
  const TBytes Cut(Stream.begin(), Stream.begin() + long(Stream.size() / 2));
  EXPECT_EQ(ReadError(Stream, Original.size(), GetParam()), "");
  EXPECT_EQ(ReadError(BadChecksum, Original.size(), GetParam()), "zlib: data error");
  EXPECT_EQ(ReadError(BadHeader, Original.size(), GetParam()), "zlib: data error");
  EXPECT_NE(ReadError(Cut, Original.size(), GetParam()).find("zlib: "), std::string::npos);
  EXPECT_NE(ReadError(Stream, Original.size() + 1, GetParam()).find("ends before the last image row"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, PngInflate, testing::Values(TInflateEngine::Fastest, TInflateEngine::ZLib),
                         [](const testing::TestParamInfo<TInflateEngine>& Info) {
                           return Info.param == TInflateEngine::ZLib ? "ZLib" : "Fastest";
                         });

} // namespace
