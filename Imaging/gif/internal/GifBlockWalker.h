// The block structure of a GIF file, walked the lenient way long-standing GIF readers walk it:
// stray bytes before the first block are skipped, extensions come in runs (a bare label
// continues a run), the first looping extension of a run gives the loop count, and the end of
// the input anywhere reads as the trailer. What to do with each image block is left to the
// subclass: the codec's reader decodes it, the sprite-sheet engine only notes where it is.
#pragma once
#include "GifInternalOnly.h"

#include <array>
#include <cstdint>

#include "ImagingIO.h"
#include "ImagingTypes.h"
#include "GifTypes.h"
#include "gif/ImagingGif.h"

// An image descriptor and the graphic control in force for it, as read.
struct TGifImageBlock {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0; // corrected: a size of 0 or beyond the logical screen means the screen
  int32_t Height = 0;
  int32_t StoredWidth = 0; // as the descriptor stores them
  int32_t StoredHeight = 0;
  bool HasLocalPal = false;
  int32_t LocalTableSize = 0; // entries
  bool Interlaced = false;
  // Placed this far outside the screen, the frame marks a damaged file: its data is not read,
  // and the byte after its colour table (the data's minimum code size) is taken as a block id.
  bool OutsideScreen = false;
  bool HasGraphicControl = false; // the fields below are 0 without one
  bool HasTransparency = false;
  TDisposalMethod Disposal = dmNoRemoval;
  int32_t TransIndex = 0;
  int32_t DelayMs = 0;
};

// The plays the library's "AnimationLoops" item reports for a stored repeat count: 0 forever,
// otherwise repeats + 1, wrapping in 16 bits like the stored value does (so 32767 and more read
// as negative or 0).
int32_t LibraryLoopPlays(uint16_t StoredRepeats);


// Reads Entries colours (RGB) at the handle's position into the 256 entries of Palette, opaque;
// the entries beyond them are cleared.
void ReadGifColorTable(const TIOTable& IO, TIOHandle Handle, int32_t Entries, TColor32Rec* Palette);

class TGifBlockWalker {
public:
  using TGifPalette = std::array<TColor32Rec, 256>;

  virtual ~TGifBlockWalker() = default;

protected:
  TGifBlockWalker(const TIOTable& IO, TIOHandle Handle) : FIO(IO), FHandle(Handle) {}

  // Reads the header and the global colour table from the current position; false when the
  // input ends inside the header (the walk may still go on, as the reader does).
  bool ReadHeader();
  // Walks every block after the header up to the trailer, calling the hooks below.
  void ReadBlocks();

  // The first looping extension of a run, with the repeats it stores (0: forever).
  virtual void OnLoopCount(uint16_t StoredRepeats) = 0;
  // Called with the position right after the image descriptor. Must read or skip the local
  // colour table, and the image data unless the block is outside the screen.
  virtual void OnImage(const TGifImageBlock& Block) = 0;

  int32_t ReadBytes(void* Buffer, int32_t Count) { return FIO.Read(FHandle, Buffer, Count); }
  // Skips size-prefixed sub-blocks up to a zero size or the end of the input.
  void SkipSubBlocks();
  void ReadColorTable(int32_t Entries, TGifPalette& Palette) {
    ReadGifColorTable(FIO, FHandle, Entries, Palette.data());
  }

  TIOTable FIO;
  TIOHandle FHandle;
  int32_t FScreenWidth = 0;
  int32_t FScreenHeight = 0;
  int32_t FBackIndex = 0;
  bool FHasGlobalTable = false;
  int32_t FGlobalTableSize = 0;
  TGifPalette FGlobalPalette{};
  // Bytes skipped before the first block because they are no block id.
  int32_t FStrayBytes = 0;

private:
  // One byte; the trailer when the input has ended.
  uint8_t ReadBlockId();
  // One run of consecutive extensions; BlockId comes in as the first id and leaves as the id
  // of the block after the run.
  void ReadExtensions(uint8_t& BlockId);
  void HandleExtension(uint8_t Label);
  void ReadApplicationExtension();
  void ReadLoopingData();
  void ReadImageBlock();

  // The graphic control extension as stored (after its label and block size).
  struct TGraphicControl {
    uint8_t Packed = 0;
    uint16_t Delay = 0;
    uint8_t TransparentIndex = 0;
  };
  TGraphicControl FGraphicControl;
  bool FHasGraphicControl = false; // one was read in the current run of extensions
  bool FHasLoopingExtension = false;
};
