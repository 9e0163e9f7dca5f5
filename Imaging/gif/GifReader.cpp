// The block loop of the GIF reader. It is lenient the way long-standing GIF readers are: stray
// bytes before the first block are skipped, a damaged frame is dropped while the frames around
// it are kept, and the end of the input anywhere reads as the trailer.
#include "gif/GifReader.h"

#include <algorithm>
#include <cstring>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "gif/GifLzw.h"

namespace {

constexpr int32_t ScreenDescriptorSize = 13;
constexpr int32_t ImageDescriptorSize = 9;
constexpr int32_t ApplicationIdSize = 11; // identifier (8) and authentication code (3)

int32_t ColorTableSize(uint8_t Packed) { return 2 << (Packed & 7); }

uint16_t LittleEndian16(const uint8_t* Bytes) { return uint16_t(Bytes[0] | (Bytes[1] << 8)); }

bool IsBlockId(uint8_t Id) {
  return Id == GifExtensionIntroducer || Id == GifImageSeparator || Id == GifTrailer;
}

bool IsExtensionLabel(uint8_t Id) {
  return Id == GifGraphicControlLabel || Id == GifApplicationLabel || Id == GifCommentLabel ||
         Id == GifPlainTextLabel;
}

// The two application extensions that carry a loop count.
bool IsLoopingExtension(const uint8_t* Id) {
  return std::memcmp(Id, "NETSCAPE2.0", ApplicationIdSize) == 0 ||
         std::memcmp(Id, "ANIMEXTS1.0", ApplicationIdSize) == 0;
}

} // namespace

TGifReader::TGifReader(TIOHandle Handle, TDynImageDataArray& Images, TMetadata& Metadata)
    : FHandle(Handle), FIO(CurrentIO()), FImages(Images), FMetadata(Metadata) {}

int32_t TGifReader::ReadBytes(void* Buffer, int32_t Count) {
  return FIO.Read(FHandle, Buffer, Count);
}

uint8_t TGifReader::ReadBlockId() {
  uint8_t Id = 0;
  return ReadBytes(&Id, 1) == 1 ? Id : GifTrailer;
}

void TGifReader::SkipSubBlocks() {
  uint8_t Size = 0;
  while (ReadBytes(&Size, 1) == 1 && Size != 0) FIO.Seek(FHandle, Size, SeekFromCurrent);
}

void TGifReader::ReadColorTable(int32_t Entries, TGifPalette& Palette) {
  uint8_t Rgb[256 * 3] = {};
  ReadBytes(Rgb, Entries * 3);
  Palette.fill(TColor32Rec{});
  for (int32_t I = 0; I < Entries; ++I) {
    Palette[I].R = Rgb[I * 3];
    Palette[I].G = Rgb[I * 3 + 1];
    Palette[I].B = Rgb[I * 3 + 2];
    Palette[I].A = 255;
  }
}

void TGifReader::ReadFile() {
  FImages.clear();
  FGlobalPalette.fill(TColor32Rec{});
  uint8_t Header[ScreenDescriptorSize] = {};
  ReadBytes(Header, ScreenDescriptorSize);
  FScreenWidth = LittleEndian16(Header + 6);
  FScreenHeight = LittleEndian16(Header + 8);
  const uint8_t Packed = Header[10];
  FBackIndex = Header[11];
  FGlobalTableSize = ColorTableSize(Packed);
  FHasGlobalTable = (Packed & 0x80) != 0;
  if (FHasGlobalTable) ReadColorTable(FGlobalTableSize, FGlobalPalette);
  FCompositionWidth = FScreenWidth;
  FCompositionHeight = FScreenHeight;

  uint8_t BlockId = ReadBlockId();
  while (BlockId != GifTrailer) {
    while (!IsBlockId(BlockId)) BlockId = ReadBlockId(); // stray bytes before the first block
    ReadExtensions(BlockId);
    if (BlockId == GifImageSeparator) ReadImageFrame();
    // Anything but a block id here ends the file: the data after it cannot be trusted. Even a
    // trailer right after extensions only ends the loop through this read.
    BlockId = ReadBlockId();
    if (!IsBlockId(BlockId)) BlockId = GifTrailer;
  }
}

