#include "SafeOutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ImagingErrors.h"

namespace fs = std::filesystem;

namespace {

std::string ShownName(const std::string& TargetName) {
  return IsStandardOutputName(TargetName) ? std::string("standard output") : TargetName;
}

[[noreturn]] void RaiseWriteError(int Error, const std::string& TargetName) {
  // EFBIG comes from the file-size limit (SIGXFSZ is ignored so that it does): say which limit.
  const std::string Reason =
      Error == EFBIG ? std::string("File size limit exceeded (see ulimit -f)") : std::string(std::strerror(Error));
  throw EImagingError(Reason + " while writing " + ShownName(TargetName));
}

void SyncFolderOf(const std::string& Path) {
  const fs::path Folder = fs::path(Path).parent_path();
  const int Fd = open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  fsync(Fd);
  close(Fd);
}

std::string TemporaryFolderFor() {
  const char* Folder = std::getenv("TMPDIR");
  return Folder && *Folder ? Folder : "/tmp";
}

} // namespace

bool IsStandardOutputName(const std::string& Name) { return Name == "-"; }

mode_t NewFileMode() {
  const mode_t Mask = umask(0);
  umask(Mask);
  return 0666 & ~Mask;
}

TOutputFileStream::TOutputFileStream(int Handle, const std::string& ShownName) : FHandle(Handle), FShownName(ShownName) {}

int64_t TOutputFileStream::Read(void* Buffer, int64_t Count) {
  Flush();
  for (;;) {
    const ssize_t Got = ::read(FHandle, Buffer, size_t(Count));
    if (Got >= 0) return Got;
    if (errno != EINTR) RaiseWriteError(errno, FShownName);
  }
}

int64_t TOutputFileStream::Write(const void* Buffer, int64_t Count) {
  if (FPending.size() + size_t(Count) > PendingLimit) Flush();
  if (size_t(Count) >= PendingLimit) {
    WriteOut(static_cast<const uint8_t*>(Buffer), size_t(Count));
    return Count;
  }
  if (FPending.capacity() == 0) FPending.reserve(PendingLimit);
  FPending.insert(FPending.end(), static_cast<const uint8_t*>(Buffer), static_cast<const uint8_t*>(Buffer) + Count);
  return Count;
}

int64_t TOutputFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int Whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  // Asking for the position leaves the pending bytes pending.
  if (Whence == SEEK_CUR && Offset == 0) {
    const off_t Written = ::lseek(FHandle, 0, SEEK_CUR);
    return Written < 0 ? -1 : int64_t(Written) + int64_t(FPending.size());
  }
  Flush();
  const off_t Result = ::lseek(FHandle, off_t(Offset), Whence);
  return Result < 0 ? -1 : int64_t(Result);
}

void TOutputFileStream::SetSize(int64_t NewSize) {
  Flush();
  if (::ftruncate(FHandle, off_t(NewSize)) != 0) RaiseWriteError(errno, FShownName);
}

void TOutputFileStream::Flush() {
  if (FPending.empty()) return;
  // Gone whether or not they could be written: a failed write fails the whole file.
  const std::vector<uint8_t> Pending = std::move(FPending);
  FPending.clear();
  WriteOut(Pending.data(), Pending.size());
}

void TOutputFileStream::WriteOut(const uint8_t* Data, size_t Count) {
  size_t Total = 0;
  while (Total < Count) {
    const ssize_t Put = ::write(FHandle, Data + Total, Count - Total);
    if (Put < 0 && errno == EINTR) continue;
    if (Put < 0) RaiseWriteError(errno, FShownName);
    if (Put == 0) RaiseWriteError(ENOSPC, FShownName);
    Total += size_t(Put);
  }
}

std::string TemporaryPrefix() { return ".tessary-"; }

std::string TemporaryPattern(const std::string& TargetName) {
  // A leading dot hides the unfinished file from ordinary folder listings; the name stays short
  // (no part of the target's) so that it fits wherever the target's name fits.
  const std::string Hidden = TemporaryPrefix() + std::to_string(getpid()) + "-XXXXXX";
  return (fs::path(TargetName).parent_path() / Hidden).string();
}

