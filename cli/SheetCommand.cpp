// tessary sheet: plans the outputs of every input, runs the conversions (in parallel when asked)
// and reports progress, errors, a summary and, with --json, machine-readable results.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Commands.h"
#include "ConsoleProgress.h"
#include "ConsoleReport.h"
#include "ImagingErrors.h"
#include "JobPool.h"
#include "MagickEngine.h"
#include "OutputPlan.h"
#include "PlainMessage.h"
#include "RequestProblems.h"
#include "SafeOutputFile.h"
#include "SheetJob.h"
#include "StandardInput.h"

namespace fs = std::filesystem;

namespace {

// The lines of a job field that holds one entry a line ("outputs", "warnings").
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  for (size_t Start = 0, End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
    Lines.push_back(Text.substr(Start, End - Start));
  return Lines;
}

void CreateFolderOf(const std::string& File) {
  const fs::path Folder = fs::path(File).parent_path();
  std::error_code Error;
  if (Folder.empty() || IsStandardOutputName(File) || fs::create_directories(Folder, Error) || !Error) return;
  RaiseImagingError("Cannot create the folder \"%s\": %s.", {Folder.string(), Error.message()});
}

// The lines of Names, joined by newlines (a job field).
std::string FieldLines(const std::vector<std::string>& Names) {
  std::string Text;
  for (const std::string& Name : Names) Text += Name + "\n";
  return Text;
}

TJobFields RunBuiltinJob(const TSheetRequest& R, const TPlannedOutput& Planned, bool ShowProgress) {
  if (!R.DryRun) {
    CreateFolderOf(Planned.Sheet);
    if (!Planned.Data.empty()) CreateFolderOf(Planned.Data);
  }
  TSheetJob Job = MakeSheetJob(R, Planned.Source, Planned.Sheet, Planned.Data);
  TConsoleProgress Progress("Frames read:", 0, ShowProgress);
  Job.Options.AfterFrame = [&Progress] { Progress.Step(); };
  const TSheetJobResult Result = RunSheetJob(Job);
  const TSheetLayout& L = Result.Sheet.Layout;
  TJobFields Fields = {{"ok", "1"},
                       {"output", Result.Output},
                       {"data", Result.DataOutput},
                       {"moreData", FieldLines(Result.MoreDataOutputs)},
                       {"page", Result.HtmlOutput},
                       {"removed", FieldLines(Result.Removed)},
                       {"width", std::to_string(L.SheetWidth)},
                       {"height", std::to_string(L.SheetHeight)},
                       {"frames", std::to_string(Result.Sheet.PlacedFrames.size())},
                       {"columns", std::to_string(L.Columns)},
                       {"rows", std::to_string(L.Rows)},
                       {"frameWidth", std::to_string(L.CellWidth)},
                       {"frameHeight", std::to_string(L.CellHeight)},
                       {"sheets", std::to_string(Result.Outputs.size())}};
  // Several sheets: every file, one a line.
  if (Result.Outputs.size() > 1) Fields["outputs"] = FieldLines(Result.Outputs);
  std::vector<std::string> Warnings = FrameProblemTexts(Result.Sheet.Info, Planned.Input);
  Warnings.insert(Warnings.end(), Result.Sheet.Warnings.begin(), Result.Sheet.Warnings.end());
  if (!Warnings.empty()) Fields["warning"] = Warnings.front();
  for (const std::string& Warning : Warnings) Fields["warnings"] += Warning + "\n";
  return Fields;
}

TJobFields RunMagickJob(const TSheetRequest& R, const TPlannedOutput& Planned, bool Echo) {
  // The workflow writes beside its input with the extension ".png", so an animated PNG named
  // *.png would be its own sheet; --force never makes that acceptable.
  if (IsSameFile(Planned.Input, Planned.Sheet))
    throw EImagingError(FormatText("The sheet \"%s\" would replace the input file itself; the ImageMagick "
                                   "workflow writes beside its input with the extension \".png\", so rename the "
                                   "input or use the built-in engine with -o.",
                                   {Planned.Sheet}));
  CheckReplaceableOutput(Planned.Sheet);
  std::error_code Error;
  if (fs::exists(Planned.Sheet, Error) && !R.Force && !R.DryRun)
    throw EOutputExists(FormatText("\"%s\" already exists.", {Planned.Sheet}));
  if (R.DryRun) return {{"ok", "1"}, {"output", Planned.Sheet}};
  const TMagickConversion Result =
      RunMagickConversion(Planned.Input, Planned.Sheet, R.MagickDir, R.Columns, Echo, R.Force);
  if (!Result.Succeeded) {
    std::string Log = Result.Log;
    while (!Log.empty() && (Log.back() == '\n' || Log.back() == '\r')) Log.pop_back();
    const size_t LastLine = Log.find_last_of('\n');
    throw EImagingError("the ImageMagick conversion failed: " +
                        (LastLine == std::string::npos ? Log : Log.substr(LastLine + 1)));
  }
  return {{"ok", "1"}, {"output", Result.Sheet}, {"log", Result.Log}};
}

TJobFields RunOneJob(const TSheetCommandOptions& O, const TPlannedOutput& Planned, bool EchoLog) {
  const TSheetRequest& R = O.Request;
  // A batch has its own progress line; a single long file shows its frames.
  const bool ShowProgress = R.Inputs.size() == 1 && !O.Quiet && isatty(STDERR_FILENO);
  try {
    return R.Engine == TSheetEngine::ImageMagick ? RunMagickJob(R, Planned, EchoLog)
                                                 : RunBuiltinJob(R, Planned, ShowProgress);
  } catch (const EOutputExists& E) {
    return {{"ok", "0"}, {"error", E.Message() + " Use --force to replace it."}};
  } catch (const std::exception& E) {
    return {{"ok", "0"}, {"error", PlainReason(E.what())}};
  }
}

} // namespace

