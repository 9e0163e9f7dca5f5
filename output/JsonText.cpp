/*
 * Validates UTF-8 and writes JSON string literals. IsValidUtf8 and JsonString both pass ASCII
 * bytes straight through and ask Utf8SequenceLength how long the multi-byte sequence at a lead
 * byte is, so they accept exactly the same sequences.
 */
#include "JsonText.h"

#include <cstdio>

namespace {

// Length of the well-formed UTF-8 sequence starting at Text[At], or 0 when it is not one
// (overlong forms, surrogates and values beyond U+10FFFF included, as RFC 3629 rules).
size_t Utf8SequenceLength(const std::string& Text, size_t At) {
  const auto Byte = [&](size_t I) { return static_cast<unsigned char>(Text[I]); };
  const unsigned char Lead = Byte(At);
  size_t Length;
  // The lead byte narrows the second byte: E0 needs A0 or more (no overlong forms), ED at most 9F
  // (no surrogates), F0 at least 90, and F4 at most 8F (nothing past U+10FFFF).
  unsigned char Low = 0x80, High = 0xBF; // allowed range of the second byte
  if (Lead >= 0xC2 && Lead <= 0xDF) Length = 2;
  else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    if (Lead == 0xE0) Low = 0xA0;
    if (Lead == 0xED) High = 0x9F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is not well-formed.
  if (At + Length > Text.size()) return 0;
  if (Byte(At + 1) < Low || Byte(At + 1) > High) return 0;
  for (size_t I = 2; I < Length; ++I)
    if (Byte(At + I) < 0x80 || Byte(At + I) > 0xBF) return 0;
  return Length;
}

} // namespace

bool IsValidUtf8(const std::string& Text) {
  for (size_t I = 0; I < Text.size();) {
    if (static_cast<unsigned char>(Text[I]) < 0x80) {
      ++I;
      continue;
    }
    const size_t Length = Utf8SequenceLength(Text, I);
    if (Length == 0) return false;
    I += Length;
  }
  return true;
}

std::string JsonString(const std::string& Text) {
  std::string Out = "\"";
  for (size_t I = 0; I < Text.size();) {
    const unsigned char C = static_cast<unsigned char>(Text[I]);
    if (C >= 0x80) {
      const size_t Length = Utf8SequenceLength(Text, I);
      if (Length == 0) {
        // Only the bad byte is replaced and the scan moves on by one byte, so a cut-off three-byte
        // sequence E2 82 gives two replacement characters.
        Out += "\\ufffd";
        ++I;
      } else {
        Out.append(Text, I, Length);
        I += Length;
      }
      continue;
    }
    switch (C) {
      case '"': Out += "\\\""; break;
      case '\\': Out += "\\\\"; break;
      case '\n': Out += "\\n"; break;
      case '\r': Out += "\\r"; break;
      case '\t': Out += "\\t"; break;
      default:
        if (C < 0x20 || C == 0x7F) {
          char Escape[8];
          std::snprintf(Escape, sizeof(Escape), "\\u%04x", C);
          Out += Escape;
        } else {
          Out += char(C);
        }
    }
    ++I;
  }
  return Out + "\"";
}

std::string JsonStringArray(const std::vector<std::string>& Texts) {
  std::string Array = "[";
  for (size_t I = 0; I < Texts.size(); ++I) Array += (I ? ", " : "") + JsonString(Texts[I]);
  return Array + "]";
}