void TGifReader::ReadExtensions(uint8_t& BlockId) {
  FHasGraphicControl = false;
  FHasLoopingExtension = false;
  while (BlockId == GifExtensionIntroducer) {
    HandleExtension(ReadBlockId());
    // Some writers leave out the introducer between extensions; a bare label continues the run.
    BlockId = ReadBlockId();
    while (IsExtensionLabel(BlockId)) {
      HandleExtension(BlockId);
      BlockId = ReadBlockId();
    }
  }
}

void TGifReader::HandleExtension(uint8_t Label) {
  if (Label == GifGraphicControlLabel) {
    uint8_t Record[6] = {};
    ReadBytes(Record, sizeof(Record));
    FGraphicControl.BlockSize = Record[0];
    FGraphicControl.Packed = Record[1];
    FGraphicControl.Delay = LittleEndian16(Record + 2);
    FGraphicControl.TransparentIndex = Record[4];
    FGraphicControl.Terminator = Record[5];
    FHasGraphicControl = true;
  } else if (Label == GifApplicationLabel && !FHasLoopingExtension) {
    ReadApplicationExtension();
  } else {
    // Comments, plain text, a second looping extension in the same run, unknown labels.
    SkipSubBlocks();
  }
}

void TGifReader::ReadApplicationExtension() {
  uint8_t BlockSize = 0;
  if (ReadBytes(&BlockSize, 1) != 1) return;
  if (BlockSize < ApplicationIdSize) {
    // Too short to hold an identifier: skip it as sub-blocks, its size byte being the first.
    FIO.Seek(FHandle, -1, SeekFromCurrent);
    SkipSubBlocks();
    return;
  }
  uint8_t Id[ApplicationIdSize] = {};
  const int32_t IdBytes = std::max(ReadBytes(Id, ApplicationIdSize), 0);
  if (IdBytes == ApplicationIdSize && IsLoopingExtension(Id)) {
    ReadLoopingData();
    SkipSubBlocks();
    FHasLoopingExtension = true;
  } else {
    // Back to the block size byte, by what was actually read: in a file cut inside the
    // identifier a fixed step back would land before the extension and read it forever.
    FIO.Seek(FHandle, -(IdBytes + 1), SeekFromCurrent);
    SkipSubBlocks();
  }
}

void TGifReader::ReadLoopingData() {
  uint8_t Remaining = 0;
  ReadBytes(&Remaining, 1);
  while (Remaining > 0) {
    const uint8_t EntryId = ReadBlockId();
    --Remaining;
    if (EntryId == 1 && Remaining >= 2) {
      uint8_t Bytes[2] = {};
      ReadBytes(Bytes, 2);
      Remaining -= 2;
      int16_t Loops = int16_t(LittleEndian16(Bytes));
      // The file stores repeats after the first play; the metadata counts plays (0: forever).
      // The sum wraps in 16 bits like the stored value does.
      if (Loops > 0) Loops = int16_t(uint16_t(Loops) + 1);
      FMetadata.SetMetaItem("AnimationLoops", int32_t(Loops), 0);
    } else if (EntryId == 2 && Remaining >= 2) {
      FIO.Seek(FHandle, 2, SeekFromCurrent); // buffering size, not used
      Remaining -= 2;
    }
  }
}

void TGifReader::CheckKeptPixels(int32_t Index, int64_t FramePixels) const {
  // Checking each frame alone is not enough: a frame costs a few bytes of file however large it
  // is (a frame of size 0 takes the logical screen, and an early end code leaves its pixels 0),
  // so a tiny file of many full-screen frames could still claim gigabytes.
  const int64_t Total = FKeptPixels + FramePixels;
  if (Total > MaxPixelCount)
    RaiseImagingError("GIF animation of %d frames with %.0n pixels in total exceeds the pixel-count limit of %.0n "
                      "pixels (option MaxPixelCount).",
                      {Index + 1, double(Total), double(MaxPixelCount)});
}

