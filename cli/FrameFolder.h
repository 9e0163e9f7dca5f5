// The frames of one run appear in the output folder all together or not at all: they are written
// into a hidden temporary folder beside them and moved into place once every one is complete.
// With replacing allowed, the frames of an earlier run (NAME_NNN.png, whatever their count) are
// removed in the same step, so none of them outlives the new set.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImagingStreams.h"
#include "SignalCleanup.h"

class TFrameFolder {
public:
  // Creates Folder when missing and the temporary folder inside it; Stem names the frames.
  TFrameFolder(const std::string& Folder, const std::string& Stem);
  // Removes the temporary folder and whatever it holds unless Finish succeeded, and the folders
  // the constructor created.
  ~TFrameFolder();
  TFrameFolder(const TFrameFolder&) = delete;
  TFrameFolder& operator=(const TFrameFolder&) = delete;

  // The final name of frame Index, zero-padded to Digits.
  std::string FrameName(int32_t Index, int32_t Digits) const;
  // Writes one frame file into the temporary folder through Write.
  void WriteFrame(const std::string& FinalName, const std::function<void(TStream&)>& Write);
  // Flushes the frames to the disk and moves them into the output folder, which signals cannot
  // interrupt. Without Replace, an existing frame name fails the run (nothing is moved).
  void Finish(bool Replace);

private:
  std::string FFolder;
  std::string FStem;
  std::string FTemporary;
  std::vector<std::string> FWritten; // file names (no folder)
  std::vector<std::string> FCreatedFolders;
  std::unique_ptr<TCleanupOnSignal> FCleanup;
  std::vector<std::unique_ptr<TCleanupOnSignal>> FFolderCleanups;
  bool FDone = false;
};
