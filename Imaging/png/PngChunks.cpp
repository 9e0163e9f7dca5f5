/*
 * Converts PNG-family chunk payloads (IHDR, acTL, fcTL, pHYs, MHDR, JHDR) between their big-endian
 * byte layouts and structs, and frames chunks. Decoders read fixed offsets from a raw pointer
 * without checking its length, so callers must pass at least the payload size. Encoders write the
 * same layouts into a fresh vector, so a decoded struct encodes back to the bytes it came from.
 * FrameChunk builds only the 8-byte head and 4-byte CRC tail, leaving the caller to write the
 * payload between them.
 */
#include "PngChunks.h"

#include "ImagingUtility.h"

namespace ImagingNetworkGraphics {

// The code holds its four characters with the first in the top byte: 0x49484452 comes out as
// "IHDR".
std::string ChunkCodeName(TChunkCode Code) {
  std::string Name(4, ' ');
  for (int I = 0; I < 4; ++I)
    Name[I] = static_cast<char>((Code >> (24 - 8 * I)) & 0xFF);
  return Name;
}

void AppendBigEndian32(std::vector<uint8_t>& Out, uint32_t Value) {
  Out.push_back(uint8_t(Value >> 24));
  Out.push_back(uint8_t(Value >> 16));
  Out.push_back(uint8_t(Value >> 8));
  Out.push_back(uint8_t(Value));
}

void AppendBigEndian16(std::vector<uint8_t>& Out, uint16_t Value) {
  Out.push_back(uint8_t(Value >> 8));
  Out.push_back(uint8_t(Value));
}

// The length field counts prefix and data together. As the PNG standard requires, the CRC covers
// the type code and payload but not the length; the caller-supplied prefix is covered as if it
// were part of the data.
TChunkFrame FrameChunk(TChunkCode Code, const uint8_t* Prefix, uint32_t PrefixLength, const uint8_t* Data,
                       uint32_t Length) {
  TChunkFrame Frame;
  const uint32_t Total = PrefixLength + Length;
  for (int I = 0; I < 4; ++I) {
    Frame.Head[I] = uint8_t(Total >> (24 - 8 * I));
    Frame.Head[4 + I] = uint8_t(Code >> (24 - 8 * I));
  }
  // UpdateCrc32 only folds bytes in, so the CRC-32 starting value of all ones and the final
  // inversion are applied here.
  uint32_t Crc = 0xFFFFFFFF;
  UpdateCrc32(Crc, Frame.Head + 4, 4);
  if (PrefixLength > 0) UpdateCrc32(Crc, Prefix, PrefixLength);
  if (Length > 0) UpdateCrc32(Crc, Data, Length);
  Crc = ~Crc;
  for (int I = 0; I < 4; ++I) Frame.Tail[I] = uint8_t(Crc >> (24 - 8 * I));
  return Frame;
}

// Needs 13 bytes and checks none of the values; depth, colour type and the methods are copied as
// they stand.
TIHDR DecodeIHDR(const uint8_t* Data) {
  TIHDR H;
  H.Width = ReadBigEndian32(Data);
  H.Height = ReadBigEndian32(Data + 4);
  H.BitDepth = Data[8];
  H.ColorType = Data[9];
  H.Compression = Data[10];
  H.Filter = Data[11];
  H.Interlacing = Data[12];
  return H;
}

TacTL DecodeacTL(const uint8_t* Data) {
  TacTL A;
  A.NumFrames = ReadBigEndian32(Data);
  A.NumPlay = ReadBigEndian32(Data + 4);
  return A;
}

// Needs 26 bytes: five 32-bit fields, the 16-bit delay numerator and denominator, then the dispose
// and blend bytes.
TfcTL DecodefcTL(const uint8_t* Data) {
  TfcTL F;
  F.SeqNumber = ReadBigEndian32(Data);
  F.Width = ReadBigEndian32(Data + 4);
  F.Height = ReadBigEndian32(Data + 8);
  F.XOffset = ReadBigEndian32(Data + 12);
  F.YOffset = ReadBigEndian32(Data + 16);
  F.DelayNumer = ReadBigEndian16(Data + 20);
  F.DelayDenom = ReadBigEndian16(Data + 22);
  F.DisposeOp = Data[24];
  F.BlendOp = Data[25];
  return F;
}

TpHYs DecodepHYs(const uint8_t* Data) {
  TpHYs P;
  P.PixelsPerUnitX = ReadBigEndian32(Data);
  P.PixelsPerUnitY = ReadBigEndian32(Data + 4);
  P.UnitSpecifier = Data[8];
  return P;
}

// Needs 28 bytes: the seven 32-bit fields in the order of Fields, 4 bytes apart.
TMHDR DecodeMHDR(const uint8_t* Data) {
  TMHDR M;
  uint32_t* Fields[] = {&M.FrameWidth,        &M.FrameHeight,    &M.TicksPerSecond,
                        &M.NominalLayerCount, &M.NominalFrameCount, &M.NominalPlayTime,
                        &M.SimplicityProfile};
  for (size_t I = 0; I < 7; ++I)
    *Fields[I] = ReadBigEndian32(Data + 4 * I);
  return M;
}

// Needs 16 bytes: two 32-bit sizes, then eight single-byte fields.
TJHDR DecodeJHDR(const uint8_t* Data) {
  TJHDR J;
  J.Width = ReadBigEndian32(Data);
  J.Height = ReadBigEndian32(Data + 4);
  J.ColorType = Data[8];
  J.SampleDepth = Data[9];
  J.Compression = Data[10];
  J.Interlacing = Data[11];
  J.AlphaSampleDepth = Data[12];
  J.AlphaCompression = Data[13];
  J.AlphaFilter = Data[14];
  J.AlphaInterlacing = Data[15];
  return J;
}

std::vector<uint8_t> EncodeIHDR(const TIHDR& H) {
  std::vector<uint8_t> Out;
  AppendBigEndian32(Out, H.Width);
  AppendBigEndian32(Out, H.Height);
  Out.insert(Out.end(), {H.BitDepth, H.ColorType, H.Compression, H.Filter, H.Interlacing});
  return Out;
}

std::vector<uint8_t> EncodeacTL(const TacTL& A) {
  std::vector<uint8_t> Out;
  AppendBigEndian32(Out, A.NumFrames);
  AppendBigEndian32(Out, A.NumPlay);
  return Out;
}

// Writes the same 26-byte layout that DecodefcTL reads.
std::vector<uint8_t> EncodefcTL(const TfcTL& F) {
  std::vector<uint8_t> Out;
  for (uint32_t Value : {F.SeqNumber, F.Width, F.Height, F.XOffset, F.YOffset})
    AppendBigEndian32(Out, Value);
  AppendBigEndian16(Out, F.DelayNumer);
  AppendBigEndian16(Out, F.DelayDenom);
  Out.push_back(F.DisposeOp);
  Out.push_back(F.BlendOp);
  return Out;
}

std::vector<uint8_t> EncodepHYs(const TpHYs& P) {
  std::vector<uint8_t> Out;
  AppendBigEndian32(Out, P.PixelsPerUnitX);
  AppendBigEndian32(Out, P.PixelsPerUnitY);
  Out.push_back(P.UnitSpecifier);
  return Out;
}

} // namespace ImagingNetworkGraphics
