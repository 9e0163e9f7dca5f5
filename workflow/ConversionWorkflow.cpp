#include "ConversionWorkflow.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include "AnimationFileKind.h"
#include "ConversionFiles.h"
#include "FrameSelection.h"
#include "FrameSource.h"
#include "ImageMagickTool.h"
#include "SheetJob.h"

const std::vector<std::string> AcceptedImageExtensions = {".gif"};

namespace {

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

std::string LowerAscii(std::string Text) {
  for (char& C : Text)
    if (C >= 'A' && C <= 'Z')
      C = static_cast<char>(C - 'A' + 'a');
  return Text;
}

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

// How many frames the built-in engine reads for Selection: up to the last selected one. Known
// cheaply for a GIF, whose blocks are only walked; 0 (unknown) for other files, which would have
// to be decoded twice.
int FramesToRead(const std::string& Input, const std::vector<TFrameRange>& Selection) {
  if (!IsGifFile(Input))
    return 0;
  const int32_t Count = OpenFrameSource(Input)->Info().FrameCount;
  if (Selection.empty())
    return Count;
  const std::vector<int32_t> Selected = ResolveFrameSelection(Selection, Count);
  return Selected.empty() ? 0 : Selected.back() + 1;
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

bool IsAcceptedImageFile(const std::string& Path) {
  std::string Extension = LowerAscii(ExtractFileExt(Path));
  for (const std::string& Accepted : AcceptedImageExtensions)
    if (Extension == LowerAscii(Accepted))
      return true;
  return false;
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

std::string TConversionWorkflow::SheetFileIn(const std::string& Folder) const {
  const std::string SheetFolder = Folder.empty() ? SourceFolder() : IncludeTrailingPathDelimiter(Folder);
  const std::string Sheet = SheetFolder + DesImageFile;
  if (!IsSameFile(SourceFolder() + ImageFile, Sheet))
    return Sheet;
  return SheetFolder + DesImageFile.substr(0, DesImageFile.size() - 4) + "-sheet.png";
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
  if (FileExists(ImageFilePath))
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
    FHost.AppendLog("ImageMagick tool not exists !");
    return {};
  }
  MagickExe = Tool.FirstProgramName();
  if (!ImageFileExists())
    return {};
  const std::string Folder = SourceFolder();
  const std::string SourceFile = Folder + ImageFile;
  const std::string SheetFile = Settings.SheetFile.empty() ? Folder + DesImageFile : Settings.SheetFile;
  // An animated PNG chosen through "All files" would be overwritten by its own sheet.
  if (SourceFile == SheetFile) {
    FHost.AppendLog("Can't write the sheet over its source " + Quoted(SourceFile));
    return {};
  }

  if (::chdir(Tool.Folder.c_str()) != 0) {
    FHost.AppendLog("Can't make " + Quoted(Tool.Folder) + " the current folder: " +
                    std::strerror(errno));
    return {};
  }

  BeginConversion(Settings.ClearLog);
  TBusyCursorScope BusyCursor(FHost);

  TUniqueTempFile TempFile(Folder, "_tessary_", ".gif");
  if (TempFile.Path().empty()) {
    FHost.AppendLog("Can't create a temporary file in " + Quoted(Folder) + ": " + TempFile.Error());
    return {};
  }
  // The montage writes beside the sheet under a name of its own, which becomes the sheet's only
  // once the montage has finished: canceled or failed part-way, it leaves an earlier sheet of
  // that name as it was.
  const std::string SheetFolder = std::filesystem::path(SheetFile).parent_path().string();
  TUniqueTempFile SheetDraft(SheetFolder.empty() ? SheetFolder : SheetFolder + "/", "_tessary_", ".png");
  if (SheetDraft.Path().empty()) {
    FHost.AppendLog("Can't create a temporary file in " + Quoted(SheetFolder) + ": " + SheetDraft.Error());
    return {};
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
    return {};
  std::string Error;
  if (!MoveFinishedFile(SheetDraft.Path(), SheetFile, Error)) {
    FHost.AppendLog("Can't write the sheet " + Quoted(SheetFile) + ": " + Error);
    return {};
  }
  return Coalesce.Succeeded() ? ReportSheet(SheetFile) : TConversionOutcome{};
}

std::vector<std::string> CompanionFiles(const std::string& SheetFile, const TConversionSettings& Settings) {
  if (Settings.Engine != TSheetEngine::BuiltIn || !Settings.WriteData)
    return {};
  const std::string Data = DefaultDataName(SheetFile, Settings.DataFormat);
  if (Settings.DataFormat == TSheetDataFormat::Css)
    return {Data, HtmlPageName(Data)};
  return {Data};
}

// The same sheet, made in this process: no tool folder, no temporary file, and every colour of
// the composed frames kept exactly. The window has asked before replacing an earlier sheet; the
// new sheet only appears once it is complete, and a canceled or failed one leaves nothing.
TConversionOutcome TConversionWorkflow::StartBuiltIn(const TConversionSettings& Settings) {
  if (!ImageFileExists())
    return {};
  const std::string Folder = SourceFolder();
  BeginConversion(Settings.ClearLog);
  TBusyCursorScope BusyCursor(FHost);
  TSheetJob Job;
  Job.Input = Folder + ImageFile;
  Job.Output = Settings.SheetFile.empty() ? SheetFileIn(Folder) : Settings.SheetFile;
  Job.WriteData = Settings.WriteData;
  Job.Data.Format = Settings.DataFormat;
  Job.WriteHtml = Settings.DataFormat == TSheetDataFormat::Css;
  Job.Overwrite = true;
  Job.Options.Columns = ColumnsFromSpinValue(Settings.ColumnValue);
  Job.Options.Spacing = Settings.Spacing;
  Job.Options.Margin = Settings.Margin;
  int FramesRead = 0;
  int FrameTotal = 0;
  auto AnswerTheWindow = [this] {
    FHost.ProcessMessages();
    if (FCancelRequested)
      throw TConversionCanceled();
  };
  Job.Options.AfterFrame = [this, &FramesRead, &FrameTotal, AnswerTheWindow] {
    FHost.ShowProgress(++FramesRead, FrameTotal);
    AnswerTheWindow();
  };
  // A first pass over the frames (the colour count) does not move the bar, which counts the
  // frames placed, but the window still answers and Cancel still stops it.
  Job.Options.AfterMeasuredFrame = AnswerTheWindow;
  std::string Failure;
  TSheetJobResult Result;
  try {
    if (!Settings.Frames.empty())
      Job.Options.Frames = ParseFrameSelection(Settings.Frames);
    FrameTotal = FramesToRead(Job.Input, Job.Options.Frames);
    FHost.ShowProgress(0, FrameTotal);
    Result = RunSheetJob(Job);
  } catch (const TConversionCanceled&) {
    BusyCursor.Release();
    return ReportCanceled();
  } catch (const std::exception& Error) {
    Failure = Error.what();
  }
  BusyCursor.Release();
  if (!Failure.empty()) {
    FHost.AppendLog(Failure);
    return {};
  }
  TConversionOutcome Outcome = ReportSheet(Result.Output);
  for (const std::string& Problem : FrameProblemTexts(Result.Sheet.Info, Job.Input))
    FHost.AppendLog("Warning: " + Problem);
  Outcome.Data = Result.DataOutput;
  // The window has no size limit to offer, so its hint is the one control it has: the columns.
  for (const TSheetSize& Size : Result.Sheet.Sheets)
    if (Size.Width > CommonTextureSizeLimit || Size.Height > CommonTextureSizeLimit)
      FHost.AppendLog("The sheet is " + std::to_string(Size.Width) + " x " + std::to_string(Size.Height) +
                      " pixels: many GPUs cannot load a texture with a side over " +
                      std::to_string(CommonTextureSizeLimit) + " pixels. A column count nearer the square root "
                      "of the frame count makes it squarer; tessary sheet --max-size splits it into several sheets.");
  return Outcome;
}