int RunSheetCommand(const TSheetCommandOptions& O) {
  const TSheetRequest& R = O.Request;
  if (const std::vector<std::string> Problems = RequestProblems(R, O.Json); !Problems.empty()) {
    PrintError(Problems.front());
    return ExitUsageError;
  }
  std::vector<TPlannedOutput> Jobs = PlanOutputs(R);
  for (TPlannedOutput& Job : Jobs)
    if (IsStandardInputName(Job.Input)) Job.Source = SpoolStandardInput();

  const int Count = int(Jobs.size());
  const int Parallel = O.Jobs < Count ? O.Jobs : Count;
  // The workflow's log, asked for with --verbose, goes to the terminal while the tools run,
  // unless the outputs interleave; otherwise a run reads as the built-in engine's does.
  const bool Magick = R.Engine == TSheetEngine::ImageMagick;
  const bool EchoLog = Magick && O.Verbose && !O.Quiet && !O.Json && Parallel <= 1;
  const bool Verbose = !O.Quiet && !O.Json && !IsStandardOutputName(R.Output);
  TConsoleReport Report(Count, Verbose, !O.Quiet && isatty(STDERR_FILENO));
  std::vector<TJobFields> Results(static_cast<size_t>(Count));
  int Converted = 0;

  RunJobs(
      Count, Parallel, [&](int Index) { return RunOneJob(O, Jobs[size_t(Index)], EchoLog); },
      [&](int Index, const TJobFields& Fields) {
        Results[size_t(Index)] = Fields;
        const std::string& Input = Jobs[size_t(Index)].Input;
        const bool Ok = Fields.count("ok") && Fields.at("ok") == "1";
        if (Ok) {
          ++Converted;
          if (Magick && O.Verbose && !EchoLog && !O.Quiet && !O.Json && Fields.count("log"))
            Report.Line(Fields.at("log"));
          const std::vector<std::string> Sheets =
              Fields.count("outputs") ? SplitLines(Fields.at("outputs")) : std::vector<std::string>{Fields.at("output")};
          std::string Data = Fields.count("data") ? Fields.at("data") : "";
          const std::vector<std::string> MoreData =
              Fields.count("moreData") ? SplitLines(Fields.at("moreData")) : std::vector<std::string>{};
          const std::string Page = Fields.count("page") ? Fields.at("page") : "";
          const std::vector<std::string> Removed =
              Fields.count("removed") ? SplitLines(Fields.at("removed")) : std::vector<std::string>{};
          if (R.DryRun) {
            std::vector<std::string> Files = Sheets;
            for (const std::string& Other : {Data, Page})
              if (!Other.empty()) Files.push_back(Other);
            Files.insert(Files.end(), MoreData.begin(), MoreData.end());
            // Without --force an existing file stops the real run: the dry run says so and fails.
            if (!Report.Planned(Input, Files, Removed, R.Force)) {
              --Converted;
              Results[size_t(Index)]["ok"] = "0";
              Results[size_t(Index)]["error"] = "an output already exists; use --force to replace it";
            }
          } else {
            for (const std::string& More : MoreData) Data += ", " + More;
            Report.Converted(Input, Sheets, Data, Page, Removed);
          }
          if (Fields.count("warnings") && !O.Quiet)
            for (const std::string& Warning : SplitLines(Fields.at("warnings"))) Report.Warned(Input, Warning);
        } else {
          Report.Failed(Input, Fields.count("error") ? Fields.at("error") : "unknown error");
        }
      });
  Report.Summary(Converted, R.DryRun);

  if (O.Json) {
    std::cout << "{\n" << (R.DryRun ? "  \"dryRun\": true,\n" : "") << "  \"converted\": " << Converted << ",\n  \"failed\": " << Count - Converted
              << ",\n  \"results\": [\n";
    for (int I = 0; I < Count; ++I) {
      const TJobFields& F = Results[size_t(I)];
      const bool Ok = F.count("ok") && F.at("ok") == "1";
      std::cout << "    { \"input\": " << JsonString(Jobs[size_t(I)].Input) << ", \"ok\": " << (Ok ? "true" : "false");
      if (Ok) {
        std::cout << ", \"output\": " << JsonString(F.at("output"));
        if (F.count("outputs")) std::cout << ", \"outputs\": " << JsonStringArray(SplitLines(F.at("outputs")));
        if (F.count("warning")) std::cout << ", \"warning\": " << JsonString(F.at("warning"));
        if (F.count("warnings")) std::cout << ", \"warnings\": " << JsonStringArray(SplitLines(F.at("warnings")));
        if (F.count("data") && !F.at("data").empty()) std::cout << ", \"data\": " << JsonString(F.at("data"));
        if (F.count("moreData") && !F.at("moreData").empty())
          std::cout << ", \"moreData\": " << JsonStringArray(SplitLines(F.at("moreData")));
        if (F.count("page") && !F.at("page").empty()) std::cout << ", \"page\": " << JsonString(F.at("page"));
        if (F.count("removed") && !F.at("removed").empty())
          std::cout << ", \"removed\": " << JsonStringArray(SplitLines(F.at("removed")));
        for (const char* Key : {"width", "height", "frames", "columns", "rows", "frameWidth", "frameHeight", "sheets"})
          if (F.count(Key)) std::cout << ", \"" << Key << "\": " << F.at(Key);
      } else {
        std::cout << ", \"error\": " << JsonString(F.count("error") ? F.at("error") : "");
      }
      std::cout << " }" << (I + 1 < Count ? "," : "") << "\n";
    }
    std::cout << "  ]\n}" << std::endl;
  }
  return Converted == Count ? ExitAllConverted : ExitSomeFailed;
}
