// DXT blocks decoded by our decoders against ImageMagick's DDS reader. Random blocks exercise
// every index, both DXT1 modes and both DXT5 alpha modes. ImageMagick widens 5- and 6-bit
// endpoints by bit replication and interpolates without our rounding terms, so colours may differ
// by a little; transparency and the block layout must agree exactly.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ImagingSpecialFormats.h"
#include "PixelTestSupport.h"

namespace {

using F = TImageFormat;
namespace fs = std::filesystem;

constexpr int32_t Side = 16; // 4 x 4 blocks

void PutLE32(TBytes& Out, uint32_t V) {
  for (int I = 0; I < 4; ++I) Out.push_back(uint8_t(V >> (8 * I)));
}

// A minimal DDS file: magic, 124-byte header with a FourCC pixel format, then the blocks.
TBytes MakeDds(const char* FourCC, const TBytes& Blocks) {
  TBytes Out = {'D', 'D', 'S', ' '};
  PutLE32(Out, 124);
  PutLE32(Out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000); // caps, height, width, pixel format, linear size
  PutLE32(Out, Side);
  PutLE32(Out, Side);
  PutLE32(Out, uint32_t(Blocks.size()));
  PutLE32(Out, 0); // depth
  PutLE32(Out, 0); // mipmap count
  for (int I = 0; I < 11; ++I) PutLE32(Out, 0);
  PutLE32(Out, 32);  // pixel format size
  PutLE32(Out, 0x4); // FourCC present
  Out.insert(Out.end(), FourCC, FourCC + 4);
  for (int I = 0; I < 5; ++I) PutLE32(Out, 0);
  PutLE32(Out, 0x1000); // texture
  for (int I = 0; I < 4; ++I) PutLE32(Out, 0);
  Out.insert(Out.end(), Blocks.begin(), Blocks.end());
  return Out;
}

bool HaveImageMagick() { return std::system("convert -version > /dev/null 2>&1") == 0; }

// ImageMagick's decoding as RGBA bytes, or an empty vector when it failed.
TBytes DecodeWithImageMagick(const TBytes& Dds, const std::string& Name) {
  const fs::path Dir = fs::path(testing::TempDir());
  const fs::path In = Dir / (Name + ".dds"), Out = Dir / (Name + ".rgba");
  std::ofstream(In, std::ios::binary).write(reinterpret_cast<const char*>(Dds.data()), std::streamsize(Dds.size()));
  const std::string Command = "convert '" + In.string() + "' -depth 8 'rgba:" + Out.string() + "' 2>/dev/null";
  if (std::system(Command.c_str()) != 0) return {};
  std::ifstream File(Out, std::ios::binary);
  TBytes Rgba((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
  fs::remove(In);
  fs::remove(Out);
  return Rgba;
}

struct TOracleCase {
  F Format;
  const char* FourCC;
  int32_t BlockBytes;
};
void PrintTo(const TOracleCase& Case, std::ostream* Os) { *Os << Case.FourCC; }

class DxtOracleTest : public testing::TestWithParam<TOracleCase> {};

TEST_P(DxtOracleTest, RandomBlocksDecodeLikeImageMagick) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const TOracleCase& Case = GetParam();
  TTestImage Image(Side, Side, Case.Format);
  uint32_t State = 0xC0FFEEu;
  for (int32_t I = 0; I < Image.Data.Size; ++I)
    Image.Bytes()[I] = uint8_t((State = State * 747796405u + 2891336453u) >> 24);
  // Make the first block of every row of blocks a DXT1 three-colour block, the rest four-colour.
  if (Case.Format == F::DXT1)
    for (int32_t B = 0; B < 16; ++B) {
      uint8_t* Block = Image.Bytes() + B * 8;
      const bool ThreeColours = B % 4 == 0;
      const bool FourColours = (Block[0] | Block[1] << 8) > (Block[2] | Block[3] << 8);
      if (FourColours == ThreeColours) {
        std::swap(Block[0], Block[2]);
        std::swap(Block[1], Block[3]);
      }
    }

  TBytes Ours(size_t(Side * Side * 4));
  DecodeSpecialImage(Image.Data, Ours.data(), Case.Format);
  const TBytes Theirs = DecodeWithImageMagick(MakeDds(Case.FourCC, Image.Copy()), Case.FourCC);
  ASSERT_EQ(Theirs.size(), Ours.size()) << "ImageMagick could not read the file";

  int32_t Largest = 0;
  for (int32_t P = 0; P < Side * Side; ++P) {
    const uint8_t* O = &Ours[size_t(P) * 4];  // B, G, R, A
    const uint8_t* T = &Theirs[size_t(P) * 4]; // R, G, B, A
    if (Case.Format == F::DXT1) {
      ASSERT_EQ(O[3], T[3]) << "alpha of pixel " << P;
      if (O[3] == 0) continue; // the colour of a transparent pixel is not part of either contract
    } else {
      ASSERT_NEAR(O[3], T[3], 1) << "alpha of pixel " << P;
    }
    for (int32_t C = 0; C < 3; ++C) Largest = std::max(Largest, std::abs(int32_t(O[2 - C]) - int32_t(T[C])));
  }
  EXPECT_LE(Largest, 2);
}

INSTANTIATE_TEST_SUITE_P(Formats, DxtOracleTest,
                         testing::Values(TOracleCase{F::DXT1, "DXT1", 8}, TOracleCase{F::DXT3, "DXT3", 16},
                                         TOracleCase{F::DXT5, "DXT5", 16}),
                         [](const testing::TestParamInfo<TOracleCase>& Info) { return std::string(Info.param.FourCC); });

} // namespace
