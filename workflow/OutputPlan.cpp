/*
 * Turns a sheet request into the names each output gets, without touching those files. PlanOutputs
 * makes one entry for an atlas, one for a frame sequence, or one per input. SheetIn places a sheet
 * beside its input or in the output folder, and NameTheData then derives the data, page and
 * companion names from that sheet, so it runs only after Sheet is set.
 */
#include "OutputPlan.h"

#include <filesystem>
#include <system_error>

#include "FrameSequence.h"
#include "SafeOutputFile.h"
#include "SheetDataPhaser.h"

namespace fs = std::filesystem;

namespace {

// Beside the input, or in Folder (empty: the input's own).
std::string SheetIn(const TSheetRequest& Request, const std::string& Input, const std::string& Folder) {
  const TSheetImageFormat Format = SheetImageFormatOf(Request);
  const std::string Default = DefaultSheetName(NamingFileOf(Input), Format);
  const std::string Sheet = Folder.empty() ? Default : (fs::path(Folder) / fs::path(Default).filename()).string();
  // With RenameSheetOverItsInput, a sheet that would overwrite its own input gets "-sheet" before
  // the extension, so "walk.png" becomes "walk-sheet.png"; otherwise the name is returned as it
  // is.
  if (!Request.RenameSheetOverItsInput || !IsSameFile(Input, Sheet)) return Sheet;
  const fs::path Path(Sheet);
  return (Path.parent_path() / (Path.stem().string() + "-sheet" + SheetImageExtension(Format))).string();
}

void NameTheData(const TSheetRequest& Request, TPlannedOutput& Planned) {
  if (!Request.WriteData) return;
  Planned.Data = Request.DataFile.empty() ? DefaultDataName(Planned.Sheet, Request.DataFormat) : Request.DataFile;
  if (Request.WriteHtml) Planned.Page = HtmlPageName(Planned.Data);
  if (Request.DataFormat == TSheetDataFormat::Phaser) Planned.DataCompanion = PhaserAnimationsName(Planned.Data);
  // Only Pixi data comes one file a sheet.
  Planned.DataPaged = Request.DataFormat == TSheetDataFormat::Pixi;
}

} // namespace

bool IsOutputFolder(const std::string& Output) {
  std::error_code Error;
  // A trailing '/' marks a folder even before it exists; the name of standard output never counts
  // as one.
  return !Output.empty() && !IsStandardOutputName(Output) && (Output.back() == '/' || fs::is_directory(Output, Error));
}

std::vector<TPlannedOutput> PlanOutputs(const TSheetRequest& Request) {
  std::vector<TPlannedOutput> Plan;
  if (Request.Atlas) {
    TPlannedOutput Planned;
    for (const std::string& Argument : Request.Inputs) {
      const TAtlasInput Input = AtlasInputOf(Argument);
      // Inputs naming the files walk.gif and run.gif give Input "walk.gif, run.gif" and Source
      // "walk.gif".
      Planned.Input += (Planned.Input.empty() ? "" : ", ") + Input.File;
      if (Planned.Source.empty()) Planned.Source = Input.File;
    }
    Planned.Sheet = Request.Output;
    NameTheData(Request, Planned);
    Plan.push_back(Planned);
    return Plan;
  }
  const bool InFolder = IsOutputFolder(Request.Output);
  if (Request.Sequence && !Request.Inputs.empty()) {
    const TFrameSequence Sequence = FrameSequenceOfFiles(Request.Inputs);
    TPlannedOutput Planned;
    Planned.Input = Planned.Source = Sequence.Name;
    Planned.Sheet = Request.Output.empty() || InFolder ? SheetIn(Request, Sequence.StandInName(), Request.Output)
                                                       : Request.Output;
    NameTheData(Request, Planned);
    Plan.push_back(Planned);
    return Plan;
  }
  for (const std::string& Input : Request.Inputs) {
    TPlannedOutput Planned;
    Planned.Input = Input;
    Planned.Source = Input;
    Planned.Sheet = Request.Output.empty() || InFolder ? SheetIn(Request, Input, Request.Output) : Request.Output;
    NameTheData(Request, Planned);
    Plan.push_back(Planned);
  }
  return Plan;
}
