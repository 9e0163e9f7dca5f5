// The core's own byte streams: an abstract TStream with 64-bit positions, a file stream over a
// POSIX file descriptor and a growable memory stream. Callers hand streams to the load and save
// entry points (ImagingFileFormats.h); the file I/O table wraps a TFileStream in a
// TBufferedStream (ImagingIO.h).
#pragma once

#include <cstdint>
#include <string>

#include "ImagingErrors.h"

// Failures of the stream classes themselves (open, create, short reads and writes). They are
// plain EBaseException descendants, not EImagingError: the load and save entry points wrap them.
class EStreamError : public EBaseException {
public:
  using EBaseException::EBaseException;
};
// The file could not be opened (missing, locked, no permission).
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
// The file could not be created.
class EFCreateError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// Numerically equal to the I/O layer's seek origins, so they pass through unchanged.
enum TSeekOrigin : int32_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to Count bytes; fewer (down to 0) at the end of the data. Never throws for a short
  // read.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  // Writes up to Count bytes and returns how many were stored.
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // Returns the new position, or -1 when the seek is impossible (the position is then unchanged).
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t Size();
  // Truncates or extends the data; extension fills with zero bytes.
  virtual void SetSize(int64_t NewSize) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }

  // Exact-count variants: raise EStreamError when fewer bytes could be moved.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Copies Count bytes from Source's position (Count 0: the whole of Source from its start).
  int64_t CopyFrom(TStream& Source, int64_t Count);
};

enum TFileMode : int32_t {
  fmOpenRead = 0,      // existing file, read only
  fmOpenReadWrite = 1, // existing file, read and write
  fmCreate = 2,        // create or truncate, read and write
};

// A file on disk. Writes go straight to the descriptor; TBufferedStream adds the buffering.
class TFileStream : public TStream {
public:
  // Raises EFOpenError / EFCreateError naming the file and the system's reason.
  TFileStream(const std::string& FileName, TFileMode Mode);
  ~TFileStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;

  const std::string& FileName() const { return FFileName; }

private:
  std::string FFileName;
  int FHandle = -1;
};

// Bytes in memory that grow as they are written. Seeking beyond the end is allowed; a later
// write there fills the gap with zeros.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return FSize; }
  void SetSize(int64_t NewSize) override;

  // The stream's bytes; valid until the next write or size change.
  uint8_t* Memory() { return FMemory; }
  const uint8_t* Memory() const { return FMemory; }
  // Empties the stream and frees its memory.
  void Clear();
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);
  void LoadFromStream(TStream& Source);
  void SaveToStream(TStream& Dest);

private:
  void Reserve(int64_t NewCapacity);
  uint8_t* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FCapacity = 0;
  int64_t FPosition = 0;
};