void TGifReader::DropLastFrame() {
  FKeptPixels -= int64_t(FImages.back().Width) * FImages.back().Height;
  ReleaseImageData(FImages.back());
  FImages.pop_back();
}

void TGifReader::ReadImageFrame() {
  const int32_t Index = int32_t(FImages.size());
  FImages.emplace_back();
  FFrameInfos.resize(size_t(Index) + 1);
  TFrameInfo& Info = FFrameInfos[size_t(Index)];
  Info = TFrameInfo{};
  TGifPalette LocalPalette{};

  uint8_t Descriptor[ImageDescriptorSize] = {};
  ReadBytes(Descriptor, ImageDescriptorSize);
  const uint8_t Packed = Descriptor[8];
  Info.HasLocalPal = (Packed & 0x80) != 0;
  const bool Interlaced = (Packed & 0x40) != 0;
  Info.Left = LittleEndian16(Descriptor);
  Info.Top = LittleEndian16(Descriptor + 2);
  Info.Width = LittleEndian16(Descriptor + 4);
  Info.Height = LittleEndian16(Descriptor + 6);
  // Encoders that leave the size out (0) or overstate it mean the logical screen.
  if (Info.Width == 0 || Info.Width > FScreenWidth) Info.Width = FScreenWidth;
  if (Info.Height == 0 || Info.Height > FScreenHeight) Info.Height = FScreenHeight;
  Info.BackIndex = FBackIndex;

  TImageData& Frame = FImages.back();
  if (Info.Width == 0 || Info.Height == 0)
    RaiseImagingError("GIF frame %d has no pixels: its size and the logical screen size are both %d x %d.",
                      {Index, Info.Width, Info.Height});
  CheckPixelCountLimit(Info.Width, Info.Height, "GIF frame");
  CheckKeptPixels(Index, int64_t(Info.Width) * Info.Height);
  if (!CreateImageData(Info.Width, Info.Height, TImageFormat::Index8, Frame))
    RaiseImagingError("Could not create GIF frame %d.", {Index});
  FKeptPixels += int64_t(Info.Width) * Info.Height;

  if (Info.HasLocalPal) ReadColorTable(ColorTableSize(Packed), LocalPalette);
  if (Info.HasLocalPal)
    std::memcpy(Frame.Palette, LocalPalette.data(), sizeof(LocalPalette));
  else if (FHasGlobalTable)
    std::memcpy(Frame.Palette, FGlobalPalette.data(), sizeof(FGlobalPalette));
  else
    FillBitFieldPalette(Frame.Palette, FGlobalTableSize, 3, 3, 2, 255);

  // A frame starting this far outside the screen marks a damaged file. What follows is not
  // read as this frame's data: the next byte (its minimum code size) is taken as a block id,
  // which normally ends the load with the frames read so far.
  if (Info.Left > FScreenWidth + 1 || Info.Top > FScreenHeight + 1) {
    DropLastFrame();
    return;
  }
  FCompositionWidth = std::max(FCompositionWidth, Info.Left + Info.Width);
  FCompositionHeight = std::max(FCompositionHeight, Info.Top + Info.Height);

  if (FHasGraphicControl) {
    Info.HasTransparency = (FGraphicControl.Packed & 1) != 0;
    Info.Disposal = TDisposalMethod((FGraphicControl.Packed >> 2) & 7);
    if (Info.HasTransparency) {
      Info.TransIndex = FGraphicControl.TransparentIndex;
      Frame.Palette[Info.TransIndex].A = 0;
    }
    FMetadata.SetMetaItem("FrameDelay", int32_t(FGraphicControl.Delay) * 10, Index);
  }

  try {
    TGifDataBlocks Data;
    CollectImageDataBlocks(FHandle, Data);
    DecodeLzwData(Data, Info.Width, Info.Height, Interlaced, static_cast<uint8_t*>(Frame.Bits));
  } catch (const EBaseException&) {
    // Bad data costs this frame only; the loop goes on with the next block.
    DropLastFrame();
  }
}
