// The I/O layer of the codecs: one table of seven functions over an opaque handle, so a codec
// never knows whether its bytes live in a file, in a caller's TStream or in a memory block.
// The file-format framework selects the active table and opens the handle; codecs only call
// CurrentIO() and go through the copy it returns.
//
// Positions, sizes and counts are signed 32-bit throughout the layer. Data that would need a
// position beyond 2 GiB - 1 raises EImagingError instead of wrapping around.
#pragma once

#include <cstdint>

#include "ImagingErrors.h"
#include "ImagingStreams.h"

// What a handle points to depends on the table that made it: a TBufferedStream (file table),
// the caller's TStream (stream table) or a TMemoryBlockHandle (memory table).
using TIOHandle = void*;

enum TIOOpenMode : int32_t {
  OpenRead = 0,      // existing data, read only
  OpenCreate = 1,    // create the target, discarding any content
  OpenReadWrite = 2, // existing data read/write; created when missing
};

// Same values as the streams' TSeekOrigin. Other values are invalid: the file table raises,
// the memory table ignores the seek.
enum TIOSeekOrigin : int32_t { SeekFromStart = 0, SeekFromCurrent = 1, SeekFromEnd = 2 };

// Open's Name: a zero-terminated UTF-8 file name (file table), a TStream* (stream table) or a
// TMemoryBlockHandle* (memory table).
using TOpenProc = TIOHandle (*)(const void* Name, TIOOpenMode Mode);
using TCloseProc = void (*)(TIOHandle Handle);
using TEofProc = bool (*)(TIOHandle Handle);
using TSeekProc = int32_t (*)(TIOHandle Handle, int32_t Offset, TIOSeekOrigin Origin);
using TTellProc = int32_t (*)(TIOHandle Handle);
using TReadProc = int32_t (*)(TIOHandle Handle, void* Buffer, int32_t Count);
using TWriteProc = int32_t (*)(TIOHandle Handle, const void* Buffer, int32_t Count);

// Always in this order; tables are copied as a whole.
struct TIOTable {
  TOpenProc Open = nullptr;
  TCloseProc Close = nullptr;
  TEofProc Eof = nullptr;
  TSeekProc Seek = nullptr;
  TTellProc Tell = nullptr;
  TReadProc Read = nullptr;
  TWriteProc Write = nullptr;
};

// The memory table's handle: a plain record owned by the caller. The layer moves Position and
// never changes Data or Size; writes never grow the block.
struct TMemoryBlockHandle {
  void* Data = nullptr;
  int32_t Position = 0;
  int32_t Size = 0;
};
using PMemoryBlockHandle = TMemoryBlockHandle*;

// A 16 KiB window over a stream. Codecs read and write in tiny pieces (4- and 8-byte chunk
// headers, single length bytes); the window turns those into memory copies and touches the
// stream only when the window moves, on Commit and on destruction. Windows are aligned to
// multiples of the buffer size. The wrapped stream is not owned.
class TBufferedStream {
public:
  explicit TBufferedStream(TStream* AStream);
  // Writes back pending bytes and leaves the wrapped stream at this object's Position.
  ~TBufferedStream();
  TBufferedStream(const TBufferedStream&) = delete;
  TBufferedStream& operator=(const TBufferedStream&) = delete;

  int32_t Read(void* Buffer, int32_t Count);
  int32_t Write(const void* Buffer, int32_t Count);
  // Origin 0/1/2 as TIOSeekOrigin; anything else raises "TBufferedStream.Seek: invalid origin".
  // The position is not clamped to the size.
  int32_t Seek(int32_t Offset, int32_t Origin);
  // Writes a dirty window back to the stream.
  void Commit();

  TStream* Stream() const { return FStream; }
  int32_t Position() const { return FBufStart + FBufPos; }
  int32_t Size() const { return FSize; }

  static constexpr int32_t BufferSize = 16384;

private:
  void ReadBuffer();
  void WriteBuffer();
  // Moves the window by Delta bytes, writing a dirty window back first; leaves it unloaded.
  void AdvanceWindow(int32_t Delta);

  uint8_t* FBuffer = nullptr;
  int32_t FBufSize = BufferSize;
  int32_t FBufStart = 0;   // stream offset of the buffer's first byte; a multiple of FBufSize
  int32_t FBufPos = 0;     // position inside the buffer
  int32_t FBytesInBuf = 0; // valid bytes in the buffer; 0: window not loaded
  int32_t FSize = 0;       // logical size, grown by writes
  bool FDirty = false;
  TStream* FStream = nullptr;
};

// The three built-in tables, filled by InitIOTables, and the table used for files (a copy of
// BuiltInFileIOTable unless someone installs a different one).
extern TIOTable BuiltInFileIOTable;
extern TIOTable StreamIOTable;
extern TIOTable MemoryIOTable;
extern TIOTable FileIOTable;
// The table of the current load or save; overwritten at the start of each, never reset.
extern TIOTable ActiveIO;

void UseFileIO();
void UseStreamIO();
void UseMemoryIO();
// A copy of ActiveIO; codecs call through it.
TIOTable CurrentIO();
void RestoreFileIO();

// The total size of the data behind Handle; the position is left where it was.
int32_t MeasureInput(const TIOTable& Table, TIOHandle Handle);
TMemoryBlockHandle MakeMemoryHandle(void* Data, int32_t Size);

// Start-up: fills the built-in tables and makes FileIOTable the built-in one.
void InitIOTables();
