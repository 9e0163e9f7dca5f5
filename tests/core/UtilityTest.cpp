/*
 * Checks the small helpers. Clipping adjusts its coordinate arguments in place, and fitting keeps
 * the aspect ratio and centres the result. Fills take a byte count. The rest cover CRC-32 updates,
 * byte reversal, wildcards, extensions, a power function, overflow-checked multiplication and
 * four-character codes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ImagingUtility.h"

namespace {

TEST(Clipping, FillRect) {
  // TRect values are left, top, right, bottom. A fill from x -5 with width 10 loses 5 pixels on
  // the left. A fill starting at 10, past the right edge at 8, keeps its x and gets width 0.
  struct Case { int32_t X, Y, W, H; TRect Clip; int32_t EX, EY, EW, EH; } Cases[] = {
      {-5, 0, 10, 10, {0, 0, 8, 8}, 0, 0, 5, 8},
      {10, 0, 5, 5, {0, 0, 8, 8}, 10, 0, 0, 5},
      {2, 2, 3, 3, {0, 0, 8, 8}, 2, 2, 3, 3},
  };
  for (auto& C : Cases) {
    ClipFillRect(C.X, C.Y, C.W, C.H, C.Clip);
    EXPECT_EQ(std::tie(C.X, C.Y, C.W, C.H), std::tie(C.EX, C.EY, C.EW, C.EH));
  }
}

TEST(Clipping, CopyRectNegativeDestination) {
  int32_t SrcX = 0, SrcY = 0, W = 10, H = 1, DstX = -3, DstY = 0;
  // Three destination pixels lie left of 0, so the source x moves by 3 and the width becomes 10 -
  // 3 = 7, which fits the clip's 8.
  ClipCopyRect(SrcX, SrcY, W, H, DstX, DstY, 20, 1, {0, 0, 8, 1});
  EXPECT_EQ(DstX, 0);
  EXPECT_EQ(SrcX, 3);
  EXPECT_EQ(W, 7);
}

TEST(Clipping, StretchRectKeepsScale) {
  int32_t SrcX = 0, SrcY = 0, SrcW = 10, SrcH = 1, DstX = -4, DstY = 0, DstW = 20, DstH = 1;
  // Ten source pixels stretched to 20 give a scale of 2. The 4 clipped destination pixels cost 2
  // source pixels, so the widths become 20 - 4 = 16 and 10 - 2 = 8.
  ClipStretchRect(SrcX, SrcY, SrcW, SrcH, DstX, DstY, DstW, DstH, 10, 1, {0, 0, 100, 1});
  EXPECT_EQ(DstX, 0);
  EXPECT_EQ(DstW, 16);
  EXPECT_EQ(SrcX, 2);
  EXPECT_EQ(SrcW, 8);
}

TEST(Fitting, RectInRect) {
  // 200 x 100 fitted into 50 x 50 scales by a quarter to 50 x 25. It is centred with top (50 - 25)
  // / 2 = 12 and bottom 12 + 25 = 37.
  EXPECT_EQ(FitRectInRect({0, 0, 200, 100}, {0, 0, 50, 50}), (TRect{0, 12, 50, 37}));
  EXPECT_EQ(FitRectInRect({0, 0, 100, 200}, {0, 0, 50, 50}), (TRect{12, 0, 37, 50}));
  TImageData Image;
  Image.Width = 200;
  Image.Height = 100;
  EXPECT_EQ(FitSizeInSize(Image, 50, 50), (TSize{50, 25}));
}

TEST(Fills, WordsAndDWordsRepeatLittleEndian) {
  uint8_t Buffer[7];
  // Counts are in bytes: 5 bytes hold two whole words and the low byte of a third.
  FillWords(Buffer, 5, 0x1234);
  EXPECT_EQ(std::memcmp(Buffer, "\x34\x12\x34\x12\x34", 5), 0);
  FillDWords(Buffer, 7, 0xAABBCCDD);
  EXPECT_EQ(std::memcmp(Buffer, "\xDD\xCC\xBB\xAA\xDD\xCC\xBB", 7), 0);
  FillBytes(Buffer, 0, 1); // nothing happens for an empty count
  EXPECT_EQ(Buffer[0], 0xDD);
}

TEST(Crc32, CheckValue) {
  // The caller seeds the value with all ones and inverts the result; UpdateCrc32 does neither.
  uint32_t Crc = 0xFFFFFFFF;
  UpdateCrc32(Crc, "123456789", 9);
  EXPECT_EQ(~Crc, 0xCBF43926u);
}

TEST(ByteOrder, Reversal) {
  uint8_t Words[] = {1, 2, 3, 4};
  ReverseWordBytes(Words, 2);
  EXPECT_EQ(std::memcmp(Words, "\x02\x01\x04\x03", 4), 0);
  // After the word swap the buffer is 2,1,4,3, which the dword reversal turns into 3,4,1,2.
  ReverseDWordBytes(Words, 1);
  EXPECT_EQ(std::memcmp(Words, "\x03\x04\x01\x02", 4), 0);
}

TEST(Wildcards, Matching) {
  // An empty mask matches everything and ? needs exactly one character. Repeated stars act as one,
  // and a star matches the empty string.
  struct Case { const char* Subject; const char* Mask; bool CaseSensitive; bool Expected; } Cases[] = {
      {"photo.GIF", "*.gif", false, true}, {"photo.GIF", "*.gif", true, false},
      {"ab", "ab?", false, false},         {"ab", "", false, true},
      {"ab", "a*", false, true},           {"abc", "a**c", false, true},
      {"", "*", false, true},              {"x.png", "*.gif", false, false},
      {"a.b.gif", "*.?if", false, true},
  };
  for (auto& C : Cases) EXPECT_EQ(WildcardMatch(C.Subject, C.Mask, C.CaseSensitive), C.Expected) << C.Subject << " " << C.Mask;
}

TEST(Paths, MaskExtension) {
  // A dot in a directory name, after either separator, is not an extension; only the last dot of
  // the file name counts.
  EXPECT_EQ(MaskExtension("C:\\dir.x\\file"), "");
  EXPECT_EQ(MaskExtension("/dir.x/file"), "");
  EXPECT_EQ(MaskExtension("a.b.png"), ".png");
}

TEST(Math, FloatPowerAndCheckedMul) {
  EXPECT_EQ(FloatPower(0, 2), 0.0f);
  EXPECT_EQ(FloatPower(0, 0), 1.0f);
  EXPECT_NEAR(FloatPower(2, 3), 8.0f, 1e-5);
  size_t R = 7;
  // On overflow CheckedMul returns false and leaves the result untouched.
  EXPECT_FALSE(CheckedMul(SIZE_MAX / 2, 3, R));
  EXPECT_EQ(R, 7u);
  EXPECT_TRUE(CheckedMul(1000, 1000, R));
  EXPECT_EQ(R, 1000000u);
}

TEST(Chars, RoundTrip) {
  std::array<char, 4> Chars;
  // A three-letter string is padded with a zero byte to fill four characters.
  StringToChars("IHD", Chars);
  EXPECT_EQ(CharsToString(Chars), std::string("IHD\0", 4));
  std::array<char, 4> Same = Chars;
  EXPECT_TRUE(SameBytes4(Chars.data(), Same.data()));
}

} // namespace
