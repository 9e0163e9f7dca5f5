// An output file that appears under its final name only when it is complete: everything is
// written to a new, uniquely named file in the target's folder (so the final rename stays on one
// file system and is atomic), which Commit renames over the target. A failed or abandoned write
// removes the temporary file and leaves any earlier file of that name untouched.
#pragma once

#include <memory>
#include <string>

#include "ImagingErrors.h"
#include "ImagingStreams.h"

// The target exists and was kept because overwriting was not asked for.
class EOutputExists : public EImagingError {
public:
  using EImagingError::EImagingError;
};

class TSafeOutputFile {
public:
  // Creates the temporary file exclusively; raises EImagingError naming the target on failure.
  explicit TSafeOutputFile(const std::string& TargetName);
  // Removes the temporary file unless Commit succeeded.
  ~TSafeOutputFile();
  TSafeOutputFile(const TSafeOutputFile&) = delete;
  TSafeOutputFile& operator=(const TSafeOutputFile&) = delete;

  TStream& Stream() { return *FStream; }
  const std::string& TemporaryName() const { return FTemporaryName; }
  // Closes the stream and moves the file to the target name. Without Overwrite an existing
  // target (even one that appeared while this file was written) is kept and EImagingError is
  // raised.
  void Commit(bool Overwrite);
  // Closes and removes the temporary file.
  void Discard();

private:
  std::string FTargetName;
  std::string FTemporaryName;
  std::unique_ptr<TFileStream> FStream;
  bool FDone = false;
};

// The system's text for errno, for messages in plain words.
std::string SystemErrorText(int ErrorNumber);
