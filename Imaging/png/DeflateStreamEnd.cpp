#include "DeflateStreamEnd.h"

#include <algorithm>
#include <vector>

#include "PngZLib.h"

namespace ImagingNetworkGraphics {

namespace {

[[noreturn]] void Broken() { throw EZCompressionError("A compressed piece is not a complete deflate stream."); }

// Bits lowest first; taking bits past the end raises.
class TBitReader {
public:
  TBitReader(const uint8_t* Data, size_t Length) : FData(Data), FLength(Length), FBits(uint64_t(Length) * 8) {}

  uint64_t Position() const { return FPosition; }

  // The next Count (at most 24) bits without taking them; bits past the end read as zero.
  uint32_t Peek(int32_t Count) const {
    const size_t Byte = size_t(FPosition >> 3);
    uint32_t Word = 0;
    if (Byte + 4 <= FLength) {
      const uint8_t* P = FData + Byte;
      Word = uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
    } else {
      for (size_t I = 0; Byte + I < FLength; ++I) Word |= uint32_t(FData[Byte + I]) << (8 * I);
    }
    return (Word >> (FPosition & 7)) & ((1u << Count) - 1);
  }
  void Skip(uint64_t Count) {
    FPosition += Count;
    if (FPosition > FBits) Broken();
  }
  uint32_t Take(int32_t Count) {
    const uint32_t Value = Peek(Count);
    Skip(uint64_t(Count));
    return Value;
  }
  void AlignToByte() { Skip((8 - (FPosition & 7)) & 7); }

private:
  const uint8_t* FData;
  size_t FLength;
  uint64_t FBits;
  uint64_t FPosition = 0;
};

// A canonical Huffman code as deflate defines it, decoded through one table indexed by the
// next MaxLength bits. Each entry holds the symbol and its code length; 0 marks bits that
// start no code.
class THuffmanCode {
public:
  void Build(const uint8_t* Lengths, int32_t Count) {
    int32_t CountOf[16] = {};
    FMaxLength = 0;
    for (int32_t S = 0; S < Count; ++S) {
      ++CountOf[Lengths[S]];
      FMaxLength = std::max(FMaxLength, int32_t(Lengths[S]));
    }
    CountOf[0] = 0;
    int32_t Left = 1; // codes still free at the current length
    for (int32_t L = 1; L < 16; ++L) {
      Left = Left * 2 - CountOf[L];
      if (Left < 0) Broken(); // more codes than lengths allow
    }
    uint32_t NextCode[16] = {};
    for (int32_t L = 1, Code = 0; L < 16; ++L) {
      Code = (Code + CountOf[L - 1]) << 1;
      NextCode[L] = uint32_t(Code);
    }
    FEntries.assign(size_t(1) << FMaxLength, 0);
    for (int32_t S = 0; S < Count; ++S) {
      const int32_t L = Lengths[S];
      if (L == 0) continue;
      // Codes are stored first bit first, so the table is indexed by the reversed code.
      const uint32_t Code = NextCode[L]++;
      uint32_t Reversed = 0;
      for (int32_t I = 0; I < L; ++I) Reversed |= ((Code >> I) & 1u) << (L - 1 - I);
      for (size_t I = Reversed; I < FEntries.size(); I += size_t(1) << L) FEntries[I] = uint16_t(S << 4 | L);
    }
  }

