#include "ConversionWorkflow.h"

#include <cerrno>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <unistd.h>

#include "ConversionFiles.h"
#include "FrameSelection.h"
#include "FrameSequence.h"
#include "FrameSource.h"
#include "ImageMagickTool.h"
#include "ImagingErrors.h"
#include "ImagingOptions.h"
#include "OutputPlan.h"
#include "SheetJob.h"
#include "SheetWarning.h"

namespace {

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

// The busy cursor stays only as long as the conversion runs, however the runs end.
class TBusyCursorScope {
public:
  explicit TBusyCursorScope(TConversionHost& Host) : FHost(Host) { FHost.SetBusyCursor(true); }
  TBusyCursorScope(const TBusyCursorScope&) = delete;
  TBusyCursorScope& operator=(const TBusyCursorScope&) = delete;
  ~TBusyCursorScope() { Release(); }
  void Release() {
    if (FActive)
      FHost.SetBusyCursor(false);
    FActive = false;
  }

private:
  TConversionHost& FHost;
  bool FActive = true;
};

// Thrown out of the sheet engine's frame callback; the engine's output files remove themselves
// on the way out.
class TConversionCanceled {};

// Why a built-in conversion failed, a refusal by the pixel limit naming the window's control for it.
std::string FailureReason(const std::exception& Error) {
  if (const auto* Limit = dynamic_cast<const EPixelLimitExceeded*>(&Error))
    return Limit->MessageNaming(Limit->Limit() == INT32_MAX ? "the largest Pixel limit under More options"
                                                            : "raise the Pixel limit under More options");
  return Error.what();
}

// How many of Count frames the built-in engine reads for Selection: up to the last selected one.
int FramesReadOf(int32_t Count, const std::vector<TFrameRange>& Selection) {
  if (Selection.empty())
    return Count;
  const std::vector<int32_t> Selected = ResolveFrameSelection(Selection, Count);
  return Selected.empty() ? 0 : Selected.back() + 1;
}

// The same for a file the preview has not read, counted from the file's structure without
// decoding a pixel; 0 (unknown) for a format whose frames only a whole load would count.
int FramesToRead(const std::string& Input, const std::vector<TFrameRange>& Selection) {
  const int32_t Announced = AnnouncedFrameCount(Input);
  return Announced > 0 ? FramesReadOf(Announced, Selection) : 0;
}

// The pixel-count limit asked for one conversion, and the library's own again after it.
class TPixelLimitScope {
public:
  explicit TPixelLimitScope(int32_t MaxPixels) : FSaved(MaxPixelCount) {
    if (MaxPixels > 0)
      MaxPixelCount = MaxPixels;
  }
  TPixelLimitScope(const TPixelLimitScope&) = delete;
  TPixelLimitScope& operator=(const TPixelLimitScope&) = delete;
  ~TPixelLimitScope() { MaxPixelCount = FSaved; }

private:
  int32_t FSaved;
};

// The size limit that splits a sheet too large for many GPUs: 4096, a side every GPU in use loads,
// phones and old integrated graphics included, unless a frame needs more; then the common limit
// itself; 0 when even that cannot hold a frame.
int32_t SplittingMaxSize(const TSheetResult& Sheet, int32_t Margin, int32_t Extrude) {
  constexpr int32_t EveryGpu = 4096;
  int64_t Largest = 0;
  for (const TPlacedFrame& Frame : Sheet.Placements)
    Largest = std::max<int64_t>(Largest, std::max(Frame.Width, Frame.Height));
  const int64_t Needed = Largest + 2 * (int64_t(Margin) + Extrude);
  return Needed <= EveryGpu ? EveryGpu : Needed <= CommonTextureSizeLimit ? CommonTextureSizeLimit : 0;
}

TConversionOutcome Failed(const std::string& Reason) {
  TConversionOutcome Outcome;
  Outcome.Failure = Reason;
  return Outcome;
}

class TRunningFlag {
public:
  explicit TRunningFlag(bool& Flag) : FFlag(Flag) { FFlag = true; }
  TRunningFlag(const TRunningFlag&) = delete;
  TRunningFlag& operator=(const TRunningFlag&) = delete;
  ~TRunningFlag() { FFlag = false; }

private:
  bool& FFlag;
};

} // namespace

