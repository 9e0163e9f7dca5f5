// An output file that appears under its final name only when it is complete: everything is
// written to a new, uniquely named file in the target's folder (so the final rename stays on one
// file system and is atomic), which Commit renames to the target, flushing it to the disk first
// when it replaces an earlier file. Only a regular file (or a new name) is ever replaced: a
// device, FIFO, socket, folder or symbolic link at the target is refused, whatever Overwrite
// says. The temporary name is short and independent of the target's, so it fits wherever the
// target's name fits. A failed or abandoned write, or a SIGINT, SIGTERM or SIGHUP,
// removes the temporary file and leaves any earlier file of that name untouched; temporaries
// left by a run that was killed outright are removed by the next run that writes into the same
// folder.
// The target "-" is standard output: the file is then kept in an unnamed temporary file and
// copied out whole at Commit, so a failure never sends half a sheet down a pipe.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "ImagingErrors.h"
#include "ImagingStreams.h"
#include "SignalCleanup.h"

// The target exists and was kept because overwriting was not asked for.
class EOutputExists : public EImagingError {
public:
  using EImagingError::EImagingError;
};

// A stream over an open descriptor that gathers small writes (a PNG's chunks come in pieces of a
// few bytes) into few system calls, and whose write failures name ShownName in plain words ("No
// space left on device while writing out.png"). Flush must be called once everything is written:
// bytes still pending when the stream is destroyed are dropped.
class TOutputFileStream : public TStream {
public:
  TOutputFileStream(int Handle, const std::string& ShownName);
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  void Flush();

private:
  static constexpr size_t PendingLimit = 64 * 1024;
  void WriteOut(const uint8_t* Data, size_t Count);
  int FHandle;
  std::string FShownName;
  std::vector<uint8_t> FPending;
};

class TSafeOutputFile {
public:
  // Creates the temporary file exclusively; raises EImagingError naming the target on failure.
  explicit TSafeOutputFile(const std::string& TargetName);
  // Removes the temporary file unless Commit succeeded.
  ~TSafeOutputFile();
  TSafeOutputFile(const TSafeOutputFile&) = delete;
  TSafeOutputFile& operator=(const TSafeOutputFile&) = delete;

  // Write failures raise EImagingError in plain words ("No space left on device while writing
  // out.png"), from a write or, for the last bytes, from Commit.
  TStream& Stream() { return *FStream; }
  const std::string& TemporaryName() const { return FTemporaryName; }
  // Writes out what is pending and moves the file to the target name (flushed to the disk first
  // when it replaces a file, so a crash cannot leave an empty one in its place). Without
  // Overwrite an existing target (even one that appeared while this file was written) is kept
  // and EOutputExists is raised. A replaced file's permission bits carry over to the new one.
  void Commit(bool Overwrite);
  // Commit in three steps, for a set of files that must appear together (TOutputSet): Finish
  // writes everything out and may fail on a full disk; Place puts the file under the target name,
  // keeping a replaced file under the temporary name, and Undo takes that back; Settle then drops
  // the replaced file. Signals must be held back from the first Place to the last Settle.
  void Finish(bool Overwrite);
  void Place(bool Overwrite);
  void Undo();
  void Settle();
  // Closes and removes the temporary file.
  void Discard();
  const std::string& TargetName() const { return FTargetName; }

private:
  void CopyToStandardOutput();

  std::string FTargetName;
  std::string FTemporaryName; // empty for standard output (the file has no name)
  std::unique_ptr<TOutputFileStream> FStream;
  std::unique_ptr<TCleanupOnSignal> FCleanup;
  int FHandle = -1;
  bool FDone = false;
  bool FFinished = false;
  bool FPlaced = false;
  bool FReplacing = false;
  bool FHoldsReplaced = false; // the temporary name holds the file this one replaced
};

// The target name "-" for standard output.
bool IsStandardOutputName(const std::string& Name);

// The name start of every temporary of this program (".tessary-").
std::string TemporaryPrefix();
// A mkstemp pattern for a temporary beside TargetName, in the same folder, named with this
// process's id: ".tessary-1234-XXXXXX", short whatever the target's name.
std::string TemporaryPattern(const std::string& TargetName);
// Removes what killed runs left in Folder: temporaries (files or folders) older than this run
// whose process is gone.
void RemoveStaleTemporaries(const std::string& Folder);

// Raises EImagingError when something other than a regular file has the name Name ("The output
// \"/dev/null\" is a character device, not a regular file; ..."); nothing there is fine.
void CheckReplaceableOutput(const std::string& Name);
// What kind of thing is at Name when it is not a regular file ("a FIFO"); empty for a regular
// file or nothing.
std::string NonRegularKind(const std::string& Name);

// The permission bits a new file of the user gets (0666 less the umask).
mode_t NewFileMode();
