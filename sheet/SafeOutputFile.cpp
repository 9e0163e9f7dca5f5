#include "SafeOutputFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "ImagingErrors.h"

namespace {

// Files made by mkstemp are private (0600); a finished sheet should get the permissions any
// new file of the user gets.
void ApplyDefaultPermissions(int Fd) {
  const mode_t Mask = umask(0);
  umask(Mask);
  fchmod(Fd, 0666 & ~Mask);
}

} // namespace

std::string SystemErrorText(int ErrorNumber) {
  std::string Text = std::strerror(ErrorNumber);
  if (!Text.empty()) Text[0] = char(std::tolower(static_cast<unsigned char>(Text[0])));
  return Text;
}

TSafeOutputFile::TSafeOutputFile(const std::string& TargetName) : FTargetName(TargetName) {
  const std::filesystem::path Target(TargetName);
  std::filesystem::path Folder = Target.parent_path();
  // A leading dot hides the unfinished file from ordinary folder listings.
  std::string HiddenName = ".";
  HiddenName += Target.filename().string();
  HiddenName += ".XXXXXX";
  std::string Pattern = (Folder / HiddenName).string();
  const int Fd = mkstemp(Pattern.data());
  if (Fd < 0)
    RaiseImagingError("Cannot create a file in the folder of \"%s\": %s.", {TargetName, SystemErrorText(errno)});
  ApplyDefaultPermissions(Fd);
  close(Fd);
  FTemporaryName = Pattern;
  try {
    FStream = std::make_unique<TFileStream>(FTemporaryName, fmOpenReadWrite);
  } catch (...) {
    unlink(FTemporaryName.c_str());
    throw;
  }
}

TSafeOutputFile::~TSafeOutputFile() {
  if (!FDone) Discard();
}

void TSafeOutputFile::Discard() {
  FStream.reset();
  if (!FDone && !FTemporaryName.empty()) unlink(FTemporaryName.c_str());
  FDone = true;
}

void TSafeOutputFile::Commit(bool Overwrite) {
  if (FDone) RaiseImagingError("The output \"%s\" was already finished.", {FTargetName});
  FStream.reset();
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
  FDone = true;
}
