#include "SafeOutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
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
  throw EImagingError(std::string(std::strerror(Error)) + " while writing " + ShownName(TargetName));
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

std::string SystemErrorText(int ErrorNumber) {
  std::string Text = std::strerror(ErrorNumber);
  if (!Text.empty()) Text[0] = char(std::tolower(static_cast<unsigned char>(Text[0])));
  return Text;
}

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

std::string TemporaryPrefix(const std::string& Name) { return "." + Name + ".tessary-"; }

std::string TemporaryPattern(const std::string& TargetName) {
  const fs::path Target(TargetName);
  // A leading dot hides the unfinished file from ordinary folder listings.
  const std::string Hidden = TemporaryPrefix(Target.filename().string()) + std::to_string(getpid()) + "-XXXXXX";
  return (Target.parent_path() / Hidden).string();
}

void RemoveStaleTemporaries(const std::string& Folder, const std::string& Name) {
  const std::string Prefix = TemporaryPrefix(Name);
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

TSafeOutputFile::TSafeOutputFile(const std::string& TargetName) : FTargetName(TargetName) {
  if (IsStandardOutputName(TargetName)) {
    const std::string Folder = TemporaryFolderFor();
    FHandle = open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (FHandle < 0)
      RaiseImagingError("Cannot create a temporary file in \"%s\" for standard output: %s.", {Folder, SystemErrorText(errno)});
  } else {
    const fs::path Folder = fs::path(TargetName).parent_path();
    RemoveStaleTemporaries(Folder.string(), fs::path(TargetName).filename().string());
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
  if (FDone) RaiseImagingError("The output \"%s\" was already finished.", {FTargetName});
  const bool ToStandardOutput = IsStandardOutputName(FTargetName);
  try {
    FStream->Flush();
    if (ToStandardOutput) CopyToStandardOutput();
  } catch (...) {
    Discard();
    throw;
  }
  if (ToStandardOutput) {
    Discard();
    return;
  }
  struct stat Replaced {};
  const bool Replacing = Overwrite && stat(FTargetName.c_str(), &Replaced) == 0;
  // A rename over an earlier file must not become visible before the data it names is on the
  // disk, or a crash could leave an empty file where the user's sheet was. A new name puts
  // nothing at risk, and the flush would cost a small sheet a third of its time.
  if (Replacing && fsync(FHandle) != 0) {
    const int Error = errno;
    Discard();
    RaiseWriteError(Error, FTargetName);
  }
  if (Replacing && S_ISREG(Replaced.st_mode)) fchmod(FHandle, Replaced.st_mode & 07777);
  FStream.reset();
  close(FHandle);
  FHandle = -1;
  if (Overwrite) {
    if (rename(FTemporaryName.c_str(), FTargetName.c_str()) != 0) {
      const int Error = errno;
      Discard();
      RaiseImagingError("Cannot write \"%s\": %s.", {FTargetName, SystemErrorText(Error)});
    }
  } else {
    // Never replace a file that appeared while this one was written: rename only when the target
    // is absent, or, where the file system cannot do that, link (which fails on an existing name).
    int Result = renameat2(AT_FDCWD, FTemporaryName.c_str(), AT_FDCWD, FTargetName.c_str(), RENAME_NOREPLACE);
    if (Result != 0 && (errno == EINVAL || errno == ENOSYS)) {
      Result = link(FTemporaryName.c_str(), FTargetName.c_str());
      if (Result == 0) unlink(FTemporaryName.c_str());
    }
    if (Result != 0) {
      const int Error = errno;
      Discard();
      if (Error == EEXIST) throw EOutputExists(FormatText("\"%s\" already exists.", {FTargetName}));
      RaiseImagingError("Cannot write \"%s\": %s.", {FTargetName, SystemErrorText(Error)});
    }
  }
  FCleanup.reset();
  FDone = true;
  if (Replacing) SyncFolderOf(FTargetName);
}
