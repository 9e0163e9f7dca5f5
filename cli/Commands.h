// The subcommands behind RunCommandLine, each with its parsed options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FrameSelection.h"
#include "gif/ImagingGif.h"

// How the frames of a file are read: the composition rules for GIF files and whether a frame
// dropped or cut short fails the command.
struct TFrameReadingOptions {
  std::string Compose = "browser"; // or "library"
  bool Strict = false;
  TGifRules Rules() const { return Compose == "library" ? TGifRules::Library : TGifRules::Browser; }
};

struct TSheetCommandOptions {
  std::vector<std::string> Inputs;
  bool Atlas = false; // tessary atlas: one atlas of every input's animation
  int32_t Columns = 3; // 0: "auto"
  std::string ColumnsText = "3";
  bool ColumnsGiven = false;
  int32_t Rows = 0;
  std::string Output;
  int32_t Spacing = 0;
  int32_t Margin = 0;
  std::string FramesText;
  std::vector<TFrameRange> Frames;
  int32_t MaxSize = 0;
  bool PowerOfTwo = false;
  bool Trim = false;
  std::string SheetType = "grid";
  bool MergeDuplicates = false;
  int32_t Scale = 1;
  int32_t Extrude = 0;
  std::string ColorMode = "auto";
  std::string Compression = "default";
  std::string Engine = "builtin";
  std::string MagickDir;
  bool WriteData = false;
  std::string DataFile;
  std::string DataFormat; // empty: json-array, without implying --data
  std::string FrameNameFormat; // empty: the data format's own
  bool WriteHtml = false;
  int32_t HtmlZoom = 1;
  bool Force = false;
  bool DryRun = false;
  int32_t Jobs = 1; // 0: one per processor core
  bool Quiet = false;
  bool Verbose = false;
  bool Json = false;
  TFrameReadingOptions Reading;
};

struct TInfoCommandOptions {
  std::string Input;
  bool Json = false;
  bool CheckFrames = false; // decode every frame instead of answering from the file's structure
  TFrameReadingOptions Reading;
};

struct TFramesCommandOptions {
  std::string Input;
  std::string OutputDir;
  bool Force = false;
  bool Quiet = false;
  TFrameReadingOptions Reading;
};

// Each returns the exit code. Usage errors found only after parsing (option combinations)
// are reported by the commands themselves with ExitUsageError.
int RunSheetCommand(const TSheetCommandOptions& Options);
int RunInfoCommand(const TInfoCommandOptions& Options);
int RunFramesCommand(const TFramesCommandOptions& Options);

// "tessary: " + Text on standard error.
void PrintError(const std::string& Text);
// "tessary: warning: " + Input + ": " + each problem on standard error.
void PrintFrameProblems(const std::string& Input, const std::vector<std::string>& Problems);