std::string ExtractFileExt(const std::string& Path) {
  size_t NameStart = Path.find_last_of('/');
  NameStart = NameStart == std::string::npos ? 0 : NameStart + 1;
  size_t Dot = Path.find_last_of('.');
  if (Dot == std::string::npos || Dot < NameStart)
    return {};
  return Path.substr(Dot);
}

std::string IncludeTrailingPathDelimiter(const std::string& Folder) {
  if (!Folder.empty() && Folder.back() == '/')
    return Folder;
  return Folder + '/';
}

int ColumnsFromSpinValue(double Value) {
  double Whole = std::trunc(Value);
  if (!(Whole >= 1)) // also catches NaN
    return 1;
  if (Whole > std::numeric_limits<int>::max())
    return std::numeric_limits<int>::max();
  return static_cast<int>(Whole);
}

void TConversionWorkflow::SelectImageFile(const std::string& FileName) {
  ImageFilePath = FileName;
  size_t Slash = FileName.find_last_of('/');
  ImagePath = Slash == std::string::npos ? std::string() : FileName.substr(0, Slash + 1);
  ImageFile = FileName.substr(ImagePath.size());
  std::string Extension = ExtractFileExt(ImageFile);
  DesImageFile = ImageFile.substr(0, ImageFile.size() - Extension.size()) + ".png";
}

TCommandResult TConversionWorkflow::RunTool(const std::vector<std::string>& Arguments) {
  TCommandResult Result = RunConsoleCommand(
      Arguments,
      [this](const std::string& Chunk) {
        FHost.AppendLog(Chunk);
        FHost.ProcessMessages();
      },
      [this] { FHost.ProcessMessages(); }, [this] { return FCancelRequested; });
  if (!Result.Started)
    FHost.AppendLog("Can't start ImageMagick tool " + Quoted(Arguments[0]) + ": " +
                    Result.StartError);
  return Result;
}

std::string TConversionWorkflow::SheetFileIn(const std::string& Folder, TSheetImageFormat Format) const {
  TSheetRequest Request;
  Request.ImageFormat = Format;
  Request.ImageFormatGiven = true;
  Request.Inputs = {SourceFolder() + ImageFile};
  Request.Output = Folder.empty() ? SourceFolder() : IncludeTrailingPathDelimiter(Folder);
  Request.RenameSheetOverItsInput = true;
  return PlanOutputs(Request).front().Sheet;
}

std::string TConversionWorkflow::AtlasFileIn(const std::string& Folder, TSheetImageFormat Format) const {
  return (Folder.empty() ? SourceFolder() : IncludeTrailingPathDelimiter(Folder)) + "atlas" +
         SheetImageExtension(Format);
}

TConversionOutcome TConversionWorkflow::Start(const std::string& ToolFolder, double ColumnValue,
                                              TSheetEngine Engine) {
  TConversionSettings Settings;
  Settings.Engine = Engine;
  Settings.ToolFolder = ToolFolder;
  Settings.ColumnValue = ColumnValue;
  Settings.SheetFile = SourceFolder() + DesImageFile;
  return Start(Settings);
}

TConversionOutcome TConversionWorkflow::Start(const TConversionSettings& Settings) {
  if (FRunning)
    return {};
  TRunningFlag RunningFlag(FRunning);
  FCancelRequested = false;
  if (Settings.Engine == TSheetEngine::BuiltIn)
    return StartBuiltIn(Settings);
  return StartImageMagick(Settings);
}

void TConversionWorkflow::Cancel() {
  if (FRunning)
    FCancelRequested = true;
}

TConversionOutcome TConversionWorkflow::ReportCanceled() {
  FHost.AppendLog("The conversion was canceled.");
  TConversionOutcome Outcome;
  Outcome.Canceled = true;
  return Outcome;
}

bool TConversionWorkflow::ImageFileExists() {
  if (FileExists(ImageFilePath) || IsFrameSequenceName(ImageFilePath))
    return true;
  FHost.AppendLog("Image " + Quoted(ImageFilePath) + " not exists !");
  return false;
}

std::string TConversionWorkflow::SourceFolder() const {
  return IncludeTrailingPathDelimiter(AbsolutePath(ImagePath.empty() ? std::string(".") : ImagePath));
}

