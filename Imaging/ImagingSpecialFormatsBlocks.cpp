// Block codecs: the published S3TC (DXT1/3/5) and BC4/BC5 (ATI1N/ATI2N) block layouts, plus BTC.
// The interpolation rounding and the encoders' choices (endpoints from the farthest pixel pair,
// values from the block's extremes, nearest entry with the first one winning ties) are fixed so
// that every build produces the same blocks.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "ImagingSpecialFormatsBlocks.h"

namespace SpecialBlocks {

namespace {

constexpr int32_t BlockPixels = 16;
using TBlockColors = std::array<TColor32Rec, BlockPixels>;
using TBlockValues = std::array<uint8_t, BlockPixels>;

// Block fields are little-endian, low byte first, so the bytes 0x34, 0x12 load as 0x1234.
uint16_t Load16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }
void Store16(uint8_t* P, uint16_t V) {
  P[0] = uint8_t(V);
  P[1] = uint8_t(V >> 8);
}

// --- walking the blocks of an image ---

int32_t BlocksAcross(int32_t Width) { return (Width + 3) / 4; }
// Partial blocks count as whole ones: a height of 10 gives (10 + 3) / 4 = 3 block rows, the last
// covering only rows 8 and 9.
int32_t BlocksDown(int32_t Height) { return (Height + 3) / 4; }

// Calls Body(BlockX, BlockY, BlockIndex) for every block, in storage order.
template <typename Fn> void ForEachBlock(int32_t Width, int32_t Height, Fn Body) {
  // The index is the block's place in the packed block array. With Width 10 there are 3 blocks
  // across, so block (1, 2) is number 2 * 3 + 1 = 7. Callers multiply it by their block size in
  // bytes.
  const int32_t Across = BlocksAcross(Width);
  for (int32_t BY = 0; BY < BlocksDown(Height); ++BY)
    for (int32_t BX = 0; BX < Across; ++BX) Body(BX, BY, size_t(BY) * size_t(Across) + size_t(BX));
}

// The 16 pixels of a block; outside the image the last column and row repeat.
template <typename T>
std::array<T, BlockPixels> GatherBlock(const T* Src, int32_t Width, int32_t Height, int32_t BX, int32_t BY) {
  std::array<T, BlockPixels> Block;
  for (int32_t K = 0; K < BlockPixels; ++K) {
    // K walks the block row by row, with K % 4 as the column and K / 4 as the row; K = 6 is column
    // 2 of row 1.
    const int32_t X = std::min(BX * 4 + K % 4, Width - 1);
    const int32_t Y = std::min(BY * 4 + K / 4, Height - 1);
    Block[K] = Src[size_t(Y) * size_t(Width) + size_t(X)];
  }
  return Block;
}

template <typename T>
void ScatterBlock(const std::array<T, BlockPixels>& Block, T* Dst, int32_t Width, int32_t Height, int32_t BX,
                  int32_t BY) {
  // Block pixels that fall outside the image are dropped, so a decoder writes only within a Width
  // x Height buffer.
  for (int32_t K = 0; K < BlockPixels; ++K) {
    const int32_t X = BX * 4 + K % 4;
    const int32_t Y = BY * 4 + K / 4;
    if (X < Width && Y < Height) Dst[size_t(Y) * size_t(Width) + size_t(X)] = Block[K];
  }
}

// --- colour blocks (DXT1, and the colour half of DXT3 and DXT5) ---

TColor32Rec MakeColor(uint32_t R, uint32_t G, uint32_t B, uint32_t A) {
  TColor32Rec C;
  C.R = uint8_t(R), C.G = uint8_t(G), C.B = uint8_t(B), C.A = uint8_t(A);
  return C;
}

TColor32Rec ExpandColor(uint16_t C) {
  // Each field is scaled so its largest value becomes 255: a 5-bit 31 gives 255, a 5-bit 16 gives
  // 16 * 255 / 31 = 131, and the 6-bit green divides by 63.
  return MakeColor((C >> 11) * 255 / 31, ((C >> 5) & 63) * 255 / 63, (C & 31) * 255 / 31, 255);
}

// Truncates to 5-6-5 bits by dropping low bits (255 / 8 = 31, 255 / 4 = 63). There is no rounding,
// so a red of 7 becomes 0.
uint16_t QuantizeColor(const TColor32Rec& C) { return uint16_t(((C.R / 8) << 11) | ((C.G / 4) << 5) | (C.B / 8)); }

// Four-colour mode interpolates thirds; three-colour mode has the midpoint and a transparent
// fourth entry (which still carries the colour at two thirds).
std::array<TColor32Rec, 4> ColorPalette(uint16_t C0, uint16_t C1, bool FourColors) {
  const TColor32Rec P0 = ExpandColor(C0), P1 = ExpandColor(C1);
  auto Mix = [&](uint32_t W0, uint32_t W1, uint32_t Round, uint32_t Div, uint32_t A) {
    return MakeColor((W0 * P0.R + W1 * P1.R + Round) / Div, (W0 * P0.G + W1 * P1.G + Round) / Div,
                     (W0 * P0.B + W1 * P1.B + Round) / Div, A);
  };
  // With endpoint channels 255 and 0, the four-colour thirds are (2 * 255 + 0 + 1) / 3 = 170 and
  // (255 + 0 + 1) / 3 = 85. The three-colour midpoint is (255 + 0) / 2 = 127.
  if (FourColors) return {P0, P1, Mix(2, 1, 1, 3, 255), Mix(1, 2, 1, 3, 255)};
  return {P0, P1, Mix(1, 1, 0, 2, 255), Mix(1, 2, 1, 3, 0)};
}

void DecodeColorBlock(const uint8_t* Block, bool AllowThreeColors, TBlockColors& Out) {
  const uint16_t C0 = Load16(Block), C1 = Load16(Block + 2);
  const uint32_t Indices = uint32_t(Load16(Block + 4)) | (uint32_t(Load16(Block + 6)) << 16);
  // DXT1 picks its mode per block: C0 > C1 gives four opaque colours, otherwise three colours plus
  // transparent. The colour halves of DXT3 and DXT5 pass false and always get four colours.
  const auto Palette = ColorPalette(C0, C1, !AllowThreeColors || C0 > C1);
  // Two index bits per pixel, with pixel 0 in the lowest bits of the 32-bit word built from two
  // little-endian halves.
  for (int32_t K = 0; K < BlockPixels; ++K) Out[K] = Palette[(Indices >> (2 * K)) & 3];
}

int32_t SquaredDistance(const TColor32Rec& A, const TColor32Rec& B) {
  const int32_t DR = A.R - B.R, DG = A.G - B.G, DB = A.B - B.B;
  return DR * DR + DG * DG + DB * DB;
}

void EncodeColorBlock(const TBlockColors& In, bool AllowThreeColors, uint8_t* Block) {
  // The farthest pair of pixels gives the endpoints; the first such pair wins.
  int32_t Best = -1, First = 0, Second = 1;
  // Compares all 120 pairs of the 16 pixels, ignoring alpha. Because Best starts at -1, a uniform
  // block still takes the pair 0 and 1 at distance 0.
  for (int32_t I = 0; I < BlockPixels; ++I)
    for (int32_t J = I + 1; J < BlockPixels; ++J) {
      const int32_t D = SquaredDistance(In[I], In[J]);
      if (D > Best) Best = D, First = I, Second = J;
    }
  uint16_t C0 = QuantizeColor(In[First]), C1 = QuantizeColor(In[Second]);

  // Only DXT1 allows the transparent mode, and a block uses it as soon as any pixel's alpha is
  // below 128.
  const bool Transparent =
      AllowThreeColors && std::any_of(In.begin(), In.end(), [](const TColor32Rec& C) { return C.A < 128; });
  // The decoder tells the modes apart by the order of the endpoints.
  if (Transparent ? C1 < C0 : C0 < C1) std::swap(C0, C1);
  const auto Palette = ColorPalette(C0, C1, !Transparent);
  // In three-colour mode index 3 is reserved for transparent pixels, so opaque pixels choose only
  // among entries 0 to 2.
  const int32_t Choices = Transparent ? 3 : 4;

  uint32_t Indices = 0;
  for (int32_t K = 0; K < BlockPixels; ++K) {
    // Transparent pixels keep index 3. Every other pixel starts at entry 0 and moves only to a
    // strictly nearer entry.
    uint32_t Index = 3;
    if (!(Transparent && In[K].A < 128)) {
      Index = 0;
      for (int32_t E = 1; E < Choices; ++E)
        if (SquaredDistance(In[K], Palette[E]) < SquaredDistance(In[K], Palette[Index])) Index = uint32_t(E);
    }
    Indices |= Index << (2 * K);
  }
  Store16(Block, C0);
  Store16(Block + 2, C1);
  Store16(Block + 4, uint16_t(Indices));
  Store16(Block + 6, uint16_t(Indices >> 16));
}

// --- interpolated-value blocks (DXT5 alpha, ATI1N gray, ATI2N red and green) ---

uint64_t LoadIndexBits48(const uint8_t* P) {
  uint64_t V = 0;
  // Builds the value from byte 5 down to byte 0, so P[0] lands in the lowest bits: 48 bits of
  // 3-bit indices, pixel 0 first.
  for (int32_t I = 5; I >= 0; --I) V = (V << 8) | P[I];
  return V;
}

std::array<uint8_t, 8> EightValuePalette(uint32_t A0, uint32_t A1) {
  std::array<uint8_t, 8> P{uint8_t(A0), uint8_t(A1)};
  // Entry K mixes the endpoints in sevenths with rounding. For A0 = 255 and A1 = 0, entry 2 is (6
  // * 255 + 3) / 7 = 219 and entry 7 is (255 + 3) / 7 = 36.
  for (uint32_t K = 2; K < 8; ++K) P[K] = uint8_t(((8 - K) * A0 + (K - 1) * A1 + 3) / 7);
  return P;
}

void DecodeValueBlock(const uint8_t* Block, TBlockValues& Out) {
  const uint32_t A0 = Block[0], A1 = Block[1];
  std::array<uint8_t, 8> P;
  // A0 > A1 selects the eight-value table. Otherwise the block has six interpolated values, with
  // the fixed extremes 0 and 255 as entries 6 and 7.
  if (A0 > A1) {
    P = EightValuePalette(A0, A1);
  } else {
    P = {uint8_t(A0),
         uint8_t(A1),
         uint8_t((4 * A0 + A1 + 2) / 5),
         uint8_t((3 * A0 + 2 * A1 + 2) / 5),
         uint8_t((2 * A0 + 3 * A1 + 2) / 5),
         uint8_t((A0 + 4 * A1 + 2) / 5),
         0,
         255};
  }
  const uint64_t Indices = LoadIndexBits48(Block + 2);
  for (int32_t K = 0; K < BlockPixels; ++K) Out[K] = P[(Indices >> (3 * K)) & 7];
}

// The encoder always writes the largest value first, so its blocks use the eight-value table
// (a uniform block ties every entry and all its indices are 0, which both tables decode alike).
void EncodeValueBlock(const TBlockValues& In, uint8_t* Block) {
  const uint8_t A0 = *std::max_element(In.begin(), In.end());
  const uint8_t A1 = *std::min_element(In.begin(), In.end());
  const auto P = EightValuePalette(A0, A1);
  uint64_t Indices = 0;
  for (int32_t K = 0; K < BlockPixels; ++K) {
    uint32_t Index = 0;
    for (uint32_t E = 1; E < 8; ++E)
      if (std::abs(In[K] - P[E]) < std::abs(In[K] - P[Index])) Index = E;
    Indices |= uint64_t(Index) << (3 * K);
  }
  Block[0] = A0;
  Block[1] = A1;
  // Writes the 48 index bits as six bytes, least significant first, which is the order
  // LoadIndexBits48 reads back.
  for (int32_t I = 0; I < 6; ++I) Block[2 + I] = uint8_t(Indices >> (8 * I));
}

TBlockValues ChannelOf(const TBlockColors& Colors, int32_t Channel) {
  TBlockValues V;
  for (int32_t K = 0; K < BlockPixels; ++K) V[K] = Colors[K].Channels[Channel];
  return V;
}

} // namespace

