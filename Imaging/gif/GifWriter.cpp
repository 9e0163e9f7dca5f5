// Saving image lists as GIF89a animations. Every frame is written the same way: a graphic
// control extension with its delay only, a full 256-entry local colour table and the frame at
// (0, 0). Transparency and disposal are written only when asked for (SaveTransparency).
#include <algorithm>

#include "ImagingErrors.h"
#include "ImagingOperations.h"
#include "GifLzw.h"
#include "GifTypes.h"
#include "gif/ImagingGif.h"

namespace {

// Delay of a frame that has no "FrameDelay" item, in hundredths of a second.
constexpr uint16_t DefaultFrameDelay = 65;
constexpr uint8_t ScreenPackedNoGlobalTable = 0x70;  // colour resolution 7, no global table
constexpr uint8_t ImagePackedLocalTable256 = 0x87;   // local table of 256 entries, not interlaced
// Graphic control: disposal "restore to background" (bits 2-4), a transparent colour (bit 0).
constexpr uint8_t ControlPackedClearedTransparent = (2 << 2) | 1;

// The first palette entry of alpha 0, or -1.
int32_t TransparentEntry(const TImageData& Frame) {
  for (int32_t C = 0; C < 256; ++C)
    if (Frame.Palette[C].A == 0) return C;
  return -1;
}

void PutLittleEndian16(uint8_t* Bytes, uint16_t Value) {
  Bytes[0] = uint8_t(Value);
  Bytes[1] = uint8_t(Value >> 8);
}

} // namespace

void TGIFFileFormat::MaxFrameSize(const TDynImageDataArray& Images, uint16_t& Width,
                                  uint16_t& Height) const {
  Width = uint16_t(Images[size_t(FFirstIdx)].Width);
  Height = uint16_t(Images[size_t(FFirstIdx)].Height);
  for (int32_t I = FFirstIdx + 1; I <= FLastIdx; ++I) {
    Width = std::max(Width, uint16_t(Images[size_t(I)].Width));
    Height = std::max(Height, uint16_t(Images[size_t(I)].Height));
  }
}

void TGIFFileFormat::WriteLoopingExtension(const TIOTable& IO, TIOHandle Handle) const {
  if (!FMetadata->HasMetaItemForSaving("AnimationLoops", 0)) return;
  // The metadata counts plays, the file counts repeats after the first play; 0 is forever
  // in both.
  uint16_t LoopCount = uint16_t(MetaValueAsInt(FMetadata->GetSaveMetaById("AnimationLoops")));
  if (LoopCount != 0) --LoopCount;
  uint8_t Block[19] = {GifExtensionIntroducer, GifApplicationLabel, 11,
                       'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  PutLittleEndian16(Block + 16, LoopCount);
  IO.Write(Handle, Block, sizeof(Block));
}

uint16_t TGIFFileFormat::FrameDelayForSaving(int32_t ImageIndex) const {
  if (!FMetadata->HasMetaItemForSaving("FrameDelay", ImageIndex)) return DefaultFrameDelay;
  // Milliseconds to hundredths of a second.
  return uint16_t(MetaValueAsInt(FMetadata->GetSaveMetaByIdMulti("FrameDelay", ImageIndex)) / 10);
}

bool TGIFFileFormat::SaveImages(TIOHandle Handle, const TDynImageDataArray& Images, int32_t) {
  const TIOTable IO = CurrentIO();
  uint16_t ScreenWidth = 0;
  uint16_t ScreenHeight = 0;
  MaxFrameSize(Images, ScreenWidth, ScreenHeight);
  uint8_t Header[13] = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, ScreenPackedNoGlobalTable, 0, 0};
  PutLittleEndian16(Header + 6, ScreenWidth);
  PutLittleEndian16(Header + 8, ScreenHeight);
  IO.Write(Handle, Header, sizeof(Header));
  WriteLoopingExtension(IO, Handle);

  for (int32_t I = FFirstIdx; I <= FLastIdx; ++I) {
    TImageData Frame;
    bool MustBeFreed = false;
    if (!MakeCompatible(Images[size_t(I)], Frame, MustBeFreed)) continue;
    try {
      uint8_t Control[8] = {GifExtensionIntroducer, GifGraphicControlLabel, 4, 0, 0, 0, 0, 0};
      PutLittleEndian16(Control + 4, FrameDelayForSaving(I));
      // Cleared after showing, the frame's transparent pixels never show the frame before it.
      if (const int32_t Transparent = SaveTransparency() ? TransparentEntry(Frame) : -1; Transparent >= 0) {
        Control[3] = ControlPackedClearedTransparent;
        Control[6] = uint8_t(Transparent);
      }
      IO.Write(Handle, Control, sizeof(Control));

      uint8_t Descriptor[10] = {GifImageSeparator, 0, 0, 0, 0, 0, 0, 0, 0, ImagePackedLocalTable256};
      PutLittleEndian16(Descriptor + 5, uint16_t(Frame.Width));
      PutLittleEndian16(Descriptor + 7, uint16_t(Frame.Height));
      IO.Write(Handle, Descriptor, sizeof(Descriptor));

      uint8_t ColorTable[256 * 3];
      for (int32_t C = 0; C < 256; ++C) {
        ColorTable[C * 3] = Frame.Palette[C].R;
        ColorTable[C * 3 + 1] = Frame.Palette[C].G;
        ColorTable[C * 3 + 2] = Frame.Palette[C].B;
      }
      IO.Write(Handle, ColorTable, sizeof(ColorTable));

      EncodeLzwData(IO, Handle, static_cast<const uint8_t*>(Frame.Bits), Frame.Width, Frame.Height,
                    8, false);
    } catch (...) {
      if (MustBeFreed) ReleaseImageData(Frame);
      throw;
    }
    if (MustBeFreed) ReleaseImageData(Frame);
  }
  const uint8_t Trailer = GifTrailer;
  IO.Write(Handle, &Trailer, 1);
  return true;
}

void TGIFFileFormat::ConvertToSaveable(TImageData& Image, const TImageFormatInfo&) {
  ConvertImageData(Image, TImageFormat::Index8);
}