void TConversionWorkflow::BeginConversion(bool ClearLog) {
  if (ClearLog)
    FHost.ClearLog();
  FHost.AppendLog("Start conversion, please wait...");
  FHost.ProcessMessages();
}

TConversionOutcome TConversionWorkflow::ReportFailure(const std::string& Reason) {
  FHost.AppendLog(Reason);
  return Failed(Reason);
}

// Every file the engine wrote, the sheets last, so that a conversion's log still ends with its
// sheet: the data and its extra files, the page, the sheets of an earlier run this one removed,
// and every sheet in order.
TConversionOutcome TConversionWorkflow::ReportBuiltInFiles(const TSheetJobResult& Result) {
  if (!Result.DataOutput.empty())
    FHost.AppendLog("Data save to " + Quoted(Result.DataOutput));
  for (const std::string& More : Result.MoreDataOutputs)
    FHost.AppendLog("Data save to " + Quoted(More));
  if (!Result.HtmlOutput.empty())
    FHost.AppendLog("Page save to " + Quoted(Result.HtmlOutput));
  for (const std::string& Removed : Result.Removed)
    FHost.AppendLog("Removed " + Quoted(Removed) + ", a sheet of an earlier run that this one no longer needs");
  for (size_t Index = 0; Index + 1 < Result.Outputs.size(); ++Index)
    FHost.AppendLog("PNG save to " + Quoted(Result.Outputs[Index]));
  TConversionOutcome Outcome = ReportSheet(Result.Outputs.empty() ? Result.Output : Result.Outputs.back());
  Outcome.Sheet = Result.Output;
  Outcome.Data = Result.DataOutput;
  return Outcome;
}

TConversionOutcome TConversionWorkflow::ReportSheet(const std::string& SheetFile) {
  FHost.AppendLog("PNG save to " + Quoted(SheetFile));
  FHost.ProcessMessages();
  TConversionOutcome Outcome;
  Outcome.Succeeded = true;
  Outcome.Sheet = SheetFile;
  return Outcome;
}

TConversionOutcome TConversionWorkflow::StartImageMagick(const TConversionSettings& Settings) {
  const int Columns = ColumnsFromSpinValue(Settings.ColumnValue);
  const std::string& ToolFolder = Settings.ToolFolder;
  MagickExe = "magick";
  // Both folders are fixed now: the current directory changes below, and a file chosen
  // while the log is pumped must not change the paths of a conversion under way.
  const TImageMagickTool Tool =
      FindImageMagickTool(IncludeTrailingPathDelimiter(AbsolutePath(ToolFolder)));
  if (!Tool.Found()) {
    return ReportFailure("ImageMagick tool not exists !");
  }
  MagickExe = Tool.FirstProgramName();
  if (!ImageFileExists())
    return Failed("the file no longer exists");
  const std::string Folder = SourceFolder();
  const std::string SourceFile = Folder + ImageFile;
  if (IsFrameSequenceName(SourceFile))
    return ReportFailure("A folder of frames is made into a sheet by the built-in engine only; choose it as the engine.");
  const std::string SheetFile = Settings.SheetFile.empty() ? Folder + DesImageFile : Settings.SheetFile;
  // An animated PNG chosen through "All files" would be overwritten by its own sheet.
  if (SourceFile == SheetFile) {
    return ReportFailure("Can't write the sheet over its source " + Quoted(SourceFile));
  }

  if (::chdir(Tool.Folder.c_str()) != 0) {
    return ReportFailure("Can't make " + Quoted(Tool.Folder) + " the current folder: " + std::strerror(errno));
  }

  BeginConversion(Settings.ClearLog);
  TBusyCursorScope BusyCursor(FHost);

  TUniqueTempFile TempFile(Folder, "_tessary_", ".gif");
  if (TempFile.Path().empty()) {
    return ReportFailure("Can't create a temporary file in " + Quoted(Folder) + ": " + TempFile.Error());
  }
  // The montage writes beside the sheet under a name of its own, which becomes the sheet's only
  // once the montage has finished: canceled or failed part-way, it leaves an earlier sheet of
  // that name as it was.
  const std::string SheetFolder = std::filesystem::path(SheetFile).parent_path().string();
  TUniqueTempFile SheetDraft(SheetFolder.empty() ? SheetFolder : SheetFolder + "/", "_tessary_", ".png");
  if (SheetDraft.Path().empty()) {
    return ReportFailure("Can't create a temporary file in " + Quoted(SheetFolder) + ": " + SheetDraft.Error());
  }
  const TFileStamp DraftBefore = ReadFileStamp(SheetDraft.Path());

  FHost.ShowProgress(0, 2);
  TCommandResult Coalesce = RunTool(CoalesceArguments(Tool, SourceFile, TempFile.Path()));
  FHost.ShowProgress(1, 2);
  // When the first run could not be started, the log already says why and nothing was
  // coalesced; a montage would only add a second complaint or work on an empty file.
  TCommandResult Montage;
  if (Coalesce.Started && !FCancelRequested)
    Montage = RunTool(MontageArguments(Tool, TempFile.Path(), Columns, SheetDraft.Path()));
  FHost.ShowProgress(2, 2);

  if (!TempFile.Remove())
    FHost.AppendLog("Can't delete the temporary file " + Quoted(TempFile.Path()) + ": " +
                    TempFile.Error());
  BusyCursor.Release();

  if (FCancelRequested)
    return ReportCanceled();
  // A montage that reports success but wrote nothing has made no sheet. One that finished
  // after a failed coalesce leaves its sheet, as it always did, but that is no success.
  if (!Montage.Succeeded() || !FileWrittenSince(DraftBefore, SheetDraft.Path()))
    return Failed("ImageMagick made no sheet (see its messages above)");
  std::string Error;
  if (!MoveFinishedFile(SheetDraft.Path(), SheetFile, Error)) {
    return ReportFailure("Can't write the sheet " + Quoted(SheetFile) + ": " + Error);
  }
  return Coalesce.Succeeded() ? ReportSheet(SheetFile)
                              : Failed("ImageMagick could not read every frame (see its messages above)");
}

