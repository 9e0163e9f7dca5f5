#include "GifBlockWalker.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t ScreenDescriptorSize = 13; // with the signature
constexpr int32_t ImageDescriptorSize = 9;
constexpr int32_t GraphicControlSize = 6;    // block size, packed, delay, index, terminator
constexpr int32_t ApplicationIdSize = 11;    // identifier (8) and authentication code (3)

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

int32_t LibraryLoopPlays(uint16_t StoredRepeats) {
  int16_t Loops = int16_t(StoredRepeats);
  if (Loops > 0) Loops = int16_t(uint16_t(Loops) + 1);
  return Loops;
}

bool HasGifSignature(const uint8_t* Bytes, int32_t Count) {
  return Count >= 6 && std::memcmp(Bytes, "GIF", 3) == 0 &&
         (std::memcmp(Bytes + 3, "87a", 3) == 0 || std::memcmp(Bytes + 3, "89a", 3) == 0);
}

uint8_t TGifBlockWalker::ReadBlockId() {
  uint8_t Id = 0;
  return ReadBytes(&Id, 1) == 1 ? Id : GifTrailer;
}

void TGifBlockWalker::SkipSubBlocks() {
  uint8_t Size = 0;
  while (ReadBytes(&Size, 1) == 1 && Size != 0) FIO.Seek(FHandle, Size, SeekFromCurrent);
}

void ReadGifColorTable(const TIOTable& IO, TIOHandle Handle, int32_t Entries, TColor32Rec* Palette) {
  uint8_t Rgb[256 * 3] = {};
  IO.Read(Handle, Rgb, Entries * 3);
  std::fill_n(Palette, 256, TColor32Rec{});
  for (int32_t I = 0; I < Entries; ++I) {
    Palette[I].R = Rgb[I * 3];
    Palette[I].G = Rgb[I * 3 + 1];
    Palette[I].B = Rgb[I * 3 + 2];
    Palette[I].A = 255;
  }
}

bool TGifBlockWalker::ReadHeader() {
  FGlobalPalette.fill(TColor32Rec{});
  uint8_t Header[ScreenDescriptorSize] = {};
  const bool Complete = ReadBytes(Header, ScreenDescriptorSize) == ScreenDescriptorSize;
  FScreenWidth = LittleEndian16(Header + 6);
  FScreenHeight = LittleEndian16(Header + 8);
  const uint8_t Packed = Header[10];
  FBackIndex = Header[11];
  FGlobalTableSize = ColorTableSize(Packed);
  FHasGlobalTable = (Packed & 0x80) != 0;
  if (FHasGlobalTable) ReadColorTable(FGlobalTableSize, FGlobalPalette);
  return Complete;
}

void TGifBlockWalker::ReadBlocks() {
  uint8_t BlockId = ReadBlockId();
  while (BlockId != GifTrailer) {
    while (!IsBlockId(BlockId)) { // stray bytes before the first block
      BlockId = ReadBlockId();
      ++FStrayBytes;
    }
    ReadExtensions(BlockId);
    if (BlockId == GifImageSeparator) ReadImageBlock();
    // Anything but a block id here ends the file: the data after it cannot be trusted. Even a
    // trailer right after extensions only ends the loop through this read.
    BlockId = ReadBlockId();
    if (!IsBlockId(BlockId)) BlockId = GifTrailer;
  }
}

void TGifBlockWalker::ReadExtensions(uint8_t& BlockId) {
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

void TGifBlockWalker::HandleExtension(uint8_t Label) {
  if (Label == GifGraphicControlLabel) {
    uint8_t Record[GraphicControlSize] = {};
    ReadBytes(Record, GraphicControlSize);
    FGraphicControl.Packed = Record[1];
    FGraphicControl.Delay = LittleEndian16(Record + 2);
    FGraphicControl.TransparentIndex = Record[4];
    FHasGraphicControl = true;
  } else if (Label == GifApplicationLabel && !FHasLoopingExtension) {
    ReadApplicationExtension();
  } else {
    // Comments, plain text, a second looping extension in the same run, unknown labels.
    SkipSubBlocks();
  }
}

void TGifBlockWalker::ReadApplicationExtension() {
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

void TGifBlockWalker::ReadLoopingData() {
  uint8_t Remaining = 0;
  ReadBytes(&Remaining, 1);
  while (Remaining > 0) {
    const uint8_t EntryId = ReadBlockId();
    --Remaining;
    if (EntryId == 1 && Remaining >= 2) {
      uint8_t Bytes[2] = {};
      ReadBytes(Bytes, 2);
      Remaining -= 2;
      OnLoopCount(LittleEndian16(Bytes));
    } else if (EntryId == 2 && Remaining >= 2) {
      FIO.Seek(FHandle, 2, SeekFromCurrent); // buffering size, not used
      Remaining -= 2;
    }
  }
}

void TGifBlockWalker::ReadImageBlock() {
  uint8_t Descriptor[ImageDescriptorSize] = {};
  ReadBytes(Descriptor, ImageDescriptorSize);
  TGifImageBlock Block;
  const uint8_t Packed = Descriptor[8];
  Block.Left = LittleEndian16(Descriptor);
  Block.Top = LittleEndian16(Descriptor + 2);
  Block.Width = LittleEndian16(Descriptor + 4);
  Block.Height = LittleEndian16(Descriptor + 6);
  Block.StoredWidth = Block.Width;
  Block.StoredHeight = Block.Height;
  // Encoders that leave the size out (0) or overstate it mean the logical screen.
  if (Block.Width == 0 || Block.Width > FScreenWidth) Block.Width = FScreenWidth;
  if (Block.Height == 0 || Block.Height > FScreenHeight) Block.Height = FScreenHeight;
  Block.HasLocalPal = (Packed & 0x80) != 0;
  Block.LocalTableSize = ColorTableSize(Packed);
  Block.Interlaced = (Packed & 0x40) != 0;
  Block.OutsideScreen = Block.Left > FScreenWidth + 1 || Block.Top > FScreenHeight + 1;
  if (FHasGraphicControl) {
    Block.HasGraphicControl = true;
    Block.HasTransparency = (FGraphicControl.Packed & 1) != 0;
    Block.Disposal = TDisposalMethod((FGraphicControl.Packed >> 2) & 7);
    if (Block.HasTransparency) Block.TransIndex = FGraphicControl.TransparentIndex;
    Block.DelayMs = int32_t(FGraphicControl.Delay) * 10;
  }
  OnImage(Block);
}
