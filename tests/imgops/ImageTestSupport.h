// Small helpers for the image operation tests: an owning image record and byte access.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "TestImage.h"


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