// The request's outputs when the sheet is SheetFile.
TPlannedOutput PlanBuiltInOutputs(const std::string& Source, const std::string& SheetFile,
                                  const TConversionSettings& Settings) {
  TSheetRequest Request = Settings.Request;
  Request.Inputs = {Source};
  Request.Output = SheetFile;
  return PlanOutputs(Request).front();
}

std::vector<std::string> CompanionFiles(const std::string& SheetFile, const TConversionSettings& Settings) {
  if (Settings.Engine != TSheetEngine::BuiltIn)
    return {};
  const TPlannedOutput Planned = PlanBuiltInOutputs(SheetFile, SheetFile, Settings);
  std::vector<std::string> Files;
  for (const std::string& File : {Planned.Data, Planned.DataCompanion, Planned.Page})
    if (!File.empty())
      Files.push_back(File);
  return Files;
}

namespace {

// The numbered names of Name from First on that exist, as long as they follow on without a gap
// (as the engine removes them).
void AddExistingNumbered(const std::string& Name, int32_t First, std::vector<std::string>& Files) {
  for (int32_t Index = First; FileExists(NumberedSheetName(Name, Index)); ++Index)
    Files.push_back(NumberedSheetName(Name, Index));
}

} // namespace

std::vector<std::string> ReplacedFiles(const std::string& SheetFile, const TConversionSettings& Settings) {
  std::vector<std::string> Outputs = CompanionFiles(SheetFile, Settings);
  Outputs.insert(Outputs.begin(), SheetFile);
  std::vector<std::string> Existing;
  std::copy_if(Outputs.begin(), Outputs.end(), std::back_inserter(Existing), FileExists);
  if (Settings.Engine == TSheetEngine::BuiltIn && Settings.Request.MaxSize > 0) {
    AddExistingNumbered(SheetFile, 0, Existing);
    const TPlannedOutput Planned = PlanBuiltInOutputs(SheetFile, SheetFile, Settings);
    if (Planned.DataPaged) AddExistingNumbered(Planned.Data, 1, Existing);
  }
  return Existing;
}

