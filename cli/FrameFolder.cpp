/*
 * Frames are written into a temporary folder made by mkdtemp inside the output folder. WriteFrame
 * adds one file there and records its name. Finish flushes the file system, checks every final
 * name, removes earlier frames when replacing and renames each file into place. Until Finish
 * succeeds, the destructor and the signal cleanups take away the temporary folder and the folders
 * the constructor made. The calls go in this order: the constructor, any number of WriteFrame
 * calls, then Finish once.
 */
#include "FrameFolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "FileDescriptor.h"
#include "ImagingErrors.h"
#include "SafeOutputFile.h"

namespace fs = std::filesystem;

namespace {

// Accepts Stem + "_" + at least three digits + ".png", which is why the size must be at least Stem
// plus 8. For stem "walk", "walk_012.png" and "walk_1234.png" match, while "walk_12.png" (too
// short) and "walk_01a.png" do not.
bool IsEarlierFrame(const std::string& Name, const std::string& Stem) {
  if (Name.size() < Stem.size() + 1 + 3 + 4 || Name.compare(0, Stem.size() + 1, Stem + "_") != 0) return false;
  if (Name.compare(Name.size() - 4, 4, ".png") != 0) return false;
  for (size_t I = Stem.size() + 1; I < Name.size() - 4; ++I)
    if (Name[I] < '0' || Name[I] > '9') return false;
  return true;
}

} // namespace

TFrameFolder::TFrameFolder(const std::string& Folder, const std::string& Stem) : FFolder(Folder), FStem(Stem) {
  std::error_code Error;
  // The folders this run makes, deepest first, so a failed run can take them away again.
  for (fs::path Missing = fs::absolute(Folder, Error); !Missing.empty() && !fs::exists(Missing, Error);
       Missing = Missing.parent_path())
    FCreatedFolders.push_back(Missing.string());
  // The error is not checked here; the is_directory test that follows decides. A folder that
  // already exists passes it.
  fs::create_directories(Folder, Error);
  if (!fs::is_directory(Folder))
    RaiseImagingError("Cannot create the folder \"%s\": %s.", {Folder, Error.message()});
  // A folder made here is taken away again by a signal too, once it is empty.
  for (const std::string& Created : FCreatedFolders)
    FFolderCleanups.push_back(std::make_unique<TCleanupOnSignal>(Created, TCleanupOnSignal::EmptyFolder));
  RemoveStaleTemporaries(Folder);
  std::string Pattern = TemporaryPattern((fs::path(Folder) / Stem).string());
  // A signal between creating the folder and registering it would leave the folder behind.
  TSignalsHeldBack Held;
  if (!mkdtemp(Pattern.data())) {
    const int Reason = errno;
    for (const std::string& Created : FCreatedFolders) fs::remove(Created, Error); // only while empty
    RaiseImagingError("Cannot create a folder in \"%s\": %s.", {Folder, SystemErrorText(Reason)});
  }
  FTemporary = Pattern;
  FCleanup = std::make_unique<TCleanupOnSignal>(FTemporary);
}

TFrameFolder::~TFrameFolder() {
  if (FDone) return;
  std::error_code Ignored;
  fs::remove_all(FTemporary, Ignored);
  for (const std::string& Created : FCreatedFolders) fs::remove(Created, Ignored); // only while empty
}

std::string TFrameFolder::FrameName(int32_t Index, int32_t Digits) const {
  std::string Number = std::to_string(Index);
  // Example: Index 7 with Digits 3 gives "007"; a longer number stays whole, so 1234 with Digits 3
  // gives "1234".
  if (int32_t(Number.size()) < Digits) Number.insert(0, size_t(Digits) - Number.size(), '0');
  return (fs::path(FFolder) / (FStem + "_" + Number + ".png")).string();
}

void TFrameFolder::WriteFrame(const std::string& FinalName, const std::function<void(TStream&)>& Write) {
  // Only the file name of FinalName is kept, so the file always lands directly in the temporary
  // folder.
  const std::string Name = fs::path(FinalName).filename().string();
  const std::string Path = (fs::path(FTemporary) / Name).string();
  // O_EXCL makes a name repeated within this run fail instead of overwriting the earlier frame.
  TFileDescriptor File(open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (File.Fd < 0) RaiseImagingError("Cannot write \"%s\": %s.", {FinalName, SystemErrorText(errno)});
  // Recorded as soon as the file exists, so Finish moves exactly the files that were created.
  FWritten.push_back(Name);
  TOutputFileStream Stream(File.Fd, FinalName);
  Write(Stream);
  Stream.Flush();
}

void TFrameFolder::Finish(bool Replace) {
  {
    TFileDescriptor Folder(open(FTemporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // One flush for the whole file system instead of one per frame.
    if (Folder.Fd < 0 || syncfs(Folder.Fd) != 0)
      RaiseImagingError("Cannot write the frames into \"%s\": %s.", {FFolder, SystemErrorText(errno)});
  }
  TSignalsHeldBack Uninterrupted;
  for (const std::string& Name : FWritten) {
    const std::string Final = (fs::path(FFolder) / Name).string();
    // Every name is checked before anything is removed or moved, so a refusal leaves the output
    // folder as it was.
    CheckReplaceableOutput(Final);
    std::error_code Error;
    if (!Replace && fs::exists(fs::symlink_status(Final, Error))) RaiseImagingError("\"%s\" already exists.", {Final});
  }
  if (Replace) {
    std::error_code Error;
    // Only regular files named like frames are removed. This includes numbers beyond the new
    // count: ten old frames are all removed even when only five new ones follow. A listing error
    // simply ends the loop.
    for (fs::directory_iterator It(FFolder, Error), End; !Error && It != End; It.increment(Error))
      if (fs::is_regular_file(It->symlink_status()) && IsEarlierFrame(It->path().filename().string(), FStem)) {
        std::error_code Ignored;
        fs::remove(It->path(), Ignored);
      }
  }
  for (size_t I = 0; I < FWritten.size(); ++I) {
    const std::string Final = (fs::path(FFolder) / FWritten[I]).string();
    // The temporary folder sits inside FFolder, so each rename stays within one file system.
    if (rename((fs::path(FTemporary) / FWritten[I]).c_str(), Final.c_str()) != 0) {
      const int Error = errno;
      // All or nothing: the frames moved so far go too.
      for (size_t J = 0; J < I; ++J) unlink((fs::path(FFolder) / FWritten[J]).c_str());
      RaiseImagingError("Cannot write \"%s\": %s.", {Final, SystemErrorText(Error)});
    }
  }
  // The folder is empty by now. The cleanups are dropped and FDone is set, so neither a signal nor
  // the destructor removes the frames or the folders that were made.
  rmdir(FTemporary.c_str());
  FCleanup.reset();
  FFolderCleanups.clear();
  FDone = true;
}
