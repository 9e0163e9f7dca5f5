// Creating, releasing, cloning, converting and describing image records.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ImageTestSupport.h"
#include "ImagingErrors.h"
#include "ImagingUtility.h"

namespace {

struct TCreateCase {
  int32_t Width, Height;
  TImageFormat Format;
  int32_t ExpectedWidth, ExpectedHeight;
  TImageFormat ExpectedFormat;
  int32_t ExpectedSize;
  bool HasPalette;
};

class CreateImageDataTest : public testing::TestWithParam<TCreateCase> {};

TEST_P(CreateImageDataTest, GivesZeroFilledImageOfTheFormatsSize) {
  const TCreateCase& Case = GetParam();
  TTestImage Image(Case.Width, Case.Height, Case.Format);
  EXPECT_EQ(Image.Data.Width, Case.ExpectedWidth);
  EXPECT_EQ(Image.Data.Height, Case.ExpectedHeight);
  EXPECT_EQ(Image.Data.Format, Case.ExpectedFormat);
  ASSERT_EQ(Image.Data.Size, Case.ExpectedSize);
  EXPECT_TRUE(std::all_of(Image.Bytes(), Image.Bytes() + Image.Data.Size, [](uint8_t B) { return B == 0; }));
  ASSERT_EQ(Image.Data.Palette != nullptr, Case.HasPalette);
  if (Case.HasPalette) {
    for (int I = 0; I < 256; ++I) EXPECT_EQ(Image.Data.Palette[I].Color, 0u);
  }
  EXPECT_EQ(Image.Data.Tag, nullptr);
}

using F = TImageFormat;
INSTANTIATE_TEST_SUITE_P(Formats, CreateImageDataTest,
                         testing::Values(TCreateCase{10, 10, F::Default, 10, 10, F::A8R8G8B8, 400, false},
                                         TCreateCase{10, 10, F::Index8, 10, 10, F::Index8, 100, true},
                                         TCreateCase{5, 5, F::DXT1, 8, 8, F::DXT1, 32, false},
                                         TCreateCase{9, 3, F::Binary, 9, 3, F::Binary, 6, false},
                                         TCreateCase{3, 2, F::A32R32G32B32F, 3, 2, F::A32R32G32B32F, 96, false}));

TEST(CreateImageData, BrokenPreconditionsLeaveTheRecordAsItWas) {
  TTestImage Image(2, 2, F::Gray8);
  const TImageData Before = Image.Data;
  EXPECT_THROW(CreateImageData(0, 10, F::Gray8, Image.Data), EAssertionFailed);
  EXPECT_THROW(CreateImageData(10, -1, F::Gray8, Image.Data), EAssertionFailed);
  EXPECT_THROW(CreateImageData(10, 10, TImageFormat(11), Image.Data), EAssertionFailed);
  EXPECT_EQ(Image.Data.Bits, Before.Bits);
  EXPECT_EQ(Image.Data.Size, Before.Size);
}

TEST(CreateImageData, SizeBeyondTheRecordFailsWithClearedRecord) {
  TImageData Image;
  EXPECT_FALSE(CreateImageData(65536, 65536, F::A8R8G8B8, Image));
  EXPECT_EQ(Image.Format, F::Unknown);
  EXPECT_EQ(Image.Bits, nullptr);
}

TEST(ReleaseImageData, ClearedRecordStaysCleared) {
  TImageData Image;
  ReleaseImageData(Image);
  EXPECT_EQ(Image.Format, F::Unknown);
  EXPECT_EQ(Image.Bits, nullptr);
  EXPECT_EQ(Image.Size, 0);
}

TEST(CloneImageData, CopiesPixelsAndPaletteIntoNewBlocks) {
  TTestImage Source(4, 3, F::Index8);
  Source.FillPattern();
  Source.Data.Palette[7].Color = 0x11223344;
  Source.Data.Tag = &Source;
  TTestImage Clone(1, 1, F::Gray16); // released by the clone
  ASSERT_TRUE(CloneImageData(Source.Data, Clone.Data));
  EXPECT_NE(Clone.Data.Bits, Source.Data.Bits);
  EXPECT_NE(Clone.Data.Palette, Source.Data.Palette);
  EXPECT_EQ(Clone.Copy(), Source.Copy());
  EXPECT_EQ(Clone.Data.Palette[7].Color, 0x11223344u);
  EXPECT_EQ(Clone.Data.Tag, nullptr);
}

TEST(CloneImageData, RecordSharingTheSourcePixelsIsNotReleased) {
  TTestImage Source(3, 3, F::R8G8B8);
  Source.FillPattern();
  TImageData Alias = Source.Data; // shares the blocks
  TTestImage Clone;
  Clone.Data = Alias;
  ASSERT_TRUE(CloneImageData(Source.Data, Clone.Data));
  EXPECT_NE(Clone.Data.Bits, Source.Data.Bits);
  EXPECT_EQ(Clone.Copy(), Source.Copy()); // the source is still alive (ASan would object)
}

TEST(CloneImageData, CloningARecordOntoItselfKeepsThePixels) {
  TTestImage Image(3, 2, F::A8R8G8B8);
  Image.FillPattern();
  const std::vector<uint8_t> Before = Image.Copy();
  void* OldBits = Image.Data.Bits;
  ASSERT_TRUE(CloneImageData(Image.Data, Image.Data));
  EXPECT_EQ(Image.Copy(), Before);
  FreeBlock(OldBits); // a shared buffer is cleared, never released, by the clone
}

TEST(CloneImageData, InvalidSourceLeavesCloneAlone) {
  TImageData Invalid;
  TTestImage Clone(2, 2, F::Gray8);
  void* Bits = Clone.Data.Bits;
  EXPECT_FALSE(CloneImageData(Invalid, Clone.Data));
  EXPECT_EQ(Clone.Data.Bits, Bits);
}

TEST(ConvertImageData, SameDescriptionKeepsTheBlock) {
  TTestImage Image(2, 2, F::A8R8G8B8);
  Image.Data.Tag = &Image;
  void* Bits = Image.Data.Bits;
  EXPECT_TRUE(ConvertImageData(Image.Data, F::A8R8G8B8));
  EXPECT_TRUE(ConvertImageData(Image.Data, F::Default));
  EXPECT_EQ(Image.Data.Bits, Bits);
  EXPECT_EQ(Image.Data.Tag, &Image);
  Image.Data.Tag = nullptr;
}

TEST(ConvertImageData, RedBluePartnersExchangeFirstAndThirdWord) {
  TTestImage Image(2, 1, F::R16G16B16);
  const uint16_t Words[6] = {1, 2, 3, 0x1111, 0x2222, 0x3333};
  std::memcpy(Image.Bytes(), Words, sizeof Words);
  ASSERT_TRUE(ConvertImageData(Image.Data, F::B16G16R16));
  EXPECT_EQ(Image.Data.Format, F::B16G16R16);
  uint16_t Result[6];
  std::memcpy(Result, Image.Bytes(), sizeof Result);
  EXPECT_EQ(std::vector<uint16_t>(Result, Result + 6), (std::vector<uint16_t>{3, 2, 1, 0x3333, 0x2222, 0x1111}));
}

TEST(ConvertImageData, OrdinaryConversionKeepsSizeAndTag) {
  TTestImage Image(3, 1, F::A8R8G8B8);
  Image.SetArgb(0, 0, 0xFF0A141E);
  Image.Data.Tag = &Image;
  ASSERT_TRUE(ConvertImageData(Image.Data, F::A16R16G16B16));
  EXPECT_EQ(Image.Data.Size, 24);
  EXPECT_EQ(Image.Data.Tag, &Image);
  ASSERT_TRUE(ConvertImageData(Image.Data, F::A8R8G8B8));
  EXPECT_EQ(Image.Argb(0, 0), 0xFF0A141Eu);
  Image.Data.Tag = nullptr;
}

TEST(ConvertImageData, InvalidImageAnswersFalseAndUnknownTargetIsAPrecondition) {
  TImageData Invalid;
  EXPECT_FALSE(ConvertImageData(Invalid, F::Gray8));
  TTestImage Image(1, 1, F::Gray8);
  EXPECT_THROW(ConvertImageData(Image.Data, TImageFormat(300)), EAssertionFailed);
}

// ---- Faults while working: the operation's own text goes in front of the cause ----

// Installs, for one test, a copy of a format's description whose dimension rule raises. It
// stands for any fault raised while an operation works on a record of that format.
class TFailingDimensionRule {
public:
  explicit TFailingDimensionRule(TImageFormat Format)
      : FIndex(size_t(Format)), FSaved(FormatRegistry.at(FIndex)), FFailing(*FSaved) {
    FFailing.CheckDimensions = [](TImageFormat, int32_t&, int32_t&) {
      throw EImagingError("The dimension rule failed.");
    };
    FormatRegistry[FIndex] = &FFailing;
  }
  ~TFailingDimensionRule() { FormatRegistry[FIndex] = FSaved; }
  TFailingDimensionRule(const TFailingDimensionRule&) = delete;
  TFailingDimensionRule& operator=(const TFailingDimensionRule&) = delete;

private:
  size_t FIndex;
  PImageFormatInfo FSaved;
  TImageFormatInfo FFailing;
};

// Lowers the address-space limit to what the process uses now plus Headroom bytes, so that a
// large block cannot be allocated, as on a machine short of memory. Restored on scope exit.
class TAddressSpaceLimit {
public:
  explicit TAddressSpaceLimit(size_t Headroom) {
    getrlimit(RLIMIT_AS, &FSaved);
    size_t Pages = 0;
    if (FILE* Statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(Statm, "%zu", &Pages) != 1) Pages = 0;
      std::fclose(Statm);
    }
    rlimit Limit = FSaved;
    Limit.rlim_cur = rlim_t(Pages * size_t(sysconf(_SC_PAGESIZE)) + Headroom);
    FActive = Pages > 0 && (FSaved.rlim_max == RLIM_INFINITY || Limit.rlim_cur <= FSaved.rlim_max) &&
              setrlimit(RLIMIT_AS, &Limit) == 0;
  }
  ~TAddressSpaceLimit() {
    if (FActive) setrlimit(RLIMIT_AS, &FSaved);
  }
  TAddressSpaceLimit(const TAddressSpaceLimit&) = delete;
  TAddressSpaceLimit& operator=(const TAddressSpaceLimit&) = delete;
  bool Active() const { return FActive; }

private:
  rlimit FSaved{};
  bool FActive = false;
};

