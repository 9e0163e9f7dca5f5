// Small helpers for the image operation tests: an owning image record and byte access.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ImagingFormatTable.h"
#include "ImagingOperations.h"

// An image record released at the end of the test, also when an assertion fails.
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
  int32_t Bpp() const { return GetFormatInfo(Data.Format)->BytesPerPixel; }
  uint8_t* Pixel(int32_t X, int32_t Y) const { return Bytes() + (size_t(Y) * Data.Width + X) * Bpp(); }
  std::vector<uint8_t> Copy() const { return {Bytes(), Bytes() + Data.Size}; }
  // Gives every byte of the buffer a value that depends on its position.
  void FillPattern(uint8_t Seed = 1) const {
    for (int32_t I = 0; I < Data.Size; ++I) Bytes()[I] = uint8_t(Seed + I * 7);
  }
  void SetArgb(int32_t X, int32_t Y, uint32_t Argb) const { std::memcpy(Pixel(X, Y), &Argb, 4); }
  uint32_t Argb(int32_t X, int32_t Y) const {
    uint32_t V;
    std::memcpy(&V, Pixel(X, Y), 4);
    return V;
  }
};

// Replaces every address (8 or more upper-case hex digits) by "ADDR" so texts can be compared.
inline std::string MaskAddresses(const std::string& Text) {
  auto IsHexDigit = [](char C) { return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F'); };
  std::string Masked;
  for (size_t I = 0; I < Text.size();) {
    size_t End = I;
    while (End < Text.size() && IsHexDigit(Text[End])) ++End;
    if (End - I >= 8) {
      Masked += "ADDR";
      I = End;
    } else if (End > I) {
      Masked.append(Text, I, End - I);
      I = End;
    } else {
      Masked += Text[I++];
    }
  }
  return Masked;
}
