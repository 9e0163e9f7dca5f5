// Decoding of GIF LZW code streams straight into the image rows.
//
// Every string in the table is a run of pixels that has already been written to the output, so
// an entry is kept as (offset, length) into the output and decoding a code is one copy from
// earlier output instead of a walk down a prefix chain. An entry is the previous string plus
// the first pixel of the string written after it, and the two lie next to each other in the
// output, so the run of the new entry is contiguous too.
#include "GifLzw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "ImagingErrors.h"

namespace {

constexpr const char* LzwDecodingError = "Error when decoding GIF LZW data";
constexpr uint32_t EndOfData = 0xFFFF;
constexpr int32_t MaxCodeWidth = 12;
constexpr uint32_t MaxCodeCount = 1u << MaxCodeWidth;

// The sub-block length bytes only frame the code stream (a code may straddle two blocks), so
// the payloads are joined into one run first and codes are then cut from a 64-bit window.
class TLzwBitReader {
public:
  explicit TLzwBitReader(const TGifDataBlocks& Source) {
    FPayload.reserve(Source.size());
    size_t I = 1; // after the minimum code size
    while (I < Source.size()) {
      const size_t Declared = Source[I++];
      const size_t Length = std::min(Declared, Source.size() - I);
      FPayload.insert(FPayload.end(), Source.begin() + I, Source.begin() + I + Length);
      I += Length;
    }
  }

  // The next code of Width bits, or EndOfData when fewer bits than that are left.
  uint32_t ReadCode(int32_t Width) {
    if (FBitCount < Width) {
      while (FBitCount <= 56 && FPos < FPayload.size()) {
        FBits |= uint64_t(FPayload[FPos++]) << FBitCount;
        FBitCount += 8;
      }
      if (FBitCount < Width) return EndOfData;
    }
    const uint32_t Code = uint32_t(FBits) & ((1u << Width) - 1);
    FBits >>= Width;
    FBitCount -= Width;
    return Code;
  }

private:
  std::vector<uint8_t> FPayload;
  size_t FPos = 0;
  uint64_t FBits = 0;
  int32_t FBitCount = 0;
};

// How far past its run a string copy may write.
constexpr size_t OverCopyBytes = 7;

// Copies Count bytes from Out + From to Out + To, where From + Count <= To. Most strings are a
// few bytes long, so they go in 8-byte steps that may write up to 7 bytes past the run when
// there is room for that; a call to memcpy per string would cost more than the copy. The next
// string overwrites those bytes; when an end code leaves no next string, DecodeCodeStream
// clears them once at the end, which keeps any check off this path.
inline void CopyEarlierRun(uint8_t* Out, size_t From, size_t To, size_t Count, size_t Total) {
  if (To + Count + 8 > Total) {
    std::memcpy(Out + To, Out + From, Count);
    return;
  }
  // Each step loads before it stores, and the bytes of the run lie before To, so a step never
  // reads a byte of the run that an earlier step has overwritten.
  for (size_t Done = 0; Done < Count; Done += 8) {
    uint64_t Chunk;
    std::memcpy(&Chunk, Out + From + Done, 8);
    std::memcpy(Out + To + Done, &Chunk, 8);
  }
}

struct TLzwStringTable {
  std::array<uint32_t, MaxCodeCount> Offset;
  std::array<uint16_t, MaxCodeCount> Length;
};

// Decodes into the zero-filled Out (Total pixels in decoding order) as far as the codes go; the
// pixels after them stay 0.
TLzwDecodeResult DecodeCodeStream(TLzwBitReader& Reader, uint32_t MinCodeSize, bool Strict, uint8_t* Out,
                                  size_t Total) {
  const uint32_t ClearCode = 1u << MinCodeSize;
  const uint32_t EndCode = ClearCode + 1;
  const uint32_t FirstFreeCode = ClearCode + 2;
  const uint32_t LiteralMask = ClearCode - 1;
  const int32_t InitialWidth = int32_t(MinCodeSize) + 1;

  auto Table = std::make_unique<TLzwStringTable>();
  // With a minimum code size of 1 the first free code already fills the initial width (with 0 it
  // lies past it), and the codes widen right after the first one (see the literal below), as
  // giflib and Chromium read them; with 0, by one bit there and one more with the next entry.
  const uint32_t InitialMaxCode = 1u << InitialWidth;
  int32_t CodeWidth = InitialWidth;
  uint32_t MaxCode = InitialMaxCode;
  uint32_t NextFree = FirstFreeCode;
  // A stream that does not open with a clear code is read as if it did: its first code is a
  // literal and adds no table entry, as other decoders do.
  bool ExpectLiteral = true;
  // Only directly after a clear code is the end code taken as a literal (pixel 1): that is how
  // this format's reader has always treated it, and files relying on it exist.
  bool EndIsLiteral = false;
  size_t Pos = 0;
  size_t PrevPos = 0;
  size_t PrevLength = 0; // invariant while !ExpectLiteral: PrevPos + PrevLength == Pos

  bool Invalid = false;
  uint32_t Code = Reader.ReadCode(CodeWidth);
  while (Code != EndOfData && Pos < Total) {
    if (Strict && (ExpectLiteral ? Code > EndCode : Code > NextFree)) {
      Invalid = true;
      break;
    }
    if (Strict) EndIsLiteral = false;
    if (Code == ClearCode) {
      // Also when several clear codes follow each other: each is just another reset.
      CodeWidth = InitialWidth;
      MaxCode = InitialMaxCode;
      NextFree = FirstFreeCode;
      ExpectLiteral = true;
      EndIsLiteral = true;
    } else if (Code == EndCode && !EndIsLiteral) {
      break;
    } else if (ExpectLiteral) {
      // The string written is the masked literal, so it (not the raw code) is what later
      // entries extend; that keeps every entry below NextFree a run of real output.
      Out[Pos] = uint8_t(Code & LiteralMask);
      PrevPos = Pos;
      PrevLength = 1;
      ++Pos;
      ExpectLiteral = false;
      EndIsLiteral = false;
      if (NextFree >= MaxCode) { // only with a minimum code size of 0 or 1
        ++CodeWidth;
        MaxCode <<= 1;
      }
    } else {
      const size_t Room = Total - Pos;
      size_t Length;
      if (Code < ClearCode) {
        Out[Pos] = uint8_t(Code);
        Length = 1;
      } else if (Code < NextFree) {
        // The entry's run ends at or before Pos (see the invariant), so the ranges are apart.
        Length = Table->Length[Code];
        CopyEarlierRun(Out, Table->Offset[Code], Pos, std::min(Length, Room), Total);
      } else {
        // Not yet in the table (or beyond it, which is read the same way): the previous string
        // followed by its own first pixel. The previous string ends right at Pos.
        Length = PrevLength + 1;
        CopyEarlierRun(Out, PrevPos, Pos, std::min(PrevLength, Room), Total);
        if (Room > PrevLength) Out[Pos + PrevLength] = Out[PrevPos];
      }
      if (NextFree < MaxCodeCount) {
        // Previous string + first pixel of this one: contiguous in the output from PrevPos.
        Table->Offset[NextFree] = uint32_t(PrevPos);
        Table->Length[NextFree] = uint16_t(PrevLength + 1);
        ++NextFree;
        if (NextFree == MaxCode && CodeWidth < MaxCodeWidth) {
          ++CodeWidth;
          MaxCode <<= 1;
        }
      }
      PrevPos = Pos;
      PrevLength = Length;
      Pos += std::min(Length, Room);
    }
    if (Pos < Total) Code = Reader.ReadCode(CodeWidth);
  }
  // Decoding stopped early, so no later string overwrites what the last copy may have written
  // past its run: give those bytes back their 0. The rest of Out was never written; clearing
  // only these few bytes leaves the untouched pages of a huge frame untouched.
  if (Pos < Total) std::memset(Out + Pos, 0, std::min(Total - Pos, OverCopyBytes));
  TLzwDecodeResult Result;
  Result.Decoded = int64_t(Pos);
  Result.InvalidCode = Invalid;
  // A frame whose last row is complete is whole, even when its code stream ends right there
  // without an end code; running out of data before that is what makes a frame short.
  Result.EndedByEndCode = Pos < Total && Code != EndOfData && !Invalid;
  return Result;
}

} // namespace

