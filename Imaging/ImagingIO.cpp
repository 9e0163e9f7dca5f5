// The three built-in I/O tables and the selection of the active one.
#include "ImagingIO.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <sys/stat.h>

TIOTable BuiltInFileIOTable;
TIOTable StreamIOTable;
TIOTable MemoryIOTable;
TIOTable FileIOTable;
TIOTable ActiveIO;

namespace {

constexpr int64_t MaxIOPosition = std::numeric_limits<int32_t>::max();

int32_t CheckedIOPosition(int64_t Position) {
  if (Position > MaxIOPosition || Position < std::numeric_limits<int32_t>::min())
    RaiseImagingError("Position %d is beyond the 2 GiB that the image I/O layer can address.",
                      {static_cast<long long>(Position)});
  return int32_t(Position);
}

// ---- File table: a TFileStream behind a TBufferedStream ----

bool FileExists(const char* FileName) {
  struct stat Info;
  return ::stat(FileName, &Info) == 0;
}

TIOHandle FileOpen(const void* Name, TIOOpenMode Mode) {
  const char* FileName = static_cast<const char*>(Name);
  ImagingAssert(FileName != nullptr);
  TFileMode FileMode = fmOpenRead;
  switch (Mode) {
  case OpenRead: FileMode = fmOpenRead; break;
  case OpenCreate: FileMode = fmCreate; break;
  case OpenReadWrite: FileMode = FileExists(FileName) ? fmOpenReadWrite : fmCreate; break;
  default: ImagingAssertMsg(false, "Invalid I/O open mode");
  }
  auto File = std::make_unique<TFileStream>(FileName, FileMode);
  auto Buffered = std::make_unique<TBufferedStream>(File.get());
  File.release(); // from here on owned through the handle; FileClose frees it
  return Buffered.release();
}

void FileClose(TIOHandle Handle) {
  auto* Buffered = static_cast<TBufferedStream*>(Handle);
  // Declared in this order so the buffered stream goes first: its destructor still moves the
  // file stream's position.
  std::unique_ptr<TStream> File(Buffered->Stream());
  std::unique_ptr<TBufferedStream> Owner(Buffered);
  // Committing here rather than in the destructor lets a failed final write-back (a full
  // disk) reach the caller instead of vanishing.
  Buffered->Commit();
}

bool FileEof(TIOHandle Handle) {
  auto* Buffered = static_cast<TBufferedStream*>(Handle);
  return Buffered->Position() == Buffered->Size();
}

int32_t FileSeek(TIOHandle Handle, int32_t Offset, TIOSeekOrigin Origin) {
  return static_cast<TBufferedStream*>(Handle)->Seek(Offset, int32_t(Origin));
}

int32_t FileTell(TIOHandle Handle) { return static_cast<TBufferedStream*>(Handle)->Position(); }

int32_t FileRead(TIOHandle Handle, void* Buffer, int32_t Count) {
  return static_cast<TBufferedStream*>(Handle)->Read(Buffer, Count);
}

int32_t FileWrite(TIOHandle Handle, const void* Buffer, int32_t Count) {
  return static_cast<TBufferedStream*>(Handle)->Write(Buffer, Count);
}

// ---- Stream table: the caller's TStream itself is the handle ----

TIOHandle StreamOpen(const void* Name, TIOOpenMode) { return const_cast<void*>(Name); }

void StreamClose(TIOHandle) {}

bool StreamEof(TIOHandle Handle) {
  auto* Stream = static_cast<TStream*>(Handle);
  return Stream->Position() == Stream->Size();
}

int32_t StreamSeek(TIOHandle Handle, int32_t Offset, TIOSeekOrigin Origin) {
  const int64_t Result = static_cast<TStream*>(Handle)->Seek(Offset, TSeekOrigin(Origin));
  return Result == -1 ? -1 : CheckedIOPosition(Result);
}

int32_t StreamTell(TIOHandle Handle) { return CheckedIOPosition(static_cast<TStream*>(Handle)->Position()); }

int32_t StreamRead(TIOHandle Handle, void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  return int32_t(static_cast<TStream*>(Handle)->Read(Buffer, Count));
}

int32_t StreamWrite(TIOHandle Handle, const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  return int32_t(static_cast<TStream*>(Handle)->Write(Buffer, Count));
}

// ---- Memory table: a caller-owned block that never grows ----

TIOHandle MemoryOpen(const void* Name, TIOOpenMode) { return const_cast<void*>(Name); }

void MemoryClose(TIOHandle) {}

bool MemoryEof(TIOHandle Handle) {
  auto* Block = static_cast<TMemoryBlockHandle*>(Handle);
  return Block->Position == Block->Size;
}

int32_t MemorySeek(TIOHandle Handle, int32_t Offset, TIOSeekOrigin Origin) {
  auto* Block = static_cast<TMemoryBlockHandle*>(Handle);
  switch (Origin) {
  case SeekFromStart: Block->Position = Offset; break;
  case SeekFromCurrent: Block->Position = CheckedIOPosition(int64_t(Block->Position) + Offset); break;
  case SeekFromEnd: Block->Position = CheckedIOPosition(int64_t(Block->Size) + Offset); break;
  default: break; // an unknown origin leaves the position alone
  }
  return Block->Position;
}

int32_t MemoryTell(TIOHandle Handle) { return static_cast<TMemoryBlockHandle*>(Handle)->Position; }

// How many of Count bytes can move at the block's position. A position outside the block
// (seeks are not clamped) moves nothing, in particular nothing before the block's start.
int32_t MemoryTransferCount(const TMemoryBlockHandle& Block, int32_t Count) {
  if (Count <= 0 || Block.Position < 0 || Block.Position >= Block.Size) return 0;
  return std::min(Count, Block.Size - Block.Position);
}

int32_t MemoryRead(TIOHandle Handle, void* Buffer, int32_t Count) {
  auto* Block = static_cast<TMemoryBlockHandle*>(Handle);
  const int32_t Moved = MemoryTransferCount(*Block, Count);
  if (Moved > 0) {
    std::memcpy(Buffer, static_cast<const uint8_t*>(Block->Data) + Block->Position, size_t(Moved));
    Block->Position += Moved;
  }
  return Moved;
}

int32_t MemoryWrite(TIOHandle Handle, const void* Buffer, int32_t Count) {
  auto* Block = static_cast<TMemoryBlockHandle*>(Handle);
  const int32_t Moved = MemoryTransferCount(*Block, Count);
  if (Moved > 0) {
    std::memcpy(static_cast<uint8_t*>(Block->Data) + Block->Position, Buffer, size_t(Moved));
    Block->Position += Moved;
  }
  return Moved;
}

} // namespace

