// The files of one job (sheets, data, page) appear together or not at all: each is written under
// a temporary name, and only once every one is complete are they moved into place, in a step
// signals cannot interrupt. A failure at any point (a full disk while writing the data, a name
// that cannot be placed) leaves the earlier set untouched, or nothing on a first run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SafeOutputFile.h"

class TOutputSet {
public:
  // A new file of the set, to be written through its Stream().
  TSafeOutputFile& Add(const std::string& TargetName);
  // Finishes every file, then places them all; on a failure the files already placed are taken
  // back (replaced files restored) and the error is raised. After the set is in place, each of
  // Stale (files of an earlier run the set does not replace) that is a regular file is removed.
  void Commit(bool Overwrite, const std::vector<std::string>& Stale = {});

private:
  std::vector<std::unique_ptr<TSafeOutputFile>> FFiles;
};
