// A descriptor closed however the code that opened it ends, and the read loop every whole-file
// or file-head read needs (a read may stop short or be interrupted by a signal).
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

class TFileDescriptor {
public:
  explicit TFileDescriptor(int Fd) : Fd(Fd) {}
  ~TFileDescriptor() {
    if (Fd >= 0) close(Fd);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  const int Fd;
};

// Reads up to Size bytes into Buffer, stopping early only at the end of the file. The bytes read,
// or -1 with errno set.
inline ptrdiff_t ReadFully(int Fd, uint8_t* Buffer, size_t Size) {
  size_t Done = 0;
  while (Done < Size) {
    const ssize_t Got = read(Fd, Buffer + Done, Size - Done);
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) return -1;
    if (Got == 0) break;
    Done += size_t(Got);
  }
  return ptrdiff_t(Done);
}
