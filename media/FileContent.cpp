#include "FileContent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "FileDescriptor.h"
#include "ImagingErrors.h"

TFileContent::TFileContent(const std::string& FileName) {
  TFileDescriptor File(open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (File.Fd < 0) RaiseImagingError("Cannot open \"%s\": %s.", {FileName, SystemErrorText(errno)});
  struct stat Status;
  if (fstat(File.Fd, &Status) != 0) RaiseImagingError("Cannot open \"%s\": %s.", {FileName, SystemErrorText(errno)});
  if (!S_ISREG(Status.st_mode)) RaiseImagingError("\"%s\" is not a file.", {FileName});
  if (Status.st_size > std::numeric_limits<int32_t>::max())
    RaiseImagingError("Cannot read \"%s\": it is larger than 2 GiB.", {FileName});
  // Read whole rather than mapped: a file cut short by another program while it is read then
  // ends early like any damaged file, where a mapping would kill the process.
  FBytes.resize(size_t(Status.st_size));
  const ptrdiff_t Done = ReadFully(File.Fd, FBytes.data(), FBytes.size());
  if (Done < 0) RaiseImagingError("Cannot read \"%s\": %s.", {FileName, SystemErrorText(errno)});
  FBytes.resize(size_t(Done));
}

TIOHandle TFileContent::NewHandle() {
  // The memory table never writes to a block that is only read.
  FHandles.push_back(std::make_unique<TMemoryBlockHandle>(
      MakeMemoryHandle(const_cast<uint8_t*>(FBytes.data()), int32_t(FBytes.size()))));
  return FHandles.back().get();
}
