// Test-only file formats for exercising the framework before (and independently of) the real
// codecs. Registered by the io tests only.
//
// Layout: 4-byte magic ("TST1" single-image, "TSTM" multi-image), int32 image count, then per
// image int32 Width, Height, Format, Size and Size raw pixel bytes (little-endian host order).
#pragma once

#include <string>

#include "ImagingFileFormats.h"

class TTestFileFormat : public TImageFileFormat {
public:
  using TImageFileFormat::TImageFileFormat;

  // Widths the writer refuses with an EImagingError, to drive the failure paths.
  static constexpr int32_t UnwritableWidth = 13;
  // FrameDelay the loader records for image I: (I + 1) * 10.
  static int32_t FrameDelayOf(int32_t Index) { return (Index + 1) * 10; }

  // The protected protocol step, opened for tests.
  bool CallBeginSave(const TDynImageDataArray& Images, int32_t& Index) { return BeginSave(Images, Index); }
  int32_t FirstIdx() const { return FFirstIdx; }
  int32_t LastIdx() const { return FLastIdx; }

protected:
  void SetUpFormat() override;
  bool LoadImages(TIOHandle Handle, TDynImageDataArray& Images, bool OnlyFirstLevel) override;
  bool SaveImages(TIOHandle Handle, const TDynImageDataArray& Images, int32_t Index) override;
  void ConvertToSaveable(TImageData& Image, const TImageFormatInfo& Info) override;

public:
  bool TestFormat(TIOHandle Handle) override;

protected:
  virtual std::string Magic() const = 0;
};

// "*.tst1": one image per file.
class TTestSingleFormat : public TTestFileFormat {
public:
  using TTestFileFormat::TTestFileFormat;

protected:
  void SetUpFormat() override;
  std::string Magic() const override { return "TST1"; }
};

// "*.tstm,*.tsm2": several images per file.
class TTestMultiFormat : public TTestFileFormat {
public:
  using TTestFileFormat::TTestFileFormat;

protected:
  void SetUpFormat() override;
  std::string Magic() const override { return "TSTM"; }
};

// Declares load and save support but implements neither, so the base operations answer.
// Recognises data starting with "BARE".
class TTestBareFormat : public TImageFileFormat {
public:
  using TImageFileFormat::TImageFileFormat;
  bool TestFormat(TIOHandle Handle) override;

protected:
  void SetUpFormat() override;
};

// Registers the formats above once per test program.
void RegisterTestFileFormats();
TTestSingleFormat& TestSingleFormat();
TTestMultiFormat& TestMultiFormat();
TTestBareFormat& TestBareFormat();

// The bytes of a test file holding Images in the given magic.
std::string MakeTestFileBytes(const std::string& Magic, const TDynImageDataArray& Images);
