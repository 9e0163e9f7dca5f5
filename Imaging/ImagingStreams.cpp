/*
 * TStream builds size lookup, whole-buffer reads and writes, and chunked copying on top of the
 * Read, Write and Seek of its subclasses. TFileStream maps these onto a POSIX descriptor it owns.
 * TMemoryStream keeps its bytes in a growable malloc block with separate size, capacity and
 * position. Read and Write report short transfers as counts; ReadBuffer and WriteBuffer turn them
 * into EStreamError.
 */
#include "ImagingStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string SystemReason() { return std::strerror(errno); }

} // namespace

// ---- TStream ---------------------------------------------------------------------------------

int64_t TStream::Size() {
  // Restores the caller's position afterwards, so calling Size does not move where the next read
  // happens.
  const int64_t Saved = Seek(0, soCurrent);
  const int64_t Result = Seek(0, soEnd);
  Seek(Saved, soBeginning);
  return Result;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count > 0 && Read(Buffer, Count) != Count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EStreamError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  // A Count of 0 means the whole source from its start, so the source position is reset first. A
  // negative count copies nothing.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  if (Count <= 0) return 0;
  constexpr int64_t ChunkSize = 65536;
  // The buffer holds at most 64 KiB. Copying 150000 bytes reads pieces of 65536, 65536 and 18928,
  // and each must arrive in full or ReadBuffer throws.
  std::vector<uint8_t> Chunk(size_t(std::min(Count, ChunkSize)));
  int64_t Remaining = Count;
  while (Remaining > 0) {
    const int64_t Piece = std::min(Remaining, ChunkSize);
    Source.ReadBuffer(Chunk.data(), Piece);
    WriteBuffer(Chunk.data(), Piece);
    Remaining -= Piece;
  }
  return Count;
}

// ---- TFileStream -----------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode) : FFileName(FileName) {
  switch (Mode) {
  case fmOpenRead:
    FHandle = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    break;
  case fmOpenReadWrite:
    FHandle = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC);
    break;
  case fmCreate:
    FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0)
      throw EFCreateError("Cannot create file \"" + FileName + "\". " + SystemReason());
    // Returns before the directory check, because opening a directory for writing already fails in
    // open.
    return;
  default:
    throw EFOpenError("Invalid file mode for \"" + FileName + "\"");
  }
  if (FHandle < 0) throw EFOpenError("Cannot open file \"" + FileName + "\". " + SystemReason());
  // A directory opens fine for reading on POSIX but every read then fails; say so up front.
  struct stat Info;
  if (::fstat(FHandle, &Info) == 0 && S_ISDIR(Info.st_mode)) {
    ::close(FHandle);
    FHandle = -1;
    throw EFOpenError("Cannot open file \"" + FileName + "\". It is a directory");
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  int64_t Total = 0;
  auto* Dest = static_cast<uint8_t*>(Buffer);
  while (Total < Count) {
    // Keeps reading until Count bytes arrive and retries calls interrupted by a signal. End of
    // file or an error ends the loop, and the short total is returned.
    const ssize_t Got = ::read(FHandle, Dest + Total, size_t(Count - Total));
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) break;
    Total += Got;
  }
  return Total;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  int64_t Total = 0;
  auto* Source = static_cast<const uint8_t*>(Buffer);
  while (Total < Count) {
    // As in Read, each partial write continues where the previous one stopped. A failure returns
    // the count written so far.
    const ssize_t Put = ::write(FHandle, Source + Total, size_t(Count - Total));
    if (Put < 0 && errno == EINTR) continue;
    if (Put <= 0) break;
    Total += Put;
  }
  return Total;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int Whence;
  switch (Origin) {
  case soBeginning: Whence = SEEK_SET; break;
  case soCurrent: Whence = SEEK_CUR; break;
  case soEnd: Whence = SEEK_END; break;
  // An unknown origin reports -1, the same value a failing lseek gives.
  default: return -1;
  }
  const off_t Result = ::lseek(FHandle, off_t(Offset), Whence);
  return Result < 0 ? -1 : int64_t(Result);
}

void TFileStream::SetSize(int64_t NewSize) {
  if (NewSize < 0 || ::ftruncate(FHandle, off_t(NewSize)) != 0)
    throw EStreamError("Cannot change the size of file \"" + FFileName + "\". " + SystemReason());
  // After shrinking, the position is pulled back to the new end.
  if (Position() > NewSize) Seek(NewSize, soBeginning);
}

// ---- TMemoryStream ---------------------------------------------------------------------------

TMemoryStream::~TMemoryStream() { std::free(FMemory); }

void TMemoryStream::Reserve(int64_t NewCapacity) {
  if (NewCapacity <= FCapacity) return;
  // Grow geometrically so byte-by-byte writes stay linear overall.
  int64_t Capacity = std::max<int64_t>(NewCapacity, FCapacity + FCapacity / 2);
  Capacity = (Capacity + 4095) & ~int64_t(4095);
  if (uint64_t(Capacity) > std::numeric_limits<size_t>::max()) throw std::bad_alloc();
  void* Grown = std::realloc(FMemory, size_t(Capacity));
  if (!Grown) throw std::bad_alloc();
  FMemory = static_cast<uint8_t*>(Grown);
  FCapacity = Capacity;
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || FPosition >= FSize) return 0;
  const int64_t Piece = std::min(Count, FSize - FPosition);
  std::memcpy(Buffer, FMemory + FPosition, size_t(Piece));
  FPosition += Piece;
  return Piece;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // If the position plus Count would overflow int64, nothing is written, and the 0 returned makes
  // WriteBuffer throw.
  if (Count > std::numeric_limits<int64_t>::max() - FPosition) return 0;
  const int64_t End = FPosition + Count;
  if (End > FSize) SetSize(End); // zero-fills a gap left by seeking past the end
  std::memcpy(FMemory + FPosition, Buffer, size_t(Count));
  FPosition = End;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base;
  switch (Origin) {
  case soBeginning: Base = 0; break;
  case soCurrent: Base = FPosition; break;
  case soEnd: Base = FSize; break;
  default: return -1;
  }
  // Rejects positions below 0 and sums that would overflow. Positions beyond the size are allowed:
  // reads there return 0, and a later write zero-fills up to them.
  if ((Offset > 0 && Base > std::numeric_limits<int64_t>::max() - Offset) || Base + Offset < 0) return -1;
  FPosition = Base + Offset;
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid memory stream size");
  // Reserve never shrinks the block; only Clear releases it.
  Reserve(NewSize);
  if (NewSize > FSize) std::memset(FMemory + FSize, 0, size_t(NewSize - FSize));
  FSize = NewSize;
  if (FPosition > FSize) FPosition = FSize;
}

void TMemoryStream::Clear() {
  std::free(FMemory);
  FMemory = nullptr;
  FSize = FCapacity = FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Source) {
  Source.SetPosition(0);
  const int64_t Count = Source.Size();
  // The stream is sized before reading so ReadBuffer can fill FMemory directly. An empty source
  // reads nothing.
  SetSize(Count);
  FPosition = 0;
  Source.ReadBuffer(FMemory, Count);
}

// Writes all FSize bytes, whatever the current position is.
void TMemoryStream::SaveToStream(TStream& Dest) { Dest.WriteBuffer(FMemory, FSize); }

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream File(FileName, fmOpenRead);
  LoadFromStream(File);
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
  // fmCreate truncates an existing file, and the file is closed when File leaves scope.
  TFileStream File(FileName, fmCreate);
  SaveToStream(File);
}
