// One sheet job as every front end asks for it: the command line's sheet and atlas commands fill
// it from their options, the window from its controls. What a request may not combine, the
// names of its outputs and the engine's job are all decided from it, in one place each
// (RequestProblems.h, OutputPlan.h, MakeSheetJob below).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SheetData.h"
#include "SheetEngine.h"
#include "SheetJob.h"
#include "gif/ImagingGif.h"

// How the frames of a file are read: the composition rules and whether a frame dropped or cut
// short fails the job.
struct TFrameReading {
  TGifRules Rules = TGifRules::Browser;
  bool Strict = false;
  // How long each frame of a frame sequence (still images, which store no delay) is shown: the
  // delay in milliseconds, or frames a second; 0: not given.
  int32_t DelayMs = 0;
  int32_t Fps = 0;
};

// The delay of each frame of a sequence read as Reading says: the default when none is given.
int32_t SequenceDelayOf(const TFrameReading& Reading);

struct TSheetRequest {
  // Animation files; for an atlas also NAME=FILE. "-" is standard input.
  std::vector<std::string> Inputs;
  bool Atlas = false; // one atlas of every input's animation
  // The inputs are the frames of one animation, still images in natural order of their names,
  // and make one sheet. A folder or pattern among the inputs is a sequence without it.
  bool Sequence = false;
  // A sheet file, a folder (an existing one, or a name ending in "/"), "-" for standard output,
  // or empty: beside each input.
  std::string Output;
  // The window's rule for an output beside its input: an animated PNG whose sheet would take its
  // own name gets the name with "-sheet" added (the command line refuses it instead).
  bool RenameSheetOverItsInput = false;
  TSheetEngine Engine = TSheetEngine::BuiltIn;
  std::string MagickDir; // ImageMagick's folder; empty: found on PATH

  // The layout.
  int32_t Columns = 3; // 0: the most nearly square sheet
  bool ColumnsGiven = false;
  // More columns than frames leave empty cells (the window's old behaviour) instead of fewer
  // columns.
  bool KeepEmptyColumns = false;
  int32_t Rows = 0; // above 0: this many rows instead of a column count
  int32_t Spacing = 0;
  int32_t Margin = 0;
  std::string Frames; // a frame selection such as "0-3,6"; empty: every frame
  int32_t MaxSize = 0;
  bool PowerOfTwo = false;
  bool Trim = false;
  TSheetType SheetType = TSheetType::Grid;
  bool MergeDuplicates = false;
  int32_t Scale = 1;
  int32_t Extrude = 0;
  TSheetColorMode ColorMode = TSheetColorMode::Auto;
  TSheetImageFormat ImageFormat = TSheetImageFormat::Png;
  bool ImageFormatGiven = false; // otherwise the output file's extension decides
  TPngCompression Compression = TPngCompression::Default;

  // The data.
  bool WriteData = false;
  std::string DataFile; // empty: beside the sheet, with the format's extension
  TSheetDataFormat DataFormat = TSheetDataFormat::JsonArray;
  std::string FrameNameFormat; // empty: the data format's own
  bool WriteHtml = false;      // with the css format: a page showing the animation
  int32_t HtmlZoom = 1;

  TFrameReading Reading;
  bool Force = false;  // replace existing outputs
  bool DryRun = false; // name the outputs, write nothing
  // Inputs are held to the pixel budget their file size justifies (see InputBudget.h) unless the
  // user has raised the limit.
  bool BudgetByInputSize = false;
};

// One atlas input: "NAME=FILE", or a file named after its title. A file whose own name holds "="
// is taken as a file.
TAtlasInput AtlasInputOf(const std::string& Argument);

// The sheet's image format: the one asked for, else WebP for an output file named *.webp, else PNG.
TSheetImageFormat SheetImageFormatOf(const TSheetRequest& Request);

// The frame names the data gets: the request's, or the format's own.
std::string FrameNameFormatOf(const TSheetRequest& Request);

// The engine's job for one planned output of Request (see OutputPlan.h). Raises EBaseException
// for a frame selection that does not read.
TSheetJob MakeSheetJob(const TSheetRequest& Request, const std::string& Source, const std::string& Sheet,
                       const std::string& Data);
