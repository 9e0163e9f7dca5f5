// The conversion behind the Start button, kept apart from the widgets so that it can run
// (and be tested) without a window: the chosen file's path parts, the checks before a
// conversion, the two ImageMagick runs or the built-in engine, and the messages they leave in
// the log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SheetData.h"
#include "SheetEngine.h"
#include "SheetJob.h"
#include "SheetRequest.h"
#include "uExecCMD.h"

// The extension of the file-name part of Path, from its last '.' on, dot included; empty
// when the name has no dot.
std::string ExtractFileExt(const std::string& Path);

std::string IncludeTrailingPathDelimiter(const std::string& Folder);

// The column count from the spin box value, truncated toward zero.
int ColumnsFromSpinValue(double Value);

// What the workflow needs from the window around it.
class TConversionHost {
public:
  virtual ~TConversionHost() = default;
  virtual void AppendLog(const std::string& Text) = 0;
  virtual void ClearLog() = 0;
  // Lets the window repaint and handle input while the UI thread is inside a conversion.
  virtual void ProcessMessages() = 0;
  virtual void SetBusyCursor(bool Busy) = 0;
  // Done of Total steps of the running conversion; Total 0 when the number of steps is unknown.
  virtual void ShowProgress(int Done, int Total) {
    (void)Done;
    (void)Total;
  }
};

// How one Start ended. A conversion that did not run (a missing tool or source, a click while
// another one runs) counts as not succeeded.
struct TConversionOutcome {
  bool Succeeded = false;
  bool Canceled = false;  // stopped by Cancel; nothing it had begun to write is left
  std::string Sheet;      // the sheet this conversion wrote, when it succeeded
  std::string Data;       // the data file it wrote, when asked for one
  std::string Failure;    // why it did not succeed, for a batch's summary; empty when it did
  // A sheet has a side too long for many GPUs: the size limit that would split it (0: none would).
  int32_t SplittingMaxSize = 0;
};

// Everything a Start needs besides the chosen file. ImageMagick takes the column spin box only;
// the built-in engine takes the request, the command line's description of a sheet job, whose
// inputs and outputs the workflow fills in.
struct TConversionSettings {
  TSheetEngine Engine = TSheetEngine::BuiltIn;
  std::string ToolFolder;  // ImageMagick's folder, as the window shows it
  double ColumnValue = 3;  // the spin box value; the built-in engine's columns unless Columns says otherwise
  // The built-in engine's columns: 0 for the most nearly square grid; empty: the spin box's.
  std::optional<int32_t> Columns;
  // Request.Atlas: one atlas of Request.Inputs (the chosen file among them) instead of a sheet
  // of the chosen file.
  TSheetRequest Request;
  int32_t MaxPixels = 0;   // above 0: the pixel-count limit for this conversion
  std::string SheetFile;   // where the sheet goes; empty: SheetFileIn(the source's folder)
  // The file's frame count when the window has read it already (for the progress bar); 0: unknown.
  int32_t KnownFrameCount = 0;
  bool ClearLog = true;    // false for the later files of a batch, whose log goes on
};

// The files a built-in conversion with Settings writes besides SheetFile, named after it: the
// data file and its companion, and for a stylesheet the page that shows it. None for ImageMagick
// or without data.
std::vector<std::string> CompanionFiles(const std::string& SheetFile, const TConversionSettings& Settings);

// Every existing file a conversion with Settings to SheetFile would replace or remove: the sheet
// and its companions, and, when a Max size may split the sheet, the numbered sheets (and data
// pages) of an earlier run, which the new sheets replace or the conversion removes.
std::vector<std::string> ReplacedFiles(const std::string& SheetFile, const TConversionSettings& Settings);

class TConversionWorkflow {
public:
  explicit TConversionWorkflow(TConversionHost& Host) : FHost(Host) {}

  std::string ImageFilePath; // the chosen file, exactly as the dialog or the drop gave it
  std::string ImagePath;     // its folder, with the trailing '/'
  std::string ImageFile;     // its name and extension
  std::string DesImageFile;  // the sheet's name: ImageFile with the extension ".png"
  std::string MagickExe;     // the program of the first run, set by every Start

  void SelectImageFile(const std::string& FileName);

  // The sheet of the chosen file in Folder (the source's own folder when empty), in Format: the
  // file's name with the format's extension, or, for a file whose sheet would take its own name
  // (an animated PNG, a WebP written as WebP), the name with "-sheet" added.
  std::string SheetFileIn(const std::string& Folder, TSheetImageFormat Format = TSheetImageFormat::Png) const;
  // The sheet of an atlas of several files, the chosen file the first: "atlas.png" (in Format)
  // in Folder, or in the chosen file's folder when Folder is empty.
  std::string AtlasFileIn(const std::string& Folder, TSheetImageFormat Format = TSheetImageFormat::Png) const;

  // Runs one conversion. Ignored while a conversion runs, since a click can reach the window
  // while the log is being pumped and both runs of one conversion share its temporary file.
  TConversionOutcome Start(const TConversionSettings& Settings);
  // The same with the tool folder (already shown normalised by the window; the built-in engine
  // needs none), the spin box value and every other setting at its default.
  TConversionOutcome Start(const std::string& ToolFolder, double ColumnValue,
                           TSheetEngine Engine = TSheetEngine::ImageMagick);

  // Asks the running conversion to stop at its next step: the built-in engine after the frame it
  // is on, ImageMagick by terminating the tool. Nothing happens when no conversion runs.
  void Cancel();

  bool Running() const { return FRunning; }

private:
  TConversionOutcome StartImageMagick(const TConversionSettings& Settings);
  TConversionOutcome StartBuiltIn(const TConversionSettings& Settings);
  TConversionOutcome ReportCanceled();
  bool ImageFileExists();
  std::string SourceFolder() const;
  void BeginConversion(bool ClearLog);
  TConversionOutcome ReportSheet(const std::string& SheetFile);
  TConversionOutcome ReportFailure(const std::string& Reason);
  TConversionOutcome ReportBuiltInFiles(const TSheetJobResult& Result);
  TCommandResult RunTool(const std::vector<std::string>& Arguments);

  TConversionHost& FHost;
  bool FRunning = false;
  bool FCancelRequested = false;
};
