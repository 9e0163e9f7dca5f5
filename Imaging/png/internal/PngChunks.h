// The chunk records of the PNG family (PNG, APNG and the MNG/JNG headers), with their decoding
// from and encoding to file byte order. In memory every record holds machine-order numbers.
#pragma once
#include "PngInternalOnly.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ImagingNetworkGraphics {

enum TNGFileType : int32_t { ngPNG = 0, ngAPNG = 1, ngMNG = 2, ngJNG = 3 };

using TChar8 = std::array<uint8_t, 8>;
inline constexpr TChar8 PNGSignature = {137, 80, 78, 71, 13, 10, 26, 10};
inline constexpr TChar8 MNGSignature = {138, 77, 78, 71, 13, 10, 26, 10};
inline constexpr TChar8 JNGSignature = {139, 74, 78, 71, 13, 10, 26, 10};

// A chunk type as the big-endian number of its four ASCII bytes, so comparing two types is
// comparing two numbers (exactly, case included).
using TChunkCode = uint32_t;
constexpr TChunkCode MakeChunkCode(const char (&Name)[5]) {
  return (uint32_t(uint8_t(Name[0])) << 24) | (uint32_t(uint8_t(Name[1])) << 16) |
         (uint32_t(uint8_t(Name[2])) << 8) | uint32_t(uint8_t(Name[3]));
}
std::string ChunkCodeName(TChunkCode Code);

inline constexpr TChunkCode IHDRChunk = MakeChunkCode("IHDR");
inline constexpr TChunkCode IENDChunk = MakeChunkCode("IEND");
inline constexpr TChunkCode IDATChunk = MakeChunkCode("IDAT");
inline constexpr TChunkCode PLTEChunk = MakeChunkCode("PLTE");
inline constexpr TChunkCode tRNSChunk = MakeChunkCode("tRNS");
inline constexpr TChunkCode bKGDChunk = MakeChunkCode("bKGD");
inline constexpr TChunkCode pHYsChunk = MakeChunkCode("pHYs");
inline constexpr TChunkCode acTLChunk = MakeChunkCode("acTL");
inline constexpr TChunkCode fcTLChunk = MakeChunkCode("fcTL");
inline constexpr TChunkCode fdATChunk = MakeChunkCode("fdAT");
inline constexpr TChunkCode MHDRChunk = MakeChunkCode("MHDR");
inline constexpr TChunkCode MENDChunk = MakeChunkCode("MEND");
inline constexpr TChunkCode JHDRChunk = MakeChunkCode("JHDR");
inline constexpr TChunkCode JDATChunk = MakeChunkCode("JDAT");
inline constexpr TChunkCode JDAAChunk = MakeChunkCode("JDAA");

inline uint32_t ReadBigEndian32(const uint8_t* P) {
  return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | uint32_t(P[3]);
}
inline uint16_t ReadBigEndian16(const uint8_t* P) { return uint16_t((P[0] << 8) | P[1]); }
void AppendBigEndian32(std::vector<uint8_t>& Out, uint32_t Value);
void AppendBigEndian16(std::vector<uint8_t>& Out, uint16_t Value);

// What goes around a chunk's data: its length and type before it, the CRC-32 of the type and the
// data after it. The data may come in two parts (fdAT puts its sequence number first).
struct TChunkFrame {
  uint8_t Head[8];
  uint8_t Tail[4];
};
TChunkFrame FrameChunk(TChunkCode Code, const uint8_t* Prefix, uint32_t PrefixLength, const uint8_t* Data,
                       uint32_t Length);

// Colour types of IHDR.
enum TPngColorType : uint8_t {
  ColorTypeGray = 0,
  ColorTypeRGB = 2,
  ColorTypePalette = 3,
  ColorTypeGrayAlpha = 4,
  ColorTypeRGBA = 6,
};
// Filter method 64 is MNG's intrapixel differencing on top of the ordinary filters.
constexpr uint8_t FilterMethodIntrapixel = 64;

struct TIHDR {
  static constexpr size_t DataSize = 13;
  uint32_t Width = 0, Height = 0;
  uint8_t BitDepth = 0, ColorType = 0, Compression = 0, Filter = 0, Interlacing = 0;
};
struct TacTL {
  static constexpr size_t DataSize = 8;
  uint32_t NumFrames = 0, NumPlay = 0;
};
struct TfcTL {
  static constexpr size_t DataSize = 26;
  uint32_t SeqNumber = 0, Width = 0, Height = 0, XOffset = 0, YOffset = 0;
  uint16_t DelayNumer = 0, DelayDenom = 0;
  uint8_t DisposeOp = 0, BlendOp = 0;
};
struct TpHYs {
  static constexpr size_t DataSize = 9;
  uint32_t PixelsPerUnitX = 0, PixelsPerUnitY = 0;
  uint8_t UnitSpecifier = 0;
};
struct TMHDR {
  static constexpr size_t DataSize = 28;
  uint32_t FrameWidth = 0, FrameHeight = 0, TicksPerSecond = 0, NominalLayerCount = 0,
           NominalFrameCount = 0, NominalPlayTime = 0, SimplicityProfile = 0;
};
struct TJHDR {
  static constexpr size_t DataSize = 16;
  uint32_t Width = 0, Height = 0;
  uint8_t ColorType = 0, SampleDepth = 0, Compression = 0, Interlacing = 0, AlphaSampleDepth = 0,
          AlphaCompression = 0, AlphaFilter = 0, AlphaInterlacing = 0;
};

// Decoding from chunk data. The data must hold at least the record's DataSize bytes; the loader
// checks that and refuses shorter chunks.
TIHDR DecodeIHDR(const uint8_t* Data);
TacTL DecodeacTL(const uint8_t* Data);
TfcTL DecodefcTL(const uint8_t* Data);
TpHYs DecodepHYs(const uint8_t* Data);
TMHDR DecodeMHDR(const uint8_t* Data);
TJHDR DecodeJHDR(const uint8_t* Data);

// Encoding into chunk data, in file byte order.
std::vector<uint8_t> EncodeIHDR(const TIHDR& Header);
std::vector<uint8_t> EncodeacTL(const TacTL& Control);
std::vector<uint8_t> EncodefcTL(const TfcTL& Control);
std::vector<uint8_t> EncodepHYs(const TpHYs& Physical);

} // namespace ImagingNetworkGraphics
