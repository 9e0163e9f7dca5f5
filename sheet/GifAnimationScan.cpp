#include "GifAnimationScan.h"

#include <algorithm>
#include <cstring>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOptions.h"

namespace {

TColor32Rec OpaqueColor(const uint8_t* Rgb) {
  TColor32Rec C;
  C.R = Rgb[0];
  C.G = Rgb[1];
  C.B = Rgb[2];
  C.A = 255;
  return C;
}

constexpr int32_t ApplicationIdSize = 11; // identifier (8) and authentication code (3)

bool IsBlockId(uint8_t Id) { return Id == GifExtensionIntroducer || Id == GifImageSeparator || Id == GifTrailer; }
bool IsExtensionLabel(uint8_t Id) {
  return Id == GifGraphicControlLabel || Id == GifApplicationLabel || Id == GifCommentLabel || Id == GifPlainTextLabel;
}

// One walk over the blocks; the state the reader keeps per load.
class TGifBlockWalker {
public:
  TGifBlockWalker(const TIOTable& IO, TIOHandle Handle, TGifScan& Scan)
      : FIO(IO), FHandle(Handle), FScan(Scan), FInputSize(MeasureInput(IO, Handle)) {}

  void Walk();

private:
  // End of input reads as the trailer.
  uint8_t ReadBlockId() {
    uint8_t Id = 0;
    return FIO.Read(FHandle, &Id, 1) == 1 ? Id : GifTrailer;
  }
  int32_t ReadBytes(void* Buffer, int32_t Count) {
    std::memset(Buffer, 0, size_t(Count));
    return FIO.Read(FHandle, Buffer, Count);
  }
  void SkipSubBlocks() {
    while (FIO.Tell(FHandle) < FInputSize) {
      uint8_t Size = 0;
      if (FIO.Read(FHandle, &Size, 1) != 1 || Size == 0) break;
      FIO.Seek(FHandle, Size, SeekFromCurrent);
    }
  }
  void ReadExtensions();
  void HandleExtension(uint8_t Label);
  void ReadLoopingData();
  void ReadImageFrame();