void RemoveStaleTemporaries(const std::string& Folder) {
  const std::string Prefix = TemporaryPrefix();
  std::error_code Error;
  for (fs::directory_iterator It(Folder.empty() ? "." : Folder, Error), End; !Error && It != End; It.increment(Error)) {
    const std::string Entry = It->path().filename().string();
    if (Entry.rfind(Prefix, 0) != 0) continue;
    const long Owner = std::strtol(Entry.c_str() + Prefix.size(), nullptr, 10);
    struct stat Info {};
    if (Owner <= 0 || lstat(It->path().c_str(), &Info) != 0 || Info.st_mtime >= RunStartTime()) continue;
    if (kill(pid_t(Owner), 0) == 0 || errno != ESRCH) continue; // its writer may still be at work
    std::error_code Ignored;
    fs::remove_all(It->path(), Ignored);
  }
}

std::string NonRegularKind(const std::string& Name) {
  struct stat Info {};
  if (lstat(Name.c_str(), &Info) != 0 || S_ISREG(Info.st_mode)) return {};
  if (S_ISDIR(Info.st_mode)) return "a folder";
  if (S_ISLNK(Info.st_mode)) return "a symbolic link";
  if (S_ISFIFO(Info.st_mode)) return "a FIFO";
  if (S_ISSOCK(Info.st_mode)) return "a socket";
  if (S_ISCHR(Info.st_mode)) return "a character device";
  if (S_ISBLK(Info.st_mode)) return "a block device";
  return "a special file";
}

void CheckReplaceableOutput(const std::string& Name) {
  // A rename would put the sheet in the place of the device or link itself (as root, even
  // /dev/null), which no overwrite permission can have meant.
  const std::string Kind = NonRegularKind(Name);
  if (!Kind.empty())
    RaiseImagingError("The output \"%s\" is %s, not a regular file; only regular files are written or replaced.",
                      {Name, Kind});
}

TSafeOutputFile::TSafeOutputFile(const std::string& TargetName) : FTargetName(TargetName) {
  if (IsStandardOutputName(TargetName)) {
    const std::string Folder = TemporaryFolderFor();
    FHandle = open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (FHandle < 0)
      RaiseImagingError("Cannot create a temporary file in \"%s\" for standard output: %s.", {Folder, SystemErrorText(errno)});
  } else {
    const fs::path Folder = fs::path(TargetName).parent_path();
    RemoveStaleTemporaries(Folder.string());
    std::string Pattern = TemporaryPattern(TargetName);
    // A signal between creating the file and registering it would leave the file behind.
    TSignalsHeldBack Held;
    FHandle = mkostemp(Pattern.data(), O_CLOEXEC);
    if (FHandle < 0)
      RaiseImagingError("Cannot create a file in the folder of \"%s\": %s.", {TargetName, SystemErrorText(errno)});
    FTemporaryName = Pattern;
    FCleanup = std::make_unique<TCleanupOnSignal>(FTemporaryName);
    // Files made by mkstemp are private (0600); a new sheet gets what any new file of the user gets.
    fchmod(FHandle, NewFileMode());
  }
  FStream = std::make_unique<TOutputFileStream>(FHandle, TargetName);
}

TSafeOutputFile::~TSafeOutputFile() {
  if (!FDone) Discard();
}

void TSafeOutputFile::Discard() {
  Undo();
  FStream.reset();
  if (FHandle >= 0) close(FHandle);
  FHandle = -1;
  if (!FDone && !FTemporaryName.empty()) unlink(FTemporaryName.c_str());
  FCleanup.reset();
  FDone = true;
}

void TSafeOutputFile::CopyToStandardOutput() {
  if (lseek(FHandle, 0, SEEK_SET) < 0) RaiseWriteError(errno, FTargetName);
  char Buffer[65536];
  for (;;) {
    const ssize_t Got = read(FHandle, Buffer, sizeof(Buffer));
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) RaiseWriteError(errno, FTargetName);
    if (Got == 0) return;
    for (ssize_t Done = 0; Done < Got;) {
      const ssize_t Put = write(STDOUT_FILENO, Buffer + Done, size_t(Got - Done));
      if (Put < 0 && errno == EINTR) continue;
      if (Put <= 0) RaiseWriteError(Put < 0 ? errno : ENOSPC, FTargetName);
      Done += Put;
    }
  }
}

