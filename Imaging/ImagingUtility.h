// Small free routines shared by the imaging core: rectangle clipping, memory fills and heap
// blocks, CRC-32, byte-order reversal, file-mask matching and string helpers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ImagingTypes.h"

// Clipping. Rectangles have exclusive Right/Bottom; a resulting size <= 0 means nothing to do.
void ClipFillRect(int32_t& X, int32_t& Y, int32_t& Width, int32_t& Height, const TRect& ClipRect);
void ClipCopyRect(int32_t& SrcX, int32_t& SrcY, int32_t& Width, int32_t& Height, int32_t& DstX,
                  int32_t& DstY, int32_t SrcImageWidth, int32_t SrcImageHeight, const TRect& DstClip);
void ClipStretchRect(int32_t& SrcX, int32_t& SrcY, int32_t& SrcWidth, int32_t& SrcHeight,
                     int32_t& DstX, int32_t& DstY, int32_t& DstWidth, int32_t& DstHeight,
                     int32_t SrcImageWidth, int32_t SrcImageHeight, const TRect& DstClip);

// The largest rectangle of SrcRect's aspect that fits BoundsRect, centred in it.
TRect FitRectInRect(const TRect& SrcRect, const TRect& BoundsRect);
TSize FitSizeInSize(const TImageData& Image, int32_t FitWidth, int32_t FitHeight);

void FillBytes(void* Dst, int64_t Count, uint8_t Value);
void FillWords(void* Dst, int64_t ByteCount, uint16_t Value);
void FillDWords(void* Dst, int64_t ByteCount, uint32_t Value);

// Heap blocks owned by image records. Allocation failures raise EOutOfMemory.
void* AllocMem(size_t Size);
void* AllocMemZero(size_t Size);
void FreeBlock(void* P);

// A * B, false (and Result untouched) when the product does not fit in size_t.
bool CheckedMul(size_t A, size_t B, size_t& Result);

// No pre- or post-inversion: start with 0xFFFFFFFF and invert at the end where a format asks.
void UpdateCrc32(uint32_t& Crc, const void* Data, size_t Length);

void ReverseWordBytes(void* Data, int32_t Count);
void ReverseDWordBytes(void* Data, int32_t Count);

template <typename T> void ExchangeValues(T& A, T& B) {
  T Temp = A;
  A = B;
  B = Temp;
}

// File-mask matching with "?" (one character) and "*" (any run, also empty).
bool WildcardMatch(const std::string& Subject, const std::string& Mask, bool CaseSensitive);
// The extension with its dot, from the last dot after the last path delimiter; "" when none.
std::string MaskExtension(const std::string& FileName);

float FloatPower(float Base, float Exponent);

template <typename T> void FreeAndClear(T*& Obj) {
  T* Temp = Obj;
  Obj = nullptr;
  delete Temp;
}

// Fixed byte arrays of file headers and chunk names.
template <size_t N> std::string CharsToString(const std::array<char, N>& Chars) {
  return std::string(Chars.data(), N);
}
template <size_t N> void StringToChars(const std::string& Text, std::array<char, N>& Chars) {
  Chars.fill(0);
  for (size_t I = 0; I < Text.size() && I < N; ++I) Chars[I] = Text[I];
}
bool SameBytes4(const void* A, const void* B);
bool SameBytes8(const void* A, const void* B);