void DecodeDXT(const uint8_t* Src, TColor32Rec* Dst, int32_t Width, int32_t Height, TImageFormat Format) {
  // DXT1 blocks hold colour only. DXT3 and DXT5 put eight bytes of alpha in front of the same
  // eight-byte colour block.
  const size_t BlockBytes = Format == TImageFormat::DXT1 ? 8 : 16;
  ForEachBlock(Width, Height, [&](int32_t BX, int32_t BY, size_t Index) {
    const uint8_t* Block = Src + Index * BlockBytes;
    TBlockColors Colors;
    if (Format == TImageFormat::DXT1) {
      DecodeColorBlock(Block, true, Colors);
    } else {
      DecodeColorBlock(Block + 8, false, Colors);
      if (Format == TImageFormat::DXT3) {
        // DXT3 stores 4 bits per pixel, with even pixels in the low nibble. Multiplying by 17
        // spreads 0..15 over 0..255 (15 * 17 = 255).
        for (int32_t K = 0; K < BlockPixels; ++K) Colors[K].A = uint8_t(((Block[K / 2] >> (4 * (K % 2))) & 0xF) * 17);
      } else {
        TBlockValues Alpha;
        DecodeValueBlock(Block, Alpha);
        for (int32_t K = 0; K < BlockPixels; ++K) Colors[K].A = Alpha[K];
      }
    }
    ScatterBlock(Colors, Dst, Width, Height, BX, BY);
  });
}