// The same sheet, made in this process: no tool folder, no temporary file, and every colour of
// the composed frames kept exactly. The window has asked before replacing an earlier sheet; the
// new sheet only appears once it is complete, and a canceled or failed one leaves nothing.
TConversionOutcome TConversionWorkflow::StartBuiltIn(const TConversionSettings& Settings) {
  if (!ImageFileExists())
    return Failed("the file no longer exists");
  const std::string Folder = SourceFolder();
  BeginConversion(Settings.ClearLog);
  TBusyCursorScope BusyCursor(FHost);
  // The same job the command line makes of the same request. The window has asked before
  // replacing anything.
  TSheetRequest Request = Settings.Request;
  Request.Engine = TSheetEngine::BuiltIn;
  Request.Columns = Settings.Columns.value_or(ColumnsFromSpinValue(Settings.ColumnValue));
  Request.Force = true;
  const std::string Source = Folder + ImageFile;
  const TPlannedOutput Planned =
      PlanBuiltInOutputs(Source,
                         Settings.SheetFile.empty() ? SheetFileIn(Folder, SheetImageFormatOf(Settings.Request))
                                                    : Settings.SheetFile,
                         Settings);
  // An atlas's animations are named after their files, which must tell them apart.
  if (Request.Atlas) {
    std::vector<std::string> Names;
    for (const std::string& File : Request.Inputs) {
      const std::string Name = AtlasInputOf(File).Name;
      if (std::find(Names.begin(), Names.end(), Name) != Names.end())
        return ReportFailure("Two of the files are called \"" + Name +
                             "\", and an atlas names each animation after its file: rename one of them.");
      Names.push_back(Name);
    }
    if (Request.WriteData && SheetDataTakesFrameNames(Request.DataFormat) && !Request.FrameNameFormat.empty() &&
        Request.FrameNameFormat.find("{title}") == std::string::npos)
      return ReportFailure("An atlas names the frames of every animation: its Frame names need {title}, the "
                           "animation's name, to tell them apart.");
  }
  TSheetJob Job;
  TPixelLimitScope PixelLimit(Settings.MaxPixels);
  int FramesRead = 0;
  int FrameTotal = 0;
  auto AnswerTheWindow = [this] {
    FHost.ProcessMessages();
    if (FCancelRequested)
      throw TConversionCanceled();
  };
  auto AfterFrame = [this, &FramesRead, &FrameTotal, AnswerTheWindow] {
    FHost.ShowProgress(++FramesRead, FrameTotal);
    AnswerTheWindow();
  };
  std::string Failure;
  TSheetJobResult Result;
  try {
    Job = MakeSheetJob(Request, Planned.Source, Planned.Sheet, Planned.Data);
    Job.Options.AfterFrame = AfterFrame;
    // A first pass over the frames (the colour count) does not move the bar, which counts the
    // frames placed, but the window still answers and Cancel still stops it.
    Job.Options.AfterMeasuredFrame = AnswerTheWindow;
    FrameTotal = Settings.KnownFrameCount > 0 ? FramesReadOf(Settings.KnownFrameCount, Job.Options.Frames)
                                              : FramesToRead(Job.Input, Job.Options.Frames);
    if (!Job.Atlas.empty()) {
      // Every animation's frames are read, each file counted alone; one unknown count leaves the total unknown.
      FrameTotal = 0;
      for (const TAtlasInput& Input : Job.Atlas) {
        const int Count = FramesToRead(Input.File, {});
        if (Count <= 0) {
          FrameTotal = 0;
          break;
        }
        FrameTotal += Count;
      }
    }
    FHost.ShowProgress(0, FrameTotal);
    Result = RunSheetJob(Job);
  } catch (const TConversionCanceled&) {
    BusyCursor.Release();
    return ReportCanceled();
  } catch (const std::exception& Error) {
    Failure = FailureReason(Error);
  }
  BusyCursor.Release();
  if (!Failure.empty())
    return ReportFailure(Failure);
  TConversionOutcome Outcome = ReportBuiltInFiles(Result);
  for (const std::string& Problem : FrameProblemTexts(Result.Sheet.Info, Job.Input))
    FHost.AppendLog("Warning: " + Problem);
  // The hint names the window's controls: the columns, and the size limit that splits the sheet.
  for (const TSheetWarning& Warning : Result.Sheet.Warnings) {
    Outcome.SplittingMaxSize = SplittingMaxSize(Result.Sheet, Request.Margin, Request.Extrude);
    FHost.AppendLog(SheetWarningText(Warning) + ". A column count nearer the square root of the frame count makes "
                    "it squarer; a Max size (under More options) splits it into several sheets.");
  }
  return Outcome;
}
