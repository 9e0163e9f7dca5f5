// File-system helpers of the conversion: its own temporary file, and telling whether a
// run wrote the sheet or an older sheet was merely left in place.
#pragma once

#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

// A new file created exclusively in a folder, so it can never be a file of the user's.
// The file is removed again by Remove(), and only that file.
class TUniqueTempFile {
public:
  // Creates Folder + Prefix + six random characters + Suffix. On failure Path() is empty
  // and Error() gives the reason.
  TUniqueTempFile(const std::string& Folder, const std::string& Prefix, const std::string& Suffix);
  TUniqueTempFile(const TUniqueTempFile&) = delete;
  TUniqueTempFile& operator=(const TUniqueTempFile&) = delete;
  ~TUniqueTempFile();

  const std::string& Path() const { return FPath; }
  const std::string& Error() const { return FError; }

  // Deletes the file when it still exists. Returns false (with Error() set) when it could
  // not be deleted.
  bool Remove();

private:
  std::string FPath;
  std::string FError;
};

// Enough of a file's identity to see that something rewrote or replaced it.
struct TFileStamp {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
};

TFileStamp ReadFileStamp(const std::string& Path);

// True when the file exists now and did not exist, or was written, since Before was taken.
bool FileWrittenSince(const TFileStamp& Before, const std::string& Path);

bool FileExists(const std::string& Path);

// Gives the finished file Draft the name Target, replacing what is there: with the permission
// bits of the file it replaces (or those a new file of the user gets; Draft was made private),
// flushed to the disk first when it replaces one, so a crash cannot leave an empty file in its
// place. Refuses a Target that is not a regular file (a device, FIFO, folder or symbolic link).
// Returns false with the reason in Error.
bool MoveFinishedFile(const std::string& Draft, const std::string& Target, std::string& Error);

// Path made absolute against the current directory (which the conversion changes).
std::string AbsolutePath(const std::string& Path);

// For "keep both": Sheet with " (2)", " (3)"... before its extension, the first number under
// which neither the sheet nor any of its companions (the same name with each of
// CompanionExtensions, such as ".json") exists yet.
std::string KeepBothName(const std::string& Sheet, const std::vector<std::string>& CompanionExtensions);
