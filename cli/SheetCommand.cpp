// tessary sheet: plans the outputs of every input, runs the conversions (in parallel when asked)
// and reports progress, errors, a summary and, with --json, machine-readable results.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "CommandLineHints.h"
#include "Commands.h"
#include "ConsoleProgress.h"
#include "ConsoleReport.h"
#include "ImagingErrors.h"
#include "JobPool.h"
#include "JsonResults.h"
#include "MagickEngine.h"
#include "OutputPlan.h"
#include "PlainMessage.h"
#include "RequestProblems.h"
#include "SafeOutputFile.h"
#include "SheetJob.h"
#include "StandardInput.h"

namespace fs = std::filesystem;

namespace {

// Creates File's parent folders. A bare file name or the standard-output name needs none;
// create_directories returns false without an error when the folder already exists, which is
// accepted, so only a real error raises.
void CreateFolderOf(const std::string& File) {
  const fs::path Folder = fs::path(File).parent_path();
  std::error_code Error;
  if (Folder.empty() || IsStandardOutputName(File) || fs::create_directories(Folder, Error) || !Error) return;
  RaiseImagingError("Cannot create the folder \"%s\": %s.", {Folder.string(), Error.message()});
}

TSheetJobOutcome RunBuiltinJob(const TSheetRequest& R, const TPlannedOutput& Planned, bool ShowProgress) {
  // A dry run creates no folders.
  if (!R.DryRun) {
    CreateFolderOf(Planned.Sheet);
    if (!Planned.Data.empty()) CreateFolderOf(Planned.Data);
  }
  TSheetJob Job = MakeSheetJob(R, Planned.Source, Planned.Sheet, Planned.Data);
  TConsoleProgress Progress("Frames read:", 0, ShowProgress);
  // Each frame read advances the progress line; Progress outlives RunSheetJob, so capturing it by
  // reference holds.
  Job.Options.AfterFrame = [&Progress] { Progress.Step(); };
  const TSheetJobResult Result = RunSheetJob(Job);
  const TSheetLayout& L = Result.Sheet.Layout;
  TSheetJobOutcome Outcome;
  Outcome.Ok = true;
  Outcome.Output = Result.Output;
  // Several sheets: every file.
  if (Result.Outputs.size() > 1) Outcome.Outputs = Result.Outputs;
  Outcome.Data = Result.DataOutput;
  Outcome.MoreData = Result.MoreDataOutputs;
  Outcome.Page = Result.HtmlOutput;
  Outcome.Removed = Result.Removed;
  // The frame problems come first, then the sheet's own warnings.
  Outcome.Warnings = FrameProblemTexts(Result.Sheet.Info, Planned.Input);
  for (const TSheetWarning& Warning : Result.Sheet.Warnings) Outcome.Warnings.push_back(SheetWarningLine(Warning));
  // Frames counts the frames placed and Sheets the sheet files written; the sizes come from the
  // layout.
  Outcome.Measures = TSheetMeasures{L.SheetWidth, L.SheetHeight, int32_t(Result.Sheet.PlacedFrames.size()),
                                    L.Columns,    L.Rows,        L.CellWidth,
                                    L.CellHeight, int32_t(Result.Outputs.size())};
  return Outcome;
}

TSheetJobOutcome RunMagickJob(const TSheetRequest& R, const TPlannedOutput& Planned, bool Echo) {
  // The workflow writes beside its input with the extension ".png", so an animated PNG named
  // *.png would be its own sheet; --force never makes that acceptable.
  if (IsSameFile(Planned.Input, Planned.Sheet))
    throw EImagingError(FormatText("The sheet \"%s\" would replace the input file itself; the ImageMagick "
                                   "workflow writes beside its input with the extension \".png\", so rename the "
                                   "input or use the built-in engine with -o.",
                                   {Planned.Sheet}));
  CheckReplaceableOutput(Planned.Sheet);
  std::error_code Error;
  // A dry run goes on past an existing sheet; the report in RunSheetCommand later decides whether
  // that fails it.
  if (fs::exists(Planned.Sheet, Error) && !R.Force && !R.DryRun)
    throw EOutputExists(FormatText("\"%s\" already exists.", {Planned.Sheet}));
  TSheetJobOutcome Outcome;
  Outcome.Ok = true;
  Outcome.Output = Planned.Sheet;
  // A dry run ends here with the planned sheet as its output and no log.
  if (R.DryRun) return Outcome;
  const TMagickConversion Result =
      RunMagickConversion(Planned.Input, Planned.Sheet, R.MagickDir, R.Columns, Echo, R.Force);
  // The error is the log's last non-empty line: trailing line breaks are stripped, then the text
  // after the last remaining newline is kept; a one-line log is used whole.
  if (!Result.Succeeded) {
    std::string Log = Result.Log;
    while (!Log.empty() && (Log.back() == '\n' || Log.back() == '\r')) Log.pop_back();
    const size_t LastLine = Log.find_last_of('\n');
    throw EImagingError("the ImageMagick conversion failed: " +
                        (LastLine == std::string::npos ? Log : Log.substr(LastLine + 1)));
  }
  // The sheet's name as it was planned, not the absolute path the conversion used.
  Outcome.Output = Result.Sheet;
  Outcome.Log = Result.Log;
  return Outcome;
}

TSheetJobOutcome RunOneJob(const TSheetCommandOptions& O, const TPlannedOutput& Planned, bool EchoLog) {
  const TSheetRequest& R = O.Request;
  // A batch has its own progress line; a single long file shows its frames.
  const bool ShowProgress = R.Inputs.size() == 1 && !O.Quiet && isatty(STDERR_FILENO);
  // Each std::exception becomes a failed outcome, so a job's failure reaches Done as an outcome;
  // the specific handlers come first because the last catches any std::exception.
  try {
    return R.Engine == TSheetEngine::ImageMagick ? RunMagickJob(R, Planned, EchoLog)
                                                 : RunBuiltinJob(R, Planned, ShowProgress);
  } catch (const EOutputExists& E) {
    return FailedOutcome(KeptOutputLine(E.Message()));
  } catch (const EFrameRefused& E) {
    return FailedOutcome(StrictRefusalLine(E.Problem()));
  } catch (const std::exception& E) {
    return FailedOutcome(PlainReason(E));
  }
}

} // namespace

