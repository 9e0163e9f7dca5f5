// Small helpers of the canvas tests: colours, expected messages and pixel checks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "ImagingCanvases.h"
#include "ImagingOperations.h"
#include "TestImage.h"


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