void EncodeDXT(const TColor32Rec* Src, uint8_t* Dst, int32_t Width, int32_t Height, TImageFormat Format) {
  const size_t BlockBytes = Format == TImageFormat::DXT1 ? 8 : 16;
  ForEachBlock(Width, Height, [&](int32_t BX, int32_t BY, size_t Index) {
    uint8_t* Block = Dst + Index * BlockBytes;
    const TBlockColors Colors = GatherBlock(Src, Width, Height, BX, BY);
    if (Format == TImageFormat::DXT1) {
      EncodeColorBlock(Colors, true, Block);
      return;
    }
    if (Format == TImageFormat::DXT3) {
      // Keeps each alpha's high nibble: pixel 2N goes to the low nibble and pixel 2N + 1 to the
      // high one. An alpha of 200 (0xC8) stores 0xC and decodes as 204.
      for (int32_t N = 0; N < 8; ++N) Block[N] = uint8_t((Colors[2 * N].A >> 4) | (Colors[2 * N + 1].A & 0xF0));
    } else {
      EncodeValueBlock(ChannelOf(Colors, AlphaChannel), Block);
    }
    // The colour half is encoded with three-colour mode off, because the decoder always reads
    // these colour halves in four-colour mode.
    EncodeColorBlock(Colors, false, Block + 8);
  });
}