  int32_t Decode(TBitReader& In) const {
    const uint16_t Entry = FEntries[In.Peek(FMaxLength)];
    if ((Entry & 15) == 0) Broken();
    In.Skip(Entry & 15);
    return Entry >> 4;
  }

private:
  std::vector<uint16_t> FEntries;
  int32_t FMaxLength = 0;
};

// Extra bits after each length symbol (257 to 285) and each distance symbol (0 to 29).
constexpr uint8_t LengthExtraBits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t DistanceExtraBits[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void SkipSymbols(TBitReader& In, const THuffmanCode& Literals, const THuffmanCode& Distances) {
  for (;;) {
    const int32_t Symbol = Literals.Decode(In);
    if (Symbol < 256) continue;
    if (Symbol == 256) return;
    if (Symbol > 285) Broken();
    In.Skip(LengthExtraBits[Symbol - 257]);
    const int32_t Distance = Distances.Decode(In);
    if (Distance > 29) Broken();
    In.Skip(DistanceExtraBits[Distance]);
  }
}

void ReadFixedCodes(THuffmanCode& Literals, THuffmanCode& Distances) {
  uint8_t Lengths[288];
  std::fill(Lengths, Lengths + 144, 8);
  std::fill(Lengths + 144, Lengths + 256, 9);
  std::fill(Lengths + 256, Lengths + 280, 7);
  std::fill(Lengths + 280, Lengths + 288, 8);
  Literals.Build(Lengths, 288);
  std::fill(Lengths, Lengths + 30, 5);
  Distances.Build(Lengths, 30);
}

void ReadDynamicCodes(TBitReader& In, THuffmanCode& Literals, THuffmanCode& Distances) {
  const int32_t LiteralCount = int32_t(In.Take(5)) + 257;
  const int32_t DistanceCount = int32_t(In.Take(5)) + 1;
  const int32_t LengthCodeCount = int32_t(In.Take(4)) + 4;
  if (LiteralCount > 286 || DistanceCount > 30) Broken();
  static constexpr uint8_t Order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  uint8_t LengthCodeLengths[19] = {};
  for (int32_t I = 0; I < LengthCodeCount; ++I) LengthCodeLengths[Order[I]] = uint8_t(In.Take(3));
  THuffmanCode LengthCode;
  LengthCode.Build(LengthCodeLengths, 19);

  uint8_t Lengths[286 + 30];
  const int32_t Total = LiteralCount + DistanceCount;
  for (int32_t N = 0; N < Total;) {
    const int32_t Symbol = LengthCode.Decode(In);
    if (Symbol < 16) {
      Lengths[N++] = uint8_t(Symbol);
      continue;
    }
    uint8_t Value = 0;
    int32_t Repeat;
    if (Symbol == 16) {
      if (N == 0) Broken();
      Value = Lengths[N - 1];
      Repeat = 3 + int32_t(In.Take(2));
    } else {
      Repeat = Symbol == 17 ? 3 + int32_t(In.Take(3)) : 11 + int32_t(In.Take(7));
    }
    if (N + Repeat > Total) Broken();
    std::fill(Lengths + N, Lengths + N + Repeat, Value);
    N += Repeat;
  }
  if (Lengths[256] == 0) Broken(); // no end-of-block code
  Literals.Build(Lengths, LiteralCount);
  Distances.Build(Lengths + LiteralCount, DistanceCount);
}

} // namespace

TDeflateFinalBlock FindFinalDeflateBlock(const uint8_t* Data, size_t Length) {
  TBitReader In(Data, Length);
  THuffmanCode Literals, Distances;
  for (;;) {
    const uint64_t Header = In.Position();
    const bool Final = In.Take(1) != 0;
    switch (In.Take(2)) {
    case 0: { // stored: byte-aligned length, its complement, the bytes
      In.AlignToByte();
      const uint32_t StoredLength = In.Take(16);
      if (In.Take(16) != (~StoredLength & 0xFFFFu)) Broken();
      In.Skip(uint64_t(StoredLength) * 8);
      break;
    }
    case 1:
      ReadFixedCodes(Literals, Distances);
      SkipSymbols(In, Literals, Distances);
      break;
    case 2:
      ReadDynamicCodes(In, Literals, Distances);
      SkipSymbols(In, Literals, Distances);
      break;
    default: Broken();
    }
    if (Final) return {Header, In.Position()};
  }
}

void ContinueDeflateStream(std::vector<uint8_t>& Stream, size_t Start) {
  const TDeflateFinalBlock Block = FindFinalDeflateBlock(Stream.data() + Start, Stream.size() - Start);
  Stream[Start + size_t(Block.Header >> 3)] &= uint8_t(~(1u << (Block.Header & 7)));
  // An empty stored block follows: three zero bits (not final, stored), zero bits up to the
  // byte boundary, then its length 0 and the length's complement.
  const size_t LastByte = Start + size_t(Block.End >> 3);
  Stream.resize(Start + size_t((Block.End + 3 + 7) >> 3), 0);
  Stream[LastByte] &= uint8_t((1u << (Block.End & 7)) - 1);
  std::fill(Stream.begin() + ptrdiff_t(LastByte) + 1, Stream.end(), 0);
  Stream.insert(Stream.end(), {0x00, 0x00, 0xFF, 0xFF});
}

} // namespace ImagingNetworkGraphics
