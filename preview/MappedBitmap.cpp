#include "MappedBitmap.h"

#include <sys/mman.h>

#include <cstddef>

namespace {

// Below this an ordinary block is taken: the allocator maps large blocks itself until a freed one
// raises its threshold, and small ones cost too little to matter.
constexpr size_t SmallestMappedBytes = size_t(256) << 10;

struct TMapping {
  void* Block;
  size_t Bytes;
};

void Unmap(void* Info) {
  const auto* Mapping = static_cast<TMapping*>(Info);
  munmap(Mapping->Block, Mapping->Bytes);
  delete Mapping;
}

} // namespace

QImage NewMappedBitmap(int32_t Width, int32_t Height) {
  const size_t Bytes = size_t(Width > 0 ? Width : 0) * size_t(Height > 0 ? Height : 0) * 4;
  if (Bytes < SmallestMappedBytes)
    return QImage(Width, Height, QImage::Format_ARGB32);
  void* Block = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Block == MAP_FAILED)
    return QImage(Width, Height, QImage::Format_ARGB32);
  QImage Bitmap(static_cast<uchar*>(Block), Width, Height, qsizetype(Width) * 4, QImage::Format_ARGB32, Unmap,
                new TMapping{Block, Bytes});
  if (Bitmap.isNull()) {
    munmap(Block, Bytes);
    return QImage(Width, Height, QImage::Format_ARGB32);
  }
  return Bitmap;
}