void DecodeBTC(const uint8_t* Src, uint8_t* Dst, int32_t Width, int32_t Height) {
  ForEachBlock(Width, Height, [&](int32_t BX, int32_t BY, size_t Index) {
    const uint8_t* Block = Src + Index * 4;
    const uint16_t Mask = Load16(Block + 2);
    TBlockValues Values;
    // A set mask bit K picks the high level Block[1]; a clear bit picks the low level Block[0].
    for (int32_t K = 0; K < BlockPixels; ++K) Values[K] = (Mask >> K) & 1 ? Block[1] : Block[0];
    ScatterBlock(Values, Dst, Width, Height, BX, BY);
  });
}

void EncodeBTC(const uint8_t* Src, uint8_t* Dst, int32_t Width, int32_t Height) {
  ForEachBlock(Width, Height, [&](int32_t BX, int32_t BY, size_t Index) {
    const TBlockValues Values = GatherBlock(Src, Width, Height, BX, BY);
    uint32_t Sum = 0;
    for (uint8_t V : Values) Sum += V;
    // The mean is rounded down. Eight 0s and eight 255s sum to 2040, giving a mean of 127, so the
    // 255s go to the high group.
    const uint32_t Mean = Sum / BlockPixels;
    // Pixels above the mean form the high group; the minimum never does, so the low group is
    // never empty.
    uint32_t HighSum = 0, HighCount = 0, LowSum = 0, LowCount = 0;
    uint16_t Mask = 0;
    for (int32_t K = 0; K < BlockPixels; ++K) {
      if (Values[K] > Mean) {
        Mask |= uint16_t(1u << K);
        HighSum += Values[K], ++HighCount;
      } else {
        LowSum += Values[K], ++LowCount;
      }
    }
    uint8_t* Block = Dst + Index * 4;
    Block[0] = uint8_t(LowSum / LowCount);
    // A uniform block puts every pixel in the low group. The high level is then 0, but no mask bit
    // selects it.
    Block[1] = uint8_t(HighCount ? HighSum / HighCount : 0);
    Store16(Block + 2, Mask);
  });
}

void DecodeATI1N(const uint8_t* Src, uint8_t* Dst, int32_t Width, int32_t Height) {
  ForEachBlock(Width, Height, [&](int32_t BX, int32_t BY, size_t Index) {
    TBlockValues Values;
    // An ATI1N block is a single eight-byte value block, laid out like the alpha half of DXT5.
    DecodeValueBlock(Src + Index * 8, Values);
    ScatterBlock(Values, Dst, Width, Height, BX, BY);
  });
}

void EncodeATI1N(const uint8_t* Src, uint8_t* Dst, int32_t Width, int32_t Height) {
  ForEachBlock(Width, Height, [&](int32_t BX, int32_t BY, size_t Index) {
    EncodeValueBlock(GatherBlock(Src, Width, Height, BX, BY), Dst + Index * 8);
  });
}

void DecodeATI2N(const uint8_t* Src, TColor32Rec* Dst, int32_t Width, int32_t Height) {
  ForEachBlock(Width, Height, [&](int32_t BX, int32_t BY, size_t Index) {
    TBlockValues Red, Green;
    DecodeValueBlock(Src + Index * 16, Red);
    DecodeValueBlock(Src + Index * 16 + 8, Green);
    TBlockColors Colors;
    for (int32_t K = 0; K < BlockPixels; ++K) Colors[K] = MakeColor(Red[K], Green[K], 0, 255);
    ScatterBlock(Colors, Dst, Width, Height, BX, BY);
  });
}

void EncodeATI2N(const TColor32Rec* Src, uint8_t* Dst, int32_t Width, int32_t Height) {
  ForEachBlock(Width, Height, [&](int32_t BX, int32_t BY, size_t Index) {
    const TBlockColors Colors = GatherBlock(Src, Width, Height, BX, BY);
    EncodeValueBlock(ChannelOf(Colors, RedChannel), Dst + Index * 16);
    EncodeValueBlock(ChannelOf(Colors, GreenChannel), Dst + Index * 16 + 8);
  });
}

} // namespace SpecialBlocks