TLzwDecodeResult DecodeLzwPixels(const TGifDataBlocks& Source, int32_t Width, int32_t Height,
                                 bool Interlaced, uint8_t* Dest, TLzwCodeSizes CodeSizes) {
  ImagingAssert(Width > 0 && Height > 0 && Dest != nullptr);
  TLzwDecodeResult Rejected;
  Rejected.CodeSizeRejected = true;
  if (Source.empty()) return TLzwDecodeResult{};
  const uint32_t MinCodeSize = Source[0];
  if (MinCodeSize < CodeSizes.Smallest || MinCodeSize > CodeSizes.Largest) return Rejected;

  TLzwBitReader Reader(Source);
  const size_t RowSize = size_t(Width);
  const size_t Total = RowSize * size_t(Height);
  if (!Interlaced) return DecodeCodeStream(Reader, MinCodeSize, CodeSizes.StopAtInvalidCode, Dest, Total);
  // Interlaced rows arrive out of order; decode them in arrival order, then place each row.
  std::vector<uint8_t> Arrived(Total);
  const TLzwDecodeResult Result =
      DecodeCodeStream(Reader, MinCodeSize, CodeSizes.StopAtInvalidCode, Arrived.data(), Total);
  // Every row is placed, those the data did not reach as zeros.
  int32_t Row = 0;
  int32_t Pass = 0;
  for (size_t Start = 0; Start < Total && Row < Height; Start += RowSize) {
    std::memcpy(Dest + size_t(Row) * RowSize, Arrived.data() + Start, RowSize);
    Row = AdvanceInterlacedRow(Row, Height, Pass);
  }
  return Result;
}

void DecodeLzwData(const TGifDataBlocks& Source, int32_t Width, int32_t Height, bool Interlaced,
                   uint8_t* Dest) {
  const TLzwDecodeResult Result = DecodeLzwPixels(Source, Width, Height, Interlaced, Dest, LibraryCodeSizes);
  const bool Complete = Result.Decoded == int64_t(Width) * Height || Result.EndedByEndCode;
  if (Result.CodeSizeRejected || !Complete) RaiseImagingError(LzwDecodingError);
}

int32_t AdvanceInterlacedRow(int32_t Row, int32_t Height, int32_t& Pass) {
  static constexpr int32_t PassStep[4] = {8, 8, 4, 2};
  Row += PassStep[std::clamp(Pass, 0, 3)];
  if (Row < Height) return Row;
  // Falling through: a short image can skip whole passes (height 2 has no rows in pass 1).
  if (Pass == 0) {
    Pass = 1;
    Row = 4;
    if (Height > 4) return Row;
  }
  if (Pass == 1) {
    Pass = 2;
    Row = 2;
    if (Height > 2) return Row;
  }
  if (Pass == 2) {
    Pass = 3;
    Row = 1;
  }
  return Row;
}