// The sanitizers' allocator reports a failed allocation as a fatal error instead of answering
// null, so the out-of-memory cases only run in plain builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AllocationFailuresAreFatal = true;
#else
constexpr bool AllocationFailuresAreFatal = false;
#endif

// The class and the message (addresses masked) of what Operation raised.
struct TRaised {
  std::string Class, Message;
  friend bool operator==(const TRaised&, const TRaised&) = default;
};

std::ostream& operator<<(std::ostream& Out, const TRaised& R) { return Out << R.Class << ": " << R.Message; }

TRaised RaisedBy(const std::function<void()>& Operation) {
  try {
    Operation();
  } catch (const EOutOfMemory& E) {
    return {"EOutOfMemory", MaskAddresses(E.Message())};
  } catch (const EImagingError& E) {
    return {"EImagingError", MaskAddresses(E.Message())};
  } catch (const EBaseException& E) {
    return {"EBaseException", MaskAddresses(E.Message())};
  }
  return {"nothing raised", ""};
}

// The lifecycle operations re-raise what went wrong with their own text in front and keep the
// class of the exception. ReleaseImageData has no step that can fail (an invalid record is
// only cleared), so its text never shows.
TEST(FaultPrefixes, LifecycleOperationsPutTheirTextInFrontOfTheCause) {
  struct TCase {
    const char* Operation;
    TRaised Raised, Expected;
  };
  std::vector<TCase> Cases;

  {
    TFailingDimensionRule Failing(F::Gray16);
    TTestImage Image(2, 2, F::Gray8);
    Cases.push_back({"create",
                     RaisedBy([&] { CreateImageData(3, 2, F::Gray16, Image.Data); }),
                     {"EImagingError", "Error while creating image data with params: Width=3 Height=2 Format=Gray16. "
                                       "Exception Message: The dimension rule failed."}});
    // What it had allocated is gone and the record is clear.
    EXPECT_EQ(Image.Data.Bits, nullptr);
    EXPECT_EQ(Image.Data.Format, F::Unknown);
  }

  // 16384 x 8193 Gray8 pixels fit the record (128 MiB); as four floats each they would not.
  TTestImage Large(16384, 8193, F::Gray8);
  const std::string LargeText =
      "Image @ADDR info: Width = 16384px, Height = 8193px, Format = Gray8, Size = 131,088 KiB, Bits @ADDR, "
      "Palette @ADDR.";
  void* LargeBits = Large.Data.Bits;
  Cases.push_back({"convert", RaisedBy([&] { ConvertImageData(Large.Data, F::A32B32G32R32F); }),
                   {"EImagingError", "Error while converting image to format \"A32B32G32R32F\". " + LargeText +
                                         " Exception Message: An image of 16384 x 8193 pixels does not fit in 2 GiB "
                                         "as A32B32G32R32F."}});
  EXPECT_EQ(Large.Data.Bits, LargeBits); // a refused conversion leaves the image as it was
  EXPECT_EQ(Large.Data.Format, F::Gray8);

  if (!AllocationFailuresAreFatal) {
    TTestImage Clone;
    TImageData Created;
    TAddressSpaceLimit Limit(64 << 20);
    ASSERT_TRUE(Limit.Active());
    Cases.push_back({"clone", RaisedBy([&] { CloneImageData(Large.Data, Clone.Data); }),
                     {"EOutOfMemory",
                      "Error while cloning image. " + LargeText + " Exception Message: Out of memory"}});
    Cases.push_back({"create out of memory", RaisedBy([&] { CreateImageData(23000, 23000, F::A8R8G8B8, Created); }),
                     {"EOutOfMemory", "Error while creating image data with params: Width=23000 Height=23000 "
                                      "Format=A8R8G8B8. Exception Message: Out of memory"}});
    EXPECT_EQ(Created.Bits, nullptr);
  }

  for (const TCase& Case : Cases) EXPECT_EQ(Case.Raised, Case.Expected) << Case.Operation;
}

