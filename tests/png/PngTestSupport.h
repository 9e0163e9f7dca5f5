// Helpers of the PNG tests: loading and saving through the registered handler, libpng as the
// reference decoder, a common pixel form to compare the two, and a small PNG byte builder for
// inputs the fixtures do not cover.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "ImagingTypes.h"
#include "png/ImagingNetworkGraphics.h"

std::string PngSuitePath(const std::string& Name = "");
std::string PngFixturePath(const std::string& Name = "");

TPNGFileFormat& PngHandler();
TMetadata& PngMetadata();

// Loads through the handler (memory table); LoadAnimated is set as asked and restored after.
bool LoadPngBytes(const TBytes& Bytes, TFrames& Frames, bool Animated = true);
// Saves through the handler into memory (all images; an APNG when there are several).
TBytes SavePngBytes(const TDynImageDataArray& Images);

// One pixel as red, green, blue, alpha at the file's own depth (0-255, or 0-65535 for 16 bits).
struct TSample {
  uint16_t R = 0, G = 0, B = 0, A = 0;
  friend bool operator==(const TSample&, const TSample&) = default;
};
struct TCanonicalImage {
  int32_t Width = 0, Height = 0;
  int32_t BitDepth = 8; // 8 or 16
  std::vector<TSample> Pixels;
  const TSample& At(int32_t X, int32_t Y) const { return Pixels[size_t(Y) * Width + X]; }
};
std::string DescribeSample(const TSample& S);

// What libpng decodes, expanded to RGBA at the file's depth (sub-byte greys scaled to 0-255,
// palettes looked up, tRNS turned into alpha, no gamma). False with Error on a libpng error.
// IgnoreCrc makes libpng use chunks whose CRC is wrong, as our reader does.
bool DecodeWithLibpng(const TBytes& Data, TCanonicalImage& Out, std::string& Error, bool IgnoreCrc = false);
// Our image in the same form; samples of 8-bit formats are 0-255, of 16-bit formats 0-65535.
TCanonicalImage CanonicalFromImage(const TImageData& Image);

// Chunks of a PNG file in order (type and data), without checking anything.
struct TChunk {
  std::string Type;
  TBytes Data;
};
std::vector<TChunk> ListChunks(const TBytes& File);
uint32_t BigEndian32(const uint8_t* P);

// Builds PNG files chunk by chunk; CRCs are computed by zlib.
class TPngBuilder {
public:
  TPngBuilder();
  TPngBuilder& Chunk(const std::string& Type, const TBytes& Data);
  TPngBuilder& IHDR(uint32_t Width, uint32_t Height, uint8_t BitDepth, uint8_t ColorType, uint8_t Compression = 0,
                    uint8_t Filter = 0, uint8_t Interlace = 0);
  // Rows already carrying their filter-type byte, compressed as one zlib stream into one IDAT.
  TPngBuilder& IDAT(const TBytes& FilteredRows);
  TPngBuilder& IEND() { return Chunk("IEND", {}); }
  const TBytes& Bytes() const { return FBytes; }

private:
  TBytes FBytes;
};
TBytes ZlibCompress(const TBytes& Data);
TBytes BigEndianBytes(uint32_t Value);