void TSafeOutputFile::Commit(bool Overwrite) {
  Finish(Overwrite);
  TSignalsHeldBack Uninterrupted;
  Place(Overwrite);
  Settle();
}

void TSafeOutputFile::Finish(bool Overwrite) {
  if (FDone || FFinished) RaiseImagingError("The output \"%s\" was already finished.", {FTargetName});
  const bool ToStandardOutput = IsStandardOutputName(FTargetName);
  try {
    FStream->Flush();
    if (ToStandardOutput) CopyToStandardOutput();
    else CheckReplaceableOutput(FTargetName);
  } catch (...) {
    Discard();
    throw;
  }
  if (ToStandardOutput) {
    Discard();
    return;
  }
  struct stat Replaced {};
  FReplacing = Overwrite && stat(FTargetName.c_str(), &Replaced) == 0;
  // A rename over an earlier file must not become visible before the data it names is on the
  // disk, or a crash could leave an empty file where the user's sheet was. A new name puts
  // nothing at risk, and the flush would cost a small sheet a third of its time.
  if (FReplacing && fsync(FHandle) != 0) {
    const int Error = errno;
    Discard();
    RaiseWriteError(Error, FTargetName);
  }
  if (FReplacing) fchmod(FHandle, Replaced.st_mode & 07777);
  FStream.reset();
  close(FHandle);
  FHandle = -1;
  FFinished = true;
}

void TSafeOutputFile::Place(bool Overwrite) {
  if (FDone) return; // standard output, already written
  if (!FFinished) RaiseImagingError("The output \"%s\" is not finished.", {FTargetName});
  try {
    CheckReplaceableOutput(FTargetName);
  } catch (...) {
    Discard();
    throw;
  }
  const char* Temporary = FTemporaryName.c_str();
  const char* Target = FTargetName.c_str();
  int Result = -1;
  if (Overwrite) {
    // Exchanged, the replaced file stays under the temporary name until Settle, so Undo can put
    // it back when another file of the set cannot be placed.
    Result = renameat2(AT_FDCWD, Temporary, AT_FDCWD, Target, RENAME_EXCHANGE);
    if (Result == 0) FHoldsReplaced = true;
    else if (errno == EINVAL || errno == ENOSYS) Result = rename(Temporary, Target);
  }
  if (Result != 0 && (!Overwrite || errno == ENOENT)) {
    // Never replace a file that appeared while this one was written: rename only when the target
    // is absent, or, where the file system cannot do that, link (which fails on an existing name).
    Result = renameat2(AT_FDCWD, Temporary, AT_FDCWD, Target, RENAME_NOREPLACE);
    if (Result != 0 && (errno == EINVAL || errno == ENOSYS)) {
      Result = link(Temporary, Target);
      if (Result == 0) unlink(Temporary);
    }
    if (Result != 0 && errno == EEXIST && Overwrite) Result = rename(Temporary, Target);
  }
  if (Result != 0) {
    const int Error = errno;
    Discard();
    if (Error == EEXIST) throw EOutputExists(FormatText("\"%s\" already exists.", {FTargetName}));
    RaiseImagingError("Cannot write \"%s\": %s.", {FTargetName, SystemErrorText(Error)});
  }
  FPlaced = true;
}

void TSafeOutputFile::Undo() {
  if (!FPlaced) return;
  if (FHoldsReplaced) renameat2(AT_FDCWD, FTemporaryName.c_str(), AT_FDCWD, FTargetName.c_str(), RENAME_EXCHANGE);
  else rename(FTargetName.c_str(), FTemporaryName.c_str());
  FPlaced = false;
  FHoldsReplaced = false;
}

void TSafeOutputFile::Settle() {
  if (FDone) return;
  if (FHoldsReplaced) unlink(FTemporaryName.c_str());
  FCleanup.reset();
  FDone = true;
  if (FReplacing) SyncFolderOf(FTargetName);
}
