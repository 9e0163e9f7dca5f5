// An image record owned by a test: released at the end of the test, also when an assertion
// fails, with direct access to its bytes and pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingTypes.h"

struct TTestImage {
  TImageData Data;
  TTestImage() = default;
  TTestImage(int32_t Width, int32_t Height, TImageFormat Format) {
    EXPECT_TRUE(CreateImageData(Width, Height, Format, Data));
  }
  ~TTestImage() { ReleaseImageData(Data); }
  TTestImage(const TTestImage&) = delete;
  TTestImage& operator=(const TTestImage&) = delete;

  uint8_t* Bytes() const { return static_cast<uint8_t*>(Data.Bits); }
  uint8_t& Byte(int32_t Index) const { return Bytes()[Index]; }
  int32_t Bpp() const { return GetFormatInfo(Data.Format)->BytesPerPixel; }
  uint8_t* Pixel(int32_t X, int32_t Y) const { return Bytes() + (size_t(Y) * Data.Width + X) * Bpp(); }
  std::vector<uint8_t> Copy() const { return {Bytes(), Bytes() + Data.Size}; }
  void Assign(const std::vector<uint8_t>& Bytes) const {
    ASSERT_EQ(size_t(Data.Size), Bytes.size());
    std::memcpy(Data.Bits, Bytes.data(), Bytes.size());
  }
  bool SameBits(const TTestImage& Other) const {
    return Data.Size == Other.Data.Size && std::memcmp(Data.Bits, Other.Data.Bits, size_t(Data.Size)) == 0;
  }
  // Gives every byte of the buffer a value that depends on its position.
  void FillPattern(uint8_t Seed = 1) const {
    for (int32_t I = 0; I < Data.Size; ++I) Bytes()[I] = uint8_t(Seed + I * 7);
  }

  // A8R8G8B8 pixels as 0xAARRGGBB values: by value, or as a reference into the buffer.
  void SetArgb(int32_t X, int32_t Y, uint32_t Argb) const { std::memcpy(Pixel(X, Y), &Argb, 4); }
  uint32_t Argb(int32_t X, int32_t Y) const {
    uint32_t V;
    std::memcpy(&V, Pixel(X, Y), 4);
    return V;
  }
  uint32_t& ARGB(int32_t X, int32_t Y) const { return static_cast<uint32_t*>(Data.Bits)[Y * Data.Width + X]; }
  void FillARGB(uint32_t Value) const {
    for (int32_t I = 0; I < Data.Width * Data.Height; ++I) static_cast<uint32_t*>(Data.Bits)[I] = Value;
  }
  // A32R32G32B32F pixels.
  TColorFPRec& FP(int32_t X, int32_t Y) const { return static_cast<TColorFPRec*>(Data.Bits)[Y * Data.Width + X]; }
  void FillFP(const TColorFPRec& Value) const {
    for (int32_t I = 0; I < Data.Width * Data.Height; ++I) static_cast<TColorFPRec*>(Data.Bits)[I] = Value;
  }
};