int RunSheetCommand(const TSheetCommandOptions& O) {
  const TSheetRequest& R = O.Request;
  // Only the first problem is printed, and no job runs.
  if (const std::vector<std::string> Problems = RequestProblems(R, O.Json); !Problems.empty()) {
    PrintError(Problems.front());
    return ExitUsageError;
  }
  std::vector<TPlannedOutput> Jobs = PlanOutputs(R);
  for (TPlannedOutput& Job : Jobs)
    if (IsStandardInputName(Job.Input)) Job.Source = SpoolStandardInput();

  const int Count = int(Jobs.size());
  // Parallel never exceeds the number of inputs: --jobs 8 with 3 inputs runs 3 at a time; at 1 or
  // less RunJobs runs everything in this process.
  const int Parallel = O.Jobs < Count ? O.Jobs : Count;
  // The workflow's log, asked for with --verbose, goes to the terminal while the tools run,
  // unless the outputs interleave; otherwise a run reads as the built-in engine's does.
  const bool Magick = R.Engine == TSheetEngine::ImageMagick;
  // Echoing needs a single-process run, since children running at once would interleave their
  // lines.
  const bool EchoLog = Magick && O.Verbose && !O.Quiet && !O.Json && Parallel <= 1;
  // Per-input report lines are left out when standard output carries the JSON answer or the sheet
  // itself.
  const bool Verbose = !O.Quiet && !O.Json && !IsStandardOutputName(R.Output);
  TConsoleReport Report(Count, Verbose, !O.Quiet && isatty(STDERR_FILENO));
  std::vector<TSheetJobOutcome> Results(static_cast<size_t>(Count));
  int Converted = 0;

  RunJobs(
      Count, Parallel, [&](int Index) { return RunOneJob(O, Jobs[size_t(Index)], EchoLog); },
      [&](int Index, const TSheetJobOutcome& Outcome) {
        // Done runs in this process in completion order, so Results is filled by index and stays
        // in input order for the JSON answer.
        TSheetJobOutcome& Kept = Results[size_t(Index)] = Outcome;
        const std::string& Input = Jobs[size_t(Index)].Input;
        if (!Outcome.Ok) {
          // An outcome that failed with an empty error still gets a message.
          Report.Failed(Input, Outcome.Error.empty() ? "unknown error" : Outcome.Error);
          return;
        }
        ++Converted;
        // Without echo, the collected log is printed after the job in one piece, so logs from
        // parallel jobs stay apart.
        if (Magick && O.Verbose && !EchoLog && !O.Quiet && !O.Json && !Outcome.Log.empty()) Report.Line(Outcome.Log);
        const std::vector<std::string> Sheets =
            Outcome.Outputs.empty() ? std::vector<std::string>{Outcome.Output} : Outcome.Outputs;
        if (R.DryRun) {
          std::vector<std::string> Files = Sheets;
          for (const std::string& Other : {Outcome.Data, Outcome.Page})
            if (!Other.empty()) Files.push_back(Other);
          Files.insert(Files.end(), Outcome.MoreData.begin(), Outcome.MoreData.end());
          // Without --force an existing file stops the real run: the dry run says so and fails.
          if (!Report.Planned(Input, Files, Outcome.Removed, R.Force)) {
            --Converted;
            Kept.Ok = false;
            Kept.Error = "an output already exists; use --force to replace it";
          }
        } else {
          std::string Data = Outcome.Data;
          // The other data files follow the first after commas: "a.json" with more file "b.txt"
          // gives "a.json, b.txt".
          for (const std::string& More : Outcome.MoreData) Data += ", " + More;
          Report.Converted(Input, Sheets, Data, Outcome.Page, Outcome.Removed);
        }
        if (!O.Quiet)
          for (const std::string& Warning : Outcome.Warnings) Report.Warned(Input, Warning);
      });
  Report.Summary(Converted, R.DryRun);

  if (O.Json) {
    std::vector<std::string> Inputs;
    for (const TPlannedOutput& Job : Jobs) Inputs.push_back(Job.Input);
    PrintJsonResults(std::cout, R.DryRun, Inputs, Results);
  }
  // Any failure, including a dry run refused for existing outputs, gives ExitSomeFailed.
  return Converted == Count ? ExitAllConverted : ExitSomeFailed;
}
