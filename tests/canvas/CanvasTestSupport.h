// Small helpers of the canvas tests: an image record released on scope exit and direct access
// to its pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "ImagingCanvases.h"
#include "ImagingOperations.h"

class TTestImage {
public:
  TTestImage(int32_t Width, int32_t Height, TImageFormat Format) {
    EXPECT_TRUE(CreateImageData(Width, Height, Format, Data));
  }
  ~TTestImage() { ReleaseImageData(Data); }
  TTestImage(const TTestImage&) = delete;
  TTestImage& operator=(const TTestImage&) = delete;

  // A8R8G8B8 pixels as 0xAARRGGBB values.
  uint32_t& ARGB(int32_t X, int32_t Y) { return static_cast<uint32_t*>(Data.Bits)[Y * Data.Width + X]; }
  // A32R32G32B32F pixels.
  TColorFPRec& FP(int32_t X, int32_t Y) { return static_cast<TColorFPRec*>(Data.Bits)[Y * Data.Width + X]; }
  uint8_t& Byte(int32_t Index) { return static_cast<uint8_t*>(Data.Bits)[Index]; }
  void FillARGB(uint32_t Value) {
    for (int32_t I = 0; I < Data.Width * Data.Height; ++I) static_cast<uint32_t*>(Data.Bits)[I] = Value;
  }
  void FillFP(const TColorFPRec& Value) {
    for (int32_t I = 0; I < Data.Width * Data.Height; ++I) static_cast<TColorFPRec*>(Data.Bits)[I] = Value;
  }
  bool SameBits(const TTestImage& Other) const {
    return Data.Size == Other.Data.Size && std::memcmp(Data.Bits, Other.Data.Bits, size_t(Data.Size)) == 0;
  }

  TImageData Data;
};

inline TColorFPRec FPColor(float R, float G, float B, float A) {
  TColorFPRec C;
  C.R = R;
  C.G = G;
  C.B = B;
  C.A = A;
  return C;
}

// Runs Body and returns the message of the exception of type E it raises ("" when none).
template <class E, class F> std::string MessageOf(F&& Body) {
  try {
    Body();
  } catch (const E& Error) {
    return Error.Message();
  }
  return "";
}
