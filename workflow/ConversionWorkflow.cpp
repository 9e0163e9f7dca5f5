#include "ConversionWorkflow.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <unistd.h>

#include "ConversionFiles.h"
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
      [this] { FHost.ProcessMessages(); });
  if (!Result.Started)
    FHost.AppendLog("Can't start ImageMagick tool " + Quoted(Arguments[0]) + ": " +
                    Result.StartError);
  return Result;
}

TConversionOutcome TConversionWorkflow::Start(const std::string& ToolFolder, double ColumnValue,
                                              TSheetEngine Engine) {
  if (FRunning)
    return {};
  TRunningFlag RunningFlag(FRunning);
  if (Engine == TSheetEngine::BuiltIn)
    return StartBuiltIn(ColumnsFromSpinValue(ColumnValue));
  return StartImageMagick(ToolFolder, ColumnsFromSpinValue(ColumnValue));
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

void TConversionWorkflow::BeginConversion() {
  FHost.ClearLog();
  FHost.AppendLog("Start conversion, please wait...");
  FHost.ProcessMessages();
}

TConversionOutcome TConversionWorkflow::ReportSheet(const std::string& SheetFile) {
  FHost.AppendLog("PNG save to " + Quoted(SheetFile));
  FHost.ProcessMessages();
  return {true, SheetFile};
}

TConversionOutcome TConversionWorkflow::StartImageMagick(const std::string& ToolFolder, int Columns) {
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
  const std::string SheetFile = Folder + DesImageFile;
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

  BeginConversion();
  TBusyCursorScope BusyCursor(FHost);

  TUniqueTempFile TempFile(Folder, "_tessary_", ".gif");
  if (TempFile.Path().empty()) {
    FHost.AppendLog("Can't create a temporary file in " + Quoted(Folder) + ": " + TempFile.Error());
    return {};
  }
  const TFileStamp SheetBefore = ReadFileStamp(SheetFile);

  TCommandResult Coalesce = RunTool(CoalesceArguments(Tool, SourceFile, TempFile.Path()));
  // When the first run could not be started, the log already says why and nothing was
  // coalesced; a montage would only add a second complaint or work on an empty file.
  TCommandResult Montage;
  if (Coalesce.Started)
    Montage = RunTool(MontageArguments(Tool, TempFile.Path(), Columns, SheetFile));

  if (!TempFile.Remove())
    FHost.AppendLog("Can't delete the temporary file " + Quoted(TempFile.Path()) + ": " +
                    TempFile.Error());
  BusyCursor.Release();

  // A sheet left by an earlier conversion must not make a failed one look successful.
  if (Coalesce.Succeeded() && Montage.Succeeded() && FileWrittenSince(SheetBefore, SheetFile))
    return ReportSheet(SheetFile);
  return {};
}

// The same sheet, made in this process: no tool folder, no temporary file, and every colour of
// the composed frames kept exactly. Like ImageMagick, it replaces an earlier sheet of the same
// name; the new sheet only appears once it is complete.
TConversionOutcome TConversionWorkflow::StartBuiltIn(int Columns) {
  if (!ImageFileExists())
    return {};
  const std::string Folder = SourceFolder();
  BeginConversion();
  TBusyCursorScope BusyCursor(FHost);
  TSheetJob Job;
  Job.Input = Folder + ImageFile;
  Job.Output = Folder + DesImageFile;
  Job.Overwrite = true;
  Job.Options.Columns = Columns;
  Job.Options.AfterFrame = [this] { FHost.ProcessMessages(); };
  std::string Failure;
  try {
    RunSheetJob(Job);
  } catch (const std::exception& Error) {
    Failure = Error.what();
  }
  BusyCursor.Release();
  if (Failure.empty())
    return ReportSheet(Job.Output);
  FHost.AppendLog(Failure);
  return {};
}
