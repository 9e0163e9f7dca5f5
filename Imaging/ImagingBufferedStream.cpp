// TBufferedStream: the 16 KiB window of the file I/O table (declared in ImagingIO.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "ImagingIO.h"

namespace {

constexpr int64_t MaxIOPosition = std::numeric_limits<int32_t>::max();

// The layer's positions are 32-bit; rather than wrap, anything that would need more says so.
[[noreturn]] void RaiseBeyondIOLimit(int64_t Position) {
  RaiseImagingError("Position %d is beyond the 2 GiB that the image I/O layer can address.",
                    {static_cast<long long>(Position)});
}

} // namespace

TBufferedStream::TBufferedStream(TStream* AStream) : FStream(AStream) {
  ImagingAssert(AStream != nullptr);
  const int64_t StreamSize = FStream->Size();
  if (StreamSize > MaxIOPosition) RaiseBeyondIOLimit(StreamSize);
  FBuffer = static_cast<uint8_t*>(std::malloc(size_t(FBufSize)));
  if (!FBuffer) throw std::bad_alloc();
  FSize = int32_t(StreamSize);
}

TBufferedStream::~TBufferedStream() {
  if (FBuffer) {
    // The file table's Close commits explicitly so a failed write-back is reported; here the
    // object may be going away because of an earlier error, and a destructor must not throw.
    try {
      Commit();
    } catch (...) {
    }
    std::free(FBuffer);
  }
  FStream->Seek(Position(), soBeginning);
}

void TBufferedStream::ReadBuffer() {
  if (FStream->Seek(FBufStart, soBeginning) == -1) throw EStreamError("TBufferedStream.ReadBuffer: seek failed");
  const int64_t Got = FStream->Read(FBuffer, FBufSize);
  if (Got <= 0) throw EStreamError("TBufferedStream.ReadBuffer: read failed");
  FBytesInBuf = int32_t(Got);
}

void TBufferedStream::WriteBuffer() {
  if (FStream->Seek(FBufStart, soBeginning) == -1) throw EStreamError("TBufferedStream.WriteBuffer: seek failed");
  if (FStream->Write(FBuffer, FBytesInBuf) != FBytesInBuf)
    throw EStreamError("TBufferedStream.WriteBuffer: write failed");
}

void TBufferedStream::Commit() {
  if (FDirty) {
    WriteBuffer();
    FDirty = false;
  }
}

void TBufferedStream::AdvanceWindow(int32_t Delta) {
  Commit();
  FBufStart += Delta;
  FBufPos = 0;
  FBytesInBuf = 0;
}

int32_t TBufferedStream::Read(void* Buffer, int32_t Count) {
  if (int64_t(Position()) + Count > FSize) Count = FSize - Position();
  if (Count <= 0) return 0;
  auto* Dest = static_cast<uint8_t*>(Buffer);
  if (FBytesInBuf == 0) ReadBuffer();
  // Clamped at zero in case the file shrank behind our back: then the loop below reads the
  // next window and reports a failed read instead of copying a negative count.
  int32_t Piece = std::clamp(FBytesInBuf - FBufPos, 0, Count);
  std::memcpy(Dest, FBuffer + FBufPos, size_t(Piece));
  int32_t Remaining = Count - Piece;
  while (Remaining > 0) {
    Dest += Piece;
    AdvanceWindow(FBufSize);
    ReadBuffer();
    Piece = std::min(Remaining, FBytesInBuf);
    std::memcpy(Dest, FBuffer, size_t(Piece));
    Remaining -= Piece;
  }
  FBufPos += Piece;
  if (FBufPos >= FBufSize) AdvanceWindow(FBufSize);
  return Count;
}

int32_t TBufferedStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  if (int64_t(Position()) + Count > MaxIOPosition) RaiseBeyondIOLimit(int64_t(Position()) + Count);
  auto* Source = static_cast<const uint8_t*>(Buffer);
  // The window may already hold data that this write covers only in part.
  if (FBytesInBuf == 0 && FBufStart < FSize) ReadBuffer();
  // After a seek past the valid bytes of the window the gap would otherwise be written out
  // with whatever an earlier window left in the buffer; a file's gap reads as zeros.
  if (FBufPos > FBytesInBuf) std::memset(FBuffer + FBytesInBuf, 0, size_t(FBufPos - FBytesInBuf));
  int32_t Piece = std::min(Count, FBufSize - FBufPos);
  std::memcpy(FBuffer + FBufPos, Source, size_t(Piece));
  FDirty = true;
  int32_t Remaining = Count - Piece;
  while (Remaining > 0) {
    Source += Piece;
    FBytesInBuf = FBufSize;
    WriteBuffer();
    FBufStart += FBufSize;
    FBufPos = 0;
    FBytesInBuf = 0;
    if (FBufStart < FSize) ReadBuffer();
    Piece = std::min(Remaining, FBufSize);
    std::memcpy(FBuffer, Source, size_t(Piece));
    Remaining -= Piece;
  }
  FBufPos += Piece;
  FBytesInBuf = std::max(FBytesInBuf, FBufPos);
  FSize = std::max(FSize, FBufStart + FBytesInBuf);
  if (FBufPos >= FBufSize) {
    WriteBuffer();
    FDirty = false;
    FBufStart += FBufSize;
    FBufPos = 0;
    FBytesInBuf = 0;
  }
  return Count;
}

int32_t TBufferedStream::Seek(int32_t Offset, int32_t Origin) {
  int64_t NewPosition;
  switch (Origin) {
  case SeekFromStart: NewPosition = Offset; break;
  case SeekFromCurrent: NewPosition = int64_t(Position()) + Offset; break;
  case SeekFromEnd: NewPosition = int64_t(FSize) + Offset; break;
  default: throw EStreamError("TBufferedStream.Seek: invalid origin");
  }
  if (NewPosition > MaxIOPosition || NewPosition < std::numeric_limits<int32_t>::min())
    RaiseBeyondIOLimit(NewPosition);
  const int32_t Position32 = int32_t(NewPosition);
  // FBufSize is a power of two, so clearing the low bits rounds down to a window boundary
  // (also for negative positions, which the next read or write then rejects).
  const int32_t WindowStart = Position32 & ~(FBufSize - 1);
  if (WindowStart != FBufStart) {
    Commit();
    FBufStart = WindowStart;
    FBytesInBuf = 0;
  }
  FBufPos = Position32 - WindowStart;
  return Position32;
}
