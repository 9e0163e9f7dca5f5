// Encoding of 8-bit index buffers into GIF LZW code streams.
//
// Strings are found through a hash over (prefix code, next pixel) with linear probing in a
// fixed table that is much larger than the 4096 codes, so probes stay short. The table is
// reset (with a clear code) before it can fill, so codes never exceed 12 bits.
#include <array>
#include <cstring>
#include <memory>

#include "GifLzw.h"

namespace {

constexpr int32_t HashSlotCount = 17777; // prime, about four times the code count
constexpr int32_t MaxCodeCount = 4096;
constexpr int32_t LastCodeBeforeReset = 4094;
constexpr int32_t SubBlockBits = 255 * 8;

// Packs codes least significant bit first into 255-byte sub-blocks.
class TLzwBitWriter {
public:
  TLzwBitWriter(const TIOTable& IO, TIOHandle Handle) : FIO(IO), FHandle(Handle) {
    FBlock.fill(0);
  }

  void PutCode(uint32_t Code, int32_t Width) {
    const uint32_t Shifted = Code << (FBitPos & 7);
    uint8_t* At = Data() + (FBitPos >> 3);
    At[0] |= uint8_t(Shifted);
    At[1] = uint8_t(Shifted >> 8);
    At[2] = uint8_t(Shifted >> 16);
    FBitPos += Width;
    if (FBitPos >= SubBlockBits) {
      FBlock[0] = 255;
      FIO.Write(FHandle, FBlock.data(), 256);
      // The code that crossed the block end left up to two bytes behind it.
      Data()[0] = Data()[255];
      Data()[1] = Data()[256];
      std::memset(Data() + 2, 0, 255);
      FBitPos -= SubBlockBits;
    }
  }

  // Writes the partly filled sub-block, if any, and the zero-length terminator.
  void Flush() {
    const int32_t Count = (FBitPos + 7) >> 3;
    if (Count > 0) {
      FBlock[0] = uint8_t(Count);
      FIO.Write(FHandle, FBlock.data(), Count + 1);
    }
    const uint8_t Terminator = 0;
    FIO.Write(FHandle, &Terminator, 1);
  }

private:
  uint8_t* Data() { return FBlock.data() + 1; }

  const TIOTable& FIO;
  TIOHandle FHandle;
  // The length byte, then 255 data bytes and room for the bytes a straddling code spills over.
  std::array<uint8_t, 1 + 260> FBlock;
  int32_t FBitPos = 0;
};

struct TLzwEncoderTable {
  std::array<int16_t, HashSlotCount> SlotCode; // 0: empty (real codes start above 257)
  std::array<uint16_t, MaxCodeCount> Prefix;
  std::array<uint8_t, MaxCodeCount> Suffix;
};

} // namespace

void EncodeLzwData(const TIOTable& IO, TIOHandle Handle, const uint8_t* Data, int32_t Width,
                   int32_t Height, int32_t BitsPerPixel, bool Interlaced) {
  ImagingAssert(BitsPerPixel >= 1 && BitsPerPixel <= 8 && Width > 0 && Height > 0);
  // A minimum code size of 1 is not allowed by the format, so 1-bit data uses 2.
  const int32_t InitialWidth = BitsPerPixel + 1 == 2 ? 3 : BitsPerPixel + 1;
  const uint8_t MinCodeSize = uint8_t(InitialWidth - 1);
  IO.Write(Handle, &MinCodeSize, 1);
  const int32_t ClearCode = 1 << MinCodeSize;
  const int32_t EndCode = ClearCode + 1;

  auto Table = std::make_unique<TLzwEncoderTable>();
  Table->SlotCode.fill(0);
  TLzwBitWriter Writer(IO, Handle);
  int32_t CodeWidth = InitialWidth;
  int32_t MaxCode = 1 << InitialWidth;
  int32_t NextFree = EndCode; // incremented before each use
  int32_t Prefix = 0;
  int32_t StringLength = 0;
  int64_t Hash = 0;
  Writer.PutCode(uint32_t(ClearCode), CodeWidth);

  int32_t Row = 0;
  int32_t Pass = 0;
  for (int32_t RowsDone = 0; RowsDone < Height; ++RowsDone) {
    const uint8_t* Pixel = Data + size_t(Row) * size_t(Width);
    for (int32_t X = 0; X < Width; ++X) {
      const int32_t C = Pixel[X];
      ++StringLength;
      if (StringLength == 1) {
        Prefix = C;
        Hash = int64_t(C + 3) * 301;
        continue;
      }
      Hash = (int64_t(C + StringLength + 4) * Hash) % HashSlotCount;
      int32_t Slot = int32_t(Hash);
      int32_t Found = 0;
      while (const int32_t Code = Table->SlotCode[Slot]) {
        if (Table->Prefix[Code] == Prefix && Table->Suffix[Code] == C) {
          Found = Code;
          break;
        }
        Slot = Slot + 1 == HashSlotCount ? 0 : Slot + 1;
      }
      if (Found != 0) {
        Prefix = Found;
        continue;
      }
      Writer.PutCode(uint32_t(Prefix), CodeWidth);
      ++NextFree;
      Table->Prefix[NextFree] = uint16_t(Prefix);
      Table->Suffix[NextFree] = uint8_t(C);
      Table->SlotCode[Slot] = int16_t(NextFree);
      Prefix = C;
      StringLength = 1;
      Hash = int64_t(C + 3) * 301;
      if (NextFree >= MaxCode) {
        MaxCode <<= 1;
        ++CodeWidth;
      } else if (NextFree >= LastCodeBeforeReset) {
        Writer.PutCode(uint32_t(C), CodeWidth);
        Writer.PutCode(uint32_t(ClearCode), CodeWidth);
        StringLength = 0; // C went out above; the next pixel starts a fresh string
        NextFree = EndCode;
        CodeWidth = InitialWidth;
        MaxCode = 1 << InitialWidth;
        Table->SlotCode.fill(0);
      }
    }
    Row = Interlaced ? AdvanceInterlacedRow(Row, Height, Pass) : Row + 1;
  }
  Writer.PutCode(uint32_t(Prefix), CodeWidth);
  Writer.PutCode(uint32_t(EndCode), CodeWidth);
  Writer.Flush();
}
