/*
 * Adapts giflib to bytes held in memory for the tests. OpenWithGiflib resets a TGiflibSource and
 * passes it to DGifOpen as user data, and ReadFromMemory then serves each read from that source's
 * position. TGiflibCloser closes files through DGifCloseFile, and GiflibLoopCount scans the
 * slurped frames for the looping extension.
 */
#include "GiflibTestSupport.h"

#include <algorithm>
#include <cstring>

namespace {

int ReadFromMemory(GifFileType* File, GifByteType* Buffer, int Count) {
  auto* Source = static_cast<TGiflibSource*>(File->UserData);
  // Reads are clamped to what is left, so at the end N is 0; Pos only grows by N and so never
  // passes the size.
  const size_t N = std::min(size_t(Count), Source->Bytes->size() - Source->Pos);
  std::memcpy(Buffer, Source->Bytes->data() + Source->Pos, N);
  Source->Pos += N;
  return int(N);
}

} // namespace

void TGiflibCloser::operator()(GifFileType* File) const {
  int Error = 0;
  // The close error code is dropped.
  DGifCloseFile(File, &Error);
}

TGiflibFile OpenWithGiflib(const TBytes& Bytes, TGiflibSource& Source, int& Error) {
  Source = {&Bytes, 0};
  Error = 0;
  return TGiflibFile(DGifOpen(&Source, ReadFromMemory, &Error));
}

int32_t GiflibLoopCount(const GifFileType& File) {
  for (int I = 0; I < File.ImageCount; ++I) {
    const SavedImage& Image = File.SavedImages[I];
    // E + 1 stays in range because the data sub-block is stored as the block right after its
    // application block.
    for (int E = 0; E + 1 < Image.ExtensionBlockCount; ++E) {
      const ExtensionBlock& Block = Image.ExtensionBlocks[E];
      if (Block.Function == APPLICATION_EXT_FUNC_CODE && Block.ByteCount == 11 &&
          (std::memcmp(Block.Bytes, "NETSCAPE2.0", 11) == 0 || std::memcmp(Block.Bytes, "ANIMEXTS1.0", 11) == 0)) {
        const ExtensionBlock& Data = Image.ExtensionBlocks[E + 1];
        // Byte 0 is the sub-block id 1, and bytes 1-2 hold a little-endian count, so {1, 2, 0}
        // gives 2.
        if (Data.ByteCount >= 3 && Data.Bytes[0] == 1) return Data.Bytes[1] | (Data.Bytes[2] << 8);
      }
    }
  }
  return -1;
}