void UseFileIO() { ActiveIO = FileIOTable; }
void UseStreamIO() { ActiveIO = StreamIOTable; }
void UseMemoryIO() { ActiveIO = MemoryIOTable; }
TIOTable CurrentIO() { return ActiveIO; }
void RestoreFileIO() { FileIOTable = BuiltInFileIOTable; }

int32_t MeasureInput(const TIOTable& Table, TIOHandle Handle) {
  const int32_t Saved = Table.Tell(Handle);
  Table.Seek(Handle, 0, SeekFromEnd);
  const int32_t Size = Table.Tell(Handle);
  Table.Seek(Handle, Saved, SeekFromStart);
  return Size;
}

TMemoryBlockHandle MakeMemoryHandle(void* Data, int32_t Size) {
  TMemoryBlockHandle Handle;
  Handle.Data = Data;
  Handle.Position = 0;
  Handle.Size = Size;
  return Handle;
}

void InitIOTables() {
  BuiltInFileIOTable = {FileOpen, FileClose, FileEof, FileSeek, FileTell, FileRead, FileWrite};
  StreamIOTable = {StreamOpen, StreamClose, StreamEof, StreamSeek, StreamTell, StreamRead, StreamWrite};
  MemoryIOTable = {MemoryOpen, MemoryClose, MemoryEof, MemorySeek, MemoryTell, MemoryRead, MemoryWrite};
  RestoreFileIO();
}
