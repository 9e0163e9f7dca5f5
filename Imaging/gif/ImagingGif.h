// The GIF file-format handler: GIF87a and GIF89a files load as one image per frame (composed
// into full-size A8R8G8B8 frames unless LoadAnimated is switched off) and image lists save as
// GIF89a animations.
//
// The work is split by phase: GifReader (blocks and frames), GifLzw (image data coding),
// GifComposition (applying disposal and transparency) and GifWriter (saving).
#pragma once

#include <cstdint>

#include "ImagingFileFormats.h"

class TGIFFileFormat : public TImageFileFormat {
public:
  using TImageFileFormat::TImageFileFormat;

  // Accepts data that starts with "GIF87a" or "GIF89a"; the handle's position is kept.
  bool TestFormat(TIOHandle Handle) override;

  // On (the default): frames come out composed. Off: the raw Index8
  // frames at their own sizes. Bound to option GifLoadAnimatedOption.
  bool LoadAnimated() const { return FLoadAnimated != 0; }
  void SetLoadAnimated(bool Value) { FLoadAnimated = Value ? OptionTrue : 0; }

protected:
  void SetUpFormat() override;
  // Reads every frame; OnlyFirstLevel is ignored.
  bool LoadImages(TIOHandle Handle, TDynImageDataArray& Images, bool OnlyFirstLevel) override;
  // Writes FFirstIdx..FLastIdx as frames at (0, 0), each with its own colour table.
  bool SaveImages(TIOHandle Handle, const TDynImageDataArray& Images, int32_t Index) override;
  void ConvertToSaveable(TImageData& Image, const TImageFormatInfo& Info) override;

private:
  // Helpers of the writer (GifWriter.cpp).
  void MaxFrameSize(const TDynImageDataArray& Images, uint16_t& Width, uint16_t& Height) const;
  void WriteLoopingExtension(const TIOTable& IO, TIOHandle Handle) const;
  uint16_t FrameDelayForSaving(int32_t ImageIndex) const;

  int32_t FLoadAnimated = OptionTrue; // 32-bit boolean: 0 false, anything else true
};

// Module start-up: adds the handler to the framework's list (after PNG).
void RegisterGifFileFormat();
