// The conversion behind the Start button, kept apart from the widgets so that it can run
// (and be tested) without a window: the chosen file's path parts, the checks before a
// conversion, the two ImageMagick runs and the messages they leave in the log.
#pragma once

#include <string>
#include <vector>

#include "uExecCMD.h"

// The only extension the drop area accepts while a drag passes over it.
extern const std::vector<std::string> AcceptedImageExtensions;

// The extension of the file-name part of Path, from its last '.' on, dot included; empty
// when the name has no dot.
std::string ExtractFileExt(const std::string& Path);

// True when the extension of Path matches one of AcceptedImageExtensions, ignoring case.
bool IsAcceptedImageFile(const std::string& Path);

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
};

// How one Start ended. A conversion that did not run (a missing tool or source, a click while
// another one runs) counts as not succeeded.
struct TConversionOutcome {
  bool Succeeded = false;
  std::string Sheet; // the sheet this conversion wrote, when it succeeded
};

// What makes the sheet: the two ImageMagick runs, or the built-in engine in this process.
enum class TSheetEngine { ImageMagick, BuiltIn };

class TConversionWorkflow {
public:
  explicit TConversionWorkflow(TConversionHost& Host) : FHost(Host) {}

  std::string ImageFilePath; // the chosen file, exactly as the dialog or the drop gave it
  std::string ImagePath;     // its folder, with the trailing '/'
  std::string ImageFile;     // its name and extension
  std::string DesImageFile;  // the sheet's name: ImageFile with the extension ".png"
  std::string MagickExe;     // the program of the first run, set by every Start

  void SelectImageFile(const std::string& FileName);

  // Runs one conversion with the tool folder (already shown normalised by the window; the
  // built-in engine needs none) and the spin box value. Ignored while a conversion runs, since
  // a click can reach the window while the log is being pumped and both runs of one conversion
  // share its temporary file.
  TConversionOutcome Start(const std::string& ToolFolder, double ColumnValue,
                           TSheetEngine Engine = TSheetEngine::ImageMagick);

  bool Running() const { return FRunning; }

private:
  TConversionOutcome StartImageMagick(const std::string& ToolFolder, int Columns);
  TConversionOutcome StartBuiltIn(int Columns);
  bool ImageFileExists();
  std::string SourceFolder() const;
  void BeginConversion();
  TConversionOutcome ReportSheet(const std::string& SheetFile);
  TCommandResult RunTool(const std::vector<std::string>& Arguments);

  TConversionHost& FHost;
  bool FRunning = false;
};
