// One conversion from an animation file to a sprite-sheet file (and optionally its JSON data),
// with the file rules of the command line: the input is never overwritten, an existing output is
// kept unless overwriting is asked for, only regular files are replaced, and the outputs appear
// together once every one is complete (see TOutputSet).
#pragma once

#include <string>
#include <vector>

#include "AtlasFrameSource.h"
#include "FrameSequence.h"
#include "ImagingErrors.h"
#include "SheetData.h"
#include "SheetRenderer.h"

struct TSheetJob {
  std::string Input;
  // Not empty: still images read as one animation, in natural order of their names (Input then
  // only names them in messages). A folder or pattern as Input is a sequence too.
  std::vector<std::string> SequenceFiles;
  int32_t SequenceDelayMs = DefaultSequenceDelayMs; // each frame of a sequence
  // Not empty: an atlas of these animations instead (Input names the first, for messages).
  std::vector<TAtlasInput> Atlas;
  std::string Output;     // empty: beside the input, its name with the image format's extension
  bool WriteData = false;
  std::string DataOutput; // empty: beside the sheet, its name with the data format's extension
  TSheetDataOptions Data;
  bool WriteHtml = false;  // with the css data format: a page showing it, the data's name with ".html"
  int32_t HtmlZoom = 1;    // the page shows the animation this many times its size
  bool Overwrite = false;
  // Works everything out (the frames are read and the sheets laid out) but writes nothing: the
  // result names the files a run would write.
  bool DryRun = false;
  // Refuse an input that declares more pixels than its size can justify (see InputBudget.h).
  bool BudgetByInputSize = false;
  TGifRules Rules = TGifRules::Browser; // how GIF frames are composed
  bool Strict = false;                  // a frame dropped or cut short fails the job
  TSheetOptions Options;
};

struct TSheetJobResult {
  std::string Output;               // the first (or only) sheet
  std::vector<std::string> Outputs; // every sheet: Output alone, or "walk-0.png", "walk-1.png", ...
  std::string DataOutput;           // empty when no data was written
  // The data's other files, for formats of several (Phaser's animations, Pixi's later sheets).
  std::vector<std::string> MoreDataOutputs;
  std::string HtmlOutput;           // empty when no page was written
  // Sheets of an earlier run beyond those written ("walk-2.png" when two were written), removed
  // when overwriting sheets split by a maximum size.
  std::vector<std::string> Removed;
  TSheetResult Sheet;
};

// A frame dropped or cut short in a job that takes only whole frames (Strict), with the kind of
// its problem. The message names the frame and what happened to it; how the user asked for whole
// frames is the front end's to say.
class EFrameRefused : public EImagingError {
public:
  EFrameRefused(std::string Problem, TProblemKind Kind)
      : EImagingError(Problem + "."), FProblem(std::move(Problem)), FKind(Kind) {}
  const std::string& Problem() const { return FProblem; }
  TProblemKind Kind() const { return FKind; }

private:
  std::string FProblem;
  TProblemKind FKind;
};

// The sheet's default name: Input with its extension replaced by the format's ("walk.gif" ->
// "walk.png").
std::string DefaultSheetName(const std::string& Input, TSheetImageFormat Format = TSheetImageFormat::Png);
// Sheet Index of several, named after the single sheet's name: "walk.png" -> "walk-0.png".
std::string NumberedSheetName(const std::string& Sheet, int32_t Index);
// The data file's default name: Sheet with its extension replaced by the format's (".json").
std::string DefaultDataName(const std::string& Sheet, TSheetDataFormat Format = TSheetDataFormat::JsonArray);
// The page's name: Data with its extension replaced by ".html".
std::string HtmlPageName(const std::string& Data);

// True when A and B name the same file: the same file on disk (links included), or, when one
// does not exist yet, the same path once resolved.
bool IsSameFile(const std::string& A, const std::string& B);

// Raises EImagingError (EOutputExists for a kept output, EFrameRefused for a frame problem of a
// strict job) with a message naming the file.
TSheetJobResult RunSheetJob(const TSheetJob& Job);
