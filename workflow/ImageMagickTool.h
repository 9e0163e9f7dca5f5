// Where the ImageMagick command-line tools are and how each conversion run is spelled.
#pragma once

#include <string>
#include <vector>

enum class TImageMagickKind {
  None,     // neither version's tools are in the folder
  Magick7,  // one program, "magick", with the tool name as its first argument
  Magick6,  // separate programs "convert" and "montage"
};

struct TImageMagickTool {
  TImageMagickKind Kind = TImageMagickKind::None;
  std::string Folder; // ends with '/', exactly as it was looked in

  bool Found() const { return Kind != TImageMagickKind::None; }
  // The program started by the first run, named as in the log and in MagickExe.
  std::string FirstProgramName() const;
};

// Looks for ImageMagick 7's "magick" in Folder, then for ImageMagick 6's "convert" together
// with "montage". Folder must end with '/'.
TImageMagickTool FindImageMagickTool(const std::string& Folder);

// The first folder on PATH that holds a usable ImageMagick (as FindImageMagickTool sees it),
// with a trailing '/'; empty when there is none.
std::string DefaultImageMagickFolder();

// The first run writes every frame of the source at full canvas size into TempFile.
std::vector<std::string> CoalesceArguments(const TImageMagickTool& Tool,
                                           const std::string& SourceFile,
                                           const std::string& TempFile);

// The second run lays the coalesced frames out, Columns per row, on a transparent sheet.
std::vector<std::string> MontageArguments(const TImageMagickTool& Tool, const std::string& TempFile,
                                          int Columns, const std::string& SheetFile);