  TIOTable FIO;
  TIOHandle FHandle;
  TGifScan& FScan;
  int32_t FInputSize;
  uint8_t FBlockId = GifTrailer;
  uint8_t FBackIndex = 0;
  uint8_t FGraphicControl[6] = {};
  bool FHasGraphicControl = false;
  bool FHasLoopingExtension = false;
};

void TGifBlockWalker::Walk() {
  uint8_t Header[13];
  if (ReadBytes(Header, 13) != 13) RaiseImagingError("The GIF header is incomplete.", {});
  FScan.ScreenWidth = Header[6] | (Header[7] << 8);
  FScan.ScreenHeight = Header[8] | (Header[9] << 8);
  FScan.HasGlobalTable = (Header[10] & 0x80) != 0;
  FScan.GlobalTableSize = 1 << ((Header[10] & 7) + 1);
  FBackIndex = Header[11];
  if (FScan.HasGlobalTable) {
    uint8_t Table[256 * 3];
    ReadBytes(Table, FScan.GlobalTableSize * 3);
    for (int32_t I = 0; I < FScan.GlobalTableSize; ++I)
      FScan.GlobalPalette[I] = OpaqueColor(Table + I * 3);
  }
  FScan.Width = FScan.ScreenWidth;
  FScan.Height = FScan.ScreenHeight;

  FBlockId = ReadBlockId();
  while (FBlockId != GifTrailer) {
    while (!IsBlockId(FBlockId)) FBlockId = ReadBlockId();
    ReadExtensions();
    if (FBlockId == GifImageSeparator) ReadImageFrame();
    FBlockId = ReadBlockId();
    if (!IsBlockId(FBlockId)) FBlockId = GifTrailer;
  }
}

void TGifBlockWalker::ReadExtensions() {
  FHasGraphicControl = false;
  FHasLoopingExtension = false;
  while (FBlockId == GifExtensionIntroducer) {
    HandleExtension(ReadBlockId());
    FBlockId = ReadBlockId();
    while (IsExtensionLabel(FBlockId)) {
      HandleExtension(FBlockId);
      FBlockId = ReadBlockId();
    }
  }
}

void TGifBlockWalker::HandleExtension(uint8_t Label) {
  if (Label == GifGraphicControlLabel) {
    ReadBytes(FGraphicControl, 6);
    FHasGraphicControl = true;
  } else if (Label == GifApplicationLabel && !FHasLoopingExtension) {
    uint8_t BlockSize = 0;
    if (ReadBytes(&BlockSize, 1) != 1) return; // the input ends after the label
    if (BlockSize < ApplicationIdSize) {
      // Too short to hold an identifier: skip it as sub-blocks, its size byte being the first.
      FIO.Seek(FHandle, -1, SeekFromCurrent);
      SkipSubBlocks();
      return;
    }
    char Ident[ApplicationIdSize];
    const int32_t IdBytes = std::max(ReadBytes(Ident, ApplicationIdSize), 0);
    if (IdBytes == ApplicationIdSize && (std::memcmp(Ident, "NETSCAPE2.0", ApplicationIdSize) == 0 ||
                                         std::memcmp(Ident, "ANIMEXTS1.0", ApplicationIdSize) == 0)) {
      ReadLoopingData();
      SkipSubBlocks();
      FHasLoopingExtension = true;
    } else {
      // Back to the block size byte by what was actually read: in a file cut inside the
      // identifier a fixed step back lands before the extension, which is then read forever.
      FIO.Seek(FHandle, -(IdBytes + 1), SeekFromCurrent);
      SkipSubBlocks();
    }
  } else {
    SkipSubBlocks();
  }
}

void TGifBlockWalker::ReadLoopingData() {
  uint8_t Size = 0;
  ReadBytes(&Size, 1);
  int32_t Remaining = Size;
  while (Remaining > 0) {
    const uint8_t Id = ReadBlockId();
    --Remaining;
    if (Id == 1 && Remaining >= 2) {
      uint8_t Bytes[2];
      ReadBytes(Bytes, 2);
      Remaining -= 2;
      int16_t Count = int16_t(Bytes[0] | (Bytes[1] << 8));
      // The file stores repeats; the core reports plays (repeats + 1) in 16-bit arithmetic.
      if (Count > 0) Count = int16_t(Count + 1);
      FScan.LoopCount = Count;
    } else if (Id == 2 && Remaining >= 2) {
      FIO.Seek(FHandle, 2, SeekFromCurrent);
      Remaining -= 2;
    }
  }
}

void TGifBlockWalker::ReadImageFrame() {
  uint8_t Descriptor[9];
  ReadBytes(Descriptor, 9);
  TGifFrameRecord Frame;
  Frame.Left = Descriptor[0] | (Descriptor[1] << 8);
  Frame.Top = Descriptor[2] | (Descriptor[3] << 8);
  Frame.Width = Descriptor[4] | (Descriptor[5] << 8);
  Frame.Height = Descriptor[6] | (Descriptor[7] << 8);
  Frame.HasLocalPal = (Descriptor[8] & 0x80) != 0;
  Frame.Interlaced = (Descriptor[8] & 0x40) != 0;
  Frame.LocalTableSize = 1 << ((Descriptor[8] & 7) + 1);
  if (Frame.Width == 0 || Frame.Width > FScan.ScreenWidth) Frame.Width = FScan.ScreenWidth;
  if (Frame.Height == 0 || Frame.Height > FScan.ScreenHeight) Frame.Height = FScan.ScreenHeight;
  Frame.BackIndex = FBackIndex;
  if (Frame.Width <= 0 || Frame.Height <= 0)
    RaiseImagingError("A GIF frame has a size of %d x %d pixels.", {Frame.Width, Frame.Height});
  CheckPixelCountLimit(Frame.Width, Frame.Height, "GIF frame");
  Frame.DataOffset = FIO.Tell(FHandle);
  if (Frame.HasLocalPal) FIO.Seek(FHandle, Frame.LocalTableSize * 3, SeekFromCurrent);

  // A frame placed far outside the screen ends the frames; the byte after it (its data's minimum
  // code size) is then read as the next block id by the caller.
  if (Frame.Left > FScan.ScreenWidth + 1 || Frame.Top > FScan.ScreenHeight + 1) return;

  FScan.Width = std::max(FScan.Width, Frame.Left + Frame.Width);
  FScan.Height = std::max(FScan.Height, Frame.Top + Frame.Height);
  CheckPixelCountLimit(FScan.Width, FScan.Height, "GIF animation");
  if (FHasGraphicControl) {
    Frame.HasTransparency = (FGraphicControl[1] & 1) != 0;
    Frame.Disposal = TDisposalMethod((FGraphicControl[1] >> 2) & 7);
    if (Frame.HasTransparency) Frame.TransIndex = FGraphicControl[4];
    Frame.Delay = (FGraphicControl[2] | (FGraphicControl[3] << 8)) * 10;
  }
  // The data: its minimum code size byte, then sub-blocks up to the terminator.
  uint8_t CodeSize = 0;
  if (FIO.Read(FHandle, &CodeSize, 1) == 1) SkipSubBlocks();
  FScan.Frames.push_back(Frame);
}

} // namespace

bool IsGifData(const TIOTable& IO, TIOHandle Handle) {
  char Signature[6];
  const int32_t Got = IO.Read(Handle, Signature, 6);
  if (Got > 0) IO.Seek(Handle, -Got, SeekFromCurrent);
  return Got == 6 && std::memcmp(Signature, "GIF", 3) == 0 &&
         (std::memcmp(Signature + 3, "87a", 3) == 0 || std::memcmp(Signature + 3, "89a", 3) == 0);
}

void ScanGifAnimation(const TIOTable& IO, TIOHandle Handle, TGifScan& Scan) {
  IO.Seek(Handle, 0, SeekFromStart);
  if (!IsGifData(IO, Handle)) RaiseImagingError("The data is not a GIF file.", {});
  TGifBlockWalker(IO, Handle, Scan).Walk();
}

void ReadGifFramePalette(const TIOTable& IO, TIOHandle Handle, const TGifScan& Scan,
                         const TGifFrameRecord& Frame, TColor32Rec (&Palette)[256]) {
  std::memset(Palette, 0, sizeof(Palette));
  IO.Seek(Handle, Frame.DataOffset, SeekFromStart);
  if (Frame.HasLocalPal) {
    uint8_t Table[256 * 3] = {};
    IO.Read(Handle, Table, Frame.LocalTableSize * 3);
    for (int32_t I = 0; I < Frame.LocalTableSize; ++I)
      Palette[I] = OpaqueColor(Table + I * 3);
  } else if (Scan.HasGlobalTable) {
    std::memcpy(Palette, Scan.GlobalPalette, sizeof(Palette));
  } else {
    FillBitFieldPalette(Palette, Scan.GlobalTableSize, 3, 3, 2, 255);
  }
  if (Frame.HasTransparency) Palette[Frame.TransIndex].A = 0;
}
