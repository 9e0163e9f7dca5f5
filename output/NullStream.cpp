/*
 * Counts bytes instead of keeping them: writes advance the position and grow the size, and reads
 * yield nothing.
 */
#include "NullStream.h"

#include <algorithm>

int64_t TNullStream::Read(void*, int64_t) { return 0; }

int64_t TNullStream::Write(const void*, int64_t Count) {
  FPosition += Count;
  FSize = std::max(FSize, FPosition);
  return Count;
}

int64_t TNullStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : FSize;
  // A seek before the start returns -1 and leaves the position unchanged.
  if (Base + Offset < 0) return -1;
  FPosition = Base + Offset;
  return FPosition;
}

void TNullStream::SetSize(int64_t NewSize) {
  FSize = NewSize;
  FPosition = std::min(FPosition, FSize);
}