// A conversion into a special format that fails part-way (here the block-size rule raises; an
// image whose size, rounded up to whole blocks, no longer fits the record takes the same path
// through the resize) leaves the caller's image as it was, as a failed decode does.
TEST(ConvertImageData, FailedConversionIntoASpecialFormatLeavesTheImageAsItWas) {
  TTestImage Image(5, 3, F::A8R8G8B8);
  Image.FillPattern();
  const std::vector<uint8_t> Before = Image.Copy();
  {
    TFailingDimensionRule Failing(F::DXT1);
    EXPECT_THROW(ConvertImageData(Image.Data, F::DXT1), EImagingError);
  }
  ASSERT_TRUE(IsImageDataValid(Image.Data));
  EXPECT_EQ(Image.Data.Format, F::A8R8G8B8);
  EXPECT_EQ(Image.Copy(), Before);
}

TEST(DescribeImageData, ReportsSizeInBytesUpTo8192AndKiBAbove) {
  TTestImage Small(32, 32, F::A8R8G8B8);
  EXPECT_EQ(MaskAddresses(DescribeImageData(Small.Data)),
            "Image @ADDR info: Width = 32px, Height = 32px, Format = A8R8G8B8, Size = 4,096 B, Bits @ADDR, "
            "Palette @ADDR.");
  TTestImage Large(100, 100, F::A8R8G8B8);
  EXPECT_EQ(MaskAddresses(DescribeImageData(Large.Data)),
            "Image @ADDR info: Width = 100px, Height = 100px, Format = A8R8G8B8, Size = 39 KiB, Bits @ADDR, "
            "Palette @ADDR.");
  EXPECT_NE(DescribeImageData(Large.Data).find("Palette @00000000."), std::string::npos);
}

TEST(DescribeImageData, InvalidRecordIsReportedAsSuch) {
  TImageData Invalid;
  EXPECT_EQ(MaskAddresses(DescribeImageData(Invalid)),
            "Access violation encountered when getting info on image at address ADDR.");
}

} // namespace
