/*
 * Wraps POSIX calls for the conversion's file handling. TUniqueTempFile reserves a fresh file with
 * mkstemps and deletes it in Remove or its destructor. ReadFileStamp takes a stat snapshot before
 * a run, and FileWrittenSince compares it with the file afterwards. MoveFinishedFile renames a
 * finished draft over its target, and KeepBothName finds a numbered name that is free for a sheet
 * and its companions.
 */
#include "ConversionFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "SafeOutputFile.h"

TUniqueTempFile::TUniqueTempFile(const std::string& Folder, const std::string& Prefix,
                                 const std::string& Suffix) {
  std::string Template = Folder + Prefix + "XXXXXX" + Suffix;
  std::vector<char> Buffer(Template.begin(), Template.end());
  Buffer.push_back('\0');
  // mkstemps replaces the six X's that sit Suffix.size() characters before the end and creates the
  // file exclusively; the handle is closed at once because only the reserved name is kept.
  int Handle = ::mkstemps(Buffer.data(), static_cast<int>(Suffix.size()));
  if (Handle < 0) {
    FError = std::strerror(errno);
    return;
  }
  ::close(Handle);
  FPath = Buffer.data();
}

TUniqueTempFile::~TUniqueTempFile() { Remove(); }

bool TUniqueTempFile::Remove() {
  if (FPath.empty())
    return true;
  // A file already gone (ENOENT) counts as removed; on other failures FPath stays set, so the
  // destructor tries again.
  if (::unlink(FPath.c_str()) != 0 && errno != ENOENT) {
    FError = std::strerror(errno);
    return false;
  }
  FPath.clear();
  return true;
}

TFileStamp ReadFileStamp(const std::string& Path) {
  TFileStamp Stamp;
  struct stat Info;
  if (::stat(Path.c_str(), &Info) != 0)
    return Stamp;
  Stamp.Exists = true;
  Stamp.Device = Info.st_dev;
  Stamp.Inode = Info.st_ino;
  Stamp.Size = Info.st_size;
  Stamp.Modified = Info.st_mtim;
  return Stamp;
}

bool FileWrittenSince(const TFileStamp& Before, const std::string& Path) {
  TFileStamp After = ReadFileStamp(Path);
  if (!After.Exists)
    return false;
  if (!Before.Exists)
    return true;
  // A change of device, inode, size or nanosecond modification time counts as a write, so a rename
  // over the file is seen as well as a rewrite of the same size.
  return After.Device != Before.Device || After.Inode != Before.Inode ||
         After.Size != Before.Size || After.Modified.tv_sec != Before.Modified.tv_sec ||
         After.Modified.tv_nsec != Before.Modified.tv_nsec;
}

bool FileExists(const std::string& Path) {
  struct stat Info;
  return ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

bool MoveFinishedFile(const std::string& Draft, const std::string& Target, std::string& Error) {
  // The rename would put the sheet in the place of a device, FIFO or link itself.
  if (const std::string Kind = NonRegularKind(Target); !Kind.empty()) {
    Error = "it is " + Kind + ", not a regular file; only regular files are replaced";
    return false;
  }
  struct stat Replaced;
  const bool Replacing = ::stat(Target.c_str(), &Replaced) == 0;
  const int Handle = ::open(Draft.c_str(), O_RDONLY | O_CLOEXEC);
  bool Done = Handle >= 0;
  if (Done) {
    const mode_t Mode = Replacing ? Replaced.st_mode & 07777 : NewFileMode();
    // fsync is asked for only when an existing file is replaced, so it is never swapped for
    // unflushed data.
    Done = ::fchmod(Handle, Mode) == 0 && (!Replacing || ::fsync(Handle) == 0);
  }
  Done = Done && ::rename(Draft.c_str(), Target.c_str()) == 0;
  // errno is read before close, so the reason is that of the call that failed.
  if (!Done)
    Error = std::strerror(errno);
  if (Handle >= 0)
    ::close(Handle);
  return Done;
}

std::string AbsolutePath(const std::string& Path) {
  std::error_code Error;
  std::filesystem::path Absolute = std::filesystem::absolute(Path, Error);
  // When the path cannot be made absolute, it is returned unchanged.
  return Error ? Path : Absolute.string();
}

std::string KeepBothName(const std::string& Sheet, const std::vector<std::string>& CompanionExtensions) {
  const std::filesystem::path Path(Sheet);
  const std::string Stem = (Path.parent_path() / Path.stem()).string();
  const std::string Extension = Path.extension().string();
  // For "/a/walk.png" with {".json"}, this tries "/a/walk (2).png" and "/a/walk (2).json", then "
  // (3)", with no upper bound.
  for (int Number = 2;; ++Number) {
    const std::string Candidate = Stem + " (" + std::to_string(Number) + ")";
    bool Free = !FileExists(Candidate + Extension);
    for (const std::string& Companion : CompanionExtensions)
      Free = Free && !FileExists(Candidate + Companion);
    if (Free)
      return Candidate + Extension;
  }
}
