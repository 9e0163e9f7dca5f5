// Several still images read as one animation, one image a frame: a folder of them, a numbered
// pattern ("walk_%03d.png"), a wildcard pattern ("walk_*.png") or a list of files. Artists export
// animations this way more often than as one file. Patterns are expanded here, never by a shell,
// and every way of naming the frames plays them in natural order (walk_9 before walk_10).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Numbers a numbered pattern skips: First to Last are missing, and the frame after them is the
// sequence's file Before (counted from 0).
struct TSequenceGap {
  int64_t First = 0;
  int64_t Last = 0;
  size_t Before = 0;
  std::string FirstName; // the file names the numbers would have
  std::string LastName;
};

struct TFrameSequence {
  // As the user gave it, without a folder's trailing "/"; files given one by one: the first
  // ("walk_000.png and 11 more").
  std::string Name;
  std::vector<std::string> Files; // in playing order
  std::vector<TSequenceGap> Gaps;
  // What outputs are named after: the folder, or the pattern's or first file's name without its
  // number or wildcard ("walk" for walk_%03d.png and walk_*.png), with the folder it lies in.
  std::string TitlePath;
  // TitlePath with the frames' extension ("frames/walk.png"): a file name standing for the whole
  // sequence where one is needed (the data's title and extension).
  std::string StandInName() const;
};

// The delay frames of a sequence get unless the user sets one: the file names store none, and
// 100 ms (10 frames a second) is what GIF viewers show for a frame without a delay.
constexpr int32_t DefaultSequenceDelayMs = 100;

// True when Input names a sequence rather than a file: an existing folder, or a name that does
// not exist whose file-name part holds a wildcard ("*", "?") or a number conversion ("%d",
// "%03d"). An existing file is a file whatever its name.
bool IsFrameSequenceName(const std::string& Input);

// The files of the sequence Input names (see IsFrameSequenceName). A folder gives its files
// but hidden ones (".DS_Store") and subfolders. Raises EImagingError for an empty folder, a
// pattern nothing matches, or a folder of a pattern that cannot be read.
TFrameSequence FindFrameSequence(const std::string& Input);

// The file Input's outputs are named after: Input itself, or for a sequence its StandInName
// (Input without a folder's "/" when the sequence cannot be found, which opening it will say).
std::string NamingFileOf(const std::string& Input);

// Files given one by one, as one sequence, in natural order of their names (a shell's glob
// sorts walk_10 before walk_9).
TFrameSequence FrameSequenceOfFiles(const std::vector<std::string>& Files);
