#include "OutputSet.h"

#include <unistd.h>

#include "SignalCleanup.h"

TSafeOutputFile& TOutputSet::Add(const std::string& TargetName) {
  FFiles.push_back(std::make_unique<TSafeOutputFile>(TargetName));
  return *FFiles.back();
}

void TOutputSet::Commit(bool Overwrite, const std::vector<std::string>& Stale) {
  // Everything that can fail for want of space or a file-size limit happens here, before any
  // name changes.
  for (std::unique_ptr<TSafeOutputFile>& File : FFiles) File->Finish(Overwrite);
  TSignalsHeldBack Uninterrupted;
  for (size_t I = 0; I < FFiles.size(); ++I) {
    try {
      FFiles[I]->Place(Overwrite);
    } catch (...) {
      for (size_t J = I; J-- > 0;) FFiles[J]->Undo();
      throw;
    }
  }
  for (std::unique_ptr<TSafeOutputFile>& File : FFiles) File->Settle();
  for (const std::string& Name : Stale)
    if (NonRegularKind(Name).empty()) unlink(Name.c_str());
}
