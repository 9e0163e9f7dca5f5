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
#include "OutputClashes.h"
#include "PixelLimit.h"
#include "PlainMessage.h"
#include "SafeOutputFile.h"
#include "SheetData.h"
#include "SheetDataPhaser.h"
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

struct TPlannedJob {
  std::string Input;
  std::string Source; // where Input is read from: itself, or the copy of standard input
  std::string Output;
  std::string DataOutput;
  std::string PageOutput;
};

// Choosing a data format asks for the data as --data does.
bool WritesData(const TSheetCommandOptions& O) { return O.WriteData || !O.DataFormat.empty(); }

TSheetDataFormat DataFormat(const TSheetCommandOptions& O) {
  if (O.DataFormat == "json-hash") return TSheetDataFormat::JsonHash;
  if (O.DataFormat == "godot") return TSheetDataFormat::Godot;
  if (O.DataFormat == "css") return TSheetDataFormat::Css;
  if (O.DataFormat == "phaser") return TSheetDataFormat::Phaser;
  if (O.DataFormat == "pixi") return TSheetDataFormat::Pixi;
  return TSheetDataFormat::JsonArray;
}

// An atlas input: "NAME=FILE", or a file named after its title. A file whose own name holds
// "=" is taken as a file.
TAtlasInput AtlasInputOf(const std::string& Argument) {
  const size_t Equals = Argument.find('=');
  std::error_code Error;
  if (Equals == std::string::npos || Equals == 0 || fs::exists(Argument, Error))
    return {fs::path(Argument).stem().string(), Argument};
  return {Argument.substr(0, Equals), Argument.substr(Equals + 1)};
}

// Pixi keeps every loaded frame in one cache by name, so its frames carry the file's title and
// two sheets loaded together keep theirs apart.
std::string FrameNameFormatOf(const TSheetCommandOptions& O) {
  if (!O.FrameNameFormat.empty()) return O.FrameNameFormat;
  // An atlas's frames are named within their animations, which the title tells apart.
  return DataFormat(O) == TSheetDataFormat::Pixi || (O.Atlas && SheetDataTakesFrameNames(DataFormat(O)))
             ? "{title}-{frame}"
             : DefaultFrameNameFormat;
}

bool IsExistingFolder(const std::string& Path) {
  std::error_code Error;
  return fs::is_directory(Path, Error);
}

// "-" as input or output: one sheet, and standard output carries nothing else.
bool CheckStandardStreams(const TSheetCommandOptions& O) {
  const bool FromInput = std::count_if(O.Inputs.begin(), O.Inputs.end(), IsStandardInputName) > 0;
  if (IsStandardOutputName(O.Output) &&
      (O.Inputs.size() != 1 || O.WriteData || O.Json || O.Engine == "magick")) {
    PrintError("-o - writes one sheet to standard output: it takes a single input and works without --data, --json "
               "and --engine magick, which need files or standard output of their own");
    return false;
  }
  if (FromInput && (O.Inputs.size() != 1 || O.Output.empty() || O.Output.back() == '/' || IsExistingFolder(O.Output))) {
    PrintError("the input \"-\" (standard input) is converted alone, and needs -o FILE, or -o - for standard output");
    return false;
  }
  return true;
}

void CreateFolderOf(const std::string& File) {
  const fs::path Folder = fs::path(File).parent_path();
  std::error_code Error;
  if (Folder.empty() || IsStandardOutputName(File) || fs::create_directories(Folder, Error) || !Error) return;
  RaiseImagingError("Cannot create the folder \"%s\": %s.", {Folder.string(), Error.message()});
}

// The atlas's one job: every input an animation of its own.
bool PlanAtlas(const TSheetCommandOptions& O, std::vector<TPlannedJob>& Jobs) {
  if (O.Output.empty() || O.Output.back() == '/' || IsExistingFolder(O.Output) || IsStandardOutputName(O.Output)) {
    PrintError("an atlas needs -o FILE, the name of its sheet");
    return false;
  }
  if (O.Engine == "magick" || !O.FramesText.empty() || O.Trim) {
    PrintError("an atlas takes every frame of its inputs with the built-in engine: --engine magick, --frames and "
               "--trim make sheets of one animation");
    return false;
  }
  if (SheetDataTakesFrameNames(DataFormat(O)) && !O.FrameNameFormat.empty() &&
      O.FrameNameFormat.find("{title}") == std::string::npos) {
    PrintError("an atlas names the frames of every animation: --filename-format needs {title}, the animation's name");
    return false;
  }
  TPlannedJob Job;
  std::vector<std::string> Names;
  for (const std::string& Argument : O.Inputs) {
    const TAtlasInput Input = AtlasInputOf(Argument);
    if (IsStandardInputName(Input.File)) {
      PrintError("an atlas reads its animations from files, not from standard input");
      return false;
    }
    if (std::count(Names.begin(), Names.end(), Input.Name)) {
      PrintError("two animations are called \"" + Input.Name + "\"; name them with NAME=FILE");
      return false;
    }
    Names.push_back(Input.Name);
    Job.Input += (Job.Input.empty() ? "" : ", ") + Input.File;
    if (Job.Source.empty()) Job.Source = Input.File;
  }
  Job.Output = O.Output;
  if (WritesData(O)) Job.DataOutput = O.DataFile.empty() ? DefaultDataName(Job.Output, DataFormat(O)) : O.DataFile;
  if (WritesData(O) && O.WriteHtml) Job.PageOutput = HtmlPageName(Job.DataOutput);
  Jobs.push_back(Job);
  return true;
}

// Checks option combinations and names every output; false (after printing why) for a usage error.
bool PlanJobs(const TSheetCommandOptions& O, std::vector<TPlannedJob>& Jobs) {
  const bool Magick = O.Engine == "magick";
  if (Magick) {
    if (!O.Output.empty() || O.Spacing != 0 || O.Margin != 0 || !O.FramesText.empty() || WritesData(O)) {
      PrintError("--output, --spacing, --margin, --frames and --data work with the built-in engine only; "
                 "the ImageMagick workflow writes the sheet beside its input like the window");
      return false;
    }
    if (O.Columns == 0 || O.Rows != 0 || O.MaxSize != 0 || O.PowerOfTwo || O.Trim || O.SheetType != "grid" ||
        O.MergeDuplicates || O.Scale != 1 || O.Extrude != 0) {
      PrintError("-c auto, --rows, --max-size, --pot, --trim, --sheet-type, --merge-duplicates, --scale and "
                 "--extrude work with the built-in engine only");
      return false;
    }
  } else if (!O.MagickDir.empty()) {
    PrintError("--magick-dir is used only with --engine magick");
    return false;
  }
  if (O.SheetType == "packed" && (O.ColumnsGiven || O.Rows != 0)) {
    PrintError("a packed sheet places its frames itself; --columns and --rows shape a grid");
    return false;
  }
  if (O.ColumnsGiven && O.Rows != 0) {
    PrintError("give either --columns or --rows, not both");
    return false;
  }
  if (O.WriteHtml && O.DataFormat != "css") {
    PrintError("--html writes a page for the stylesheet data: use it with --data-format css");
    return false;
  }
  if (O.HtmlZoom != 1 && !O.WriteHtml) {
    PrintError("--html-zoom sizes the page that --html writes: use it with --data-format css --html");
    return false;
  }
  // Phaser's Aseprite reader finds frames by their numbers, and the Godot and CSS data name none.
  if (!O.FrameNameFormat.empty() && O.FrameNameFormat != DefaultFrameNameFormat &&
      !SheetDataTakesFrameNames(DataFormat(O))) {
    PrintError("--filename-format names frames in --data-format phaser or pixi, which find frames by name; " +
               std::string(O.DataFormat.empty() ? "json-array" : O.DataFormat) +
               (O.DataFormat == "godot" || O.DataFormat == "css"
                    ? " data names no frames"
                    : " keeps Aseprite's frame numbers, which Phaser's createFromAseprite looks frames up by"));
    return false;
  }
  if (O.Atlas && !PlanAtlas(O, Jobs)) return false;
  if (O.Atlas) return true;
  if (!CheckStandardStreams(O)) return false;
  const bool OutputIsFolder = !O.Output.empty() && !IsStandardOutputName(O.Output) &&
                              (IsExistingFolder(O.Output) || O.Output.back() == '/');
  if (O.Inputs.size() > 1 && !O.Output.empty() && !OutputIsFolder) {
    PrintError("with several inputs, -o/--output must name a folder (an existing one, or one ending in \"/\" to "
               "create)");
    return false;
  }
  if (O.Inputs.size() > 1 && !O.DataFile.empty()) {
    PrintError("with several inputs, --data takes no file name (each sheet gets its own data file)");
    return false;
  }
  for (const std::string& Input : O.Inputs) {
    TPlannedJob Job;
    Job.Input = Input;
    Job.Source = Input;
    const std::string Default = DefaultSheetName(Input);
    if (O.Output.empty()) Job.Output = Default;
    else if (OutputIsFolder) Job.Output = (fs::path(O.Output) / fs::path(Default).filename()).string();
    else Job.Output = O.Output;
    if (WritesData(O)) Job.DataOutput = O.DataFile.empty() ? DefaultDataName(Job.Output, DataFormat(O)) : O.DataFile;
    if (WritesData(O) && O.WriteHtml) Job.PageOutput = HtmlPageName(Job.DataOutput);
    Jobs.push_back(Job);
  }
  // Two inputs such as walk.gif and walk.apng would both become walk.png.
  for (size_t I = 0; I < Jobs.size(); ++I)
    for (size_t J = 0; J < I; ++J)
      if (fs::weakly_canonical(Jobs[I].Output) == fs::weakly_canonical(Jobs[J].Output)) {
        PrintError("\"" + Jobs[J].Input + "\" and \"" + Jobs[I].Input + "\" would both be written to \"" +
                   Jobs[I].Output + "\"");
        return false;
      }
  std::vector<TPlannedNames> Names;
  const bool Phaser = WritesData(O) && DataFormat(O) == TSheetDataFormat::Phaser;
  for (const TPlannedJob& Job : Jobs)
    Names.push_back({IsStandardInputName(Job.Input) ? std::string() : Job.Input, Job.Output, Job.DataOutput,
                     Job.PageOutput, Phaser ? PhaserAnimationsName(Job.DataOutput) : std::string(),
                     WritesData(O) && DataFormat(O) == TSheetDataFormat::Pixi});
  if (const std::string Clash = FindOutputClash(Names, O.MaxSize > 0); !Clash.empty()) {
    PrintError(Clash + "; choose other names");
    return false;
  }
  return true;
}

TSheetColorMode ColorModeOf(const std::string& Text) {
  return Text == "rgba" ? TSheetColorMode::Rgba : Text == "indexed" ? TSheetColorMode::Indexed : TSheetColorMode::Auto;
}

TPngCompression CompressionOf(const std::string& Text) {
  return Text == "fast" ? TPngCompression::Fast : Text == "best" ? TPngCompression::Best : TPngCompression::Default;
}

// The lines of Names, joined by newlines (a job field).
std::string FieldLines(const std::vector<std::string>& Names) {
  std::string Text;
  for (const std::string& Name : Names) Text += Name + "\n";
  return Text;
}

TJobFields RunBuiltinJob(const TSheetCommandOptions& O, const TPlannedJob& Planned, bool ShowProgress) {
  if (!O.DryRun) {
    CreateFolderOf(Planned.Output);
    if (!Planned.DataOutput.empty()) CreateFolderOf(Planned.DataOutput);
  }
  TSheetJob Job;
  Job.Input = Planned.Source;
  if (O.Atlas)
    for (const std::string& Argument : O.Inputs) Job.Atlas.push_back(AtlasInputOf(Argument));
  Job.Output = Planned.Output;
  Job.WriteData = WritesData(O);
  Job.DataOutput = Planned.DataOutput;
  Job.Data.Format = DataFormat(O);
  Job.Data.FrameNameFormat = FrameNameFormatOf(O);
  Job.WriteHtml = O.WriteHtml;
  Job.HtmlZoom = O.HtmlZoom;
  Job.Overwrite = O.Force;
  Job.DryRun = O.DryRun;
  Job.BudgetByInputSize = InputBudgetApplies();
  Job.Rules = O.Reading.Rules();
  Job.Strict = O.Reading.Strict;
  Job.Options.Columns = O.Columns;
  Job.Options.Spacing = O.Spacing;
  Job.Options.Margin = O.Margin;
  Job.Options.Frames = O.Frames;
  Job.Options.Rows = O.Rows;
  Job.Options.ColumnsUpToFrames = true;
  Job.Options.MaxSize = O.MaxSize;
  Job.Options.PowerOfTwo = O.PowerOfTwo;
  Job.Options.Trim = O.Trim;
  Job.Options.Type = O.SheetType == "packed" ? TSheetType::Packed : TSheetType::Grid;
  Job.Options.MergeDuplicates = O.MergeDuplicates;
  Job.Options.Scale = O.Scale;
  Job.Options.Extrude = O.Extrude;
  Job.Options.ColorMode = ColorModeOf(O.ColorMode);
  Job.Options.Compression = CompressionOf(O.Compression);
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

TJobFields RunMagickJob(const TSheetCommandOptions& O, const TPlannedJob& Planned, bool Echo) {
  // The workflow writes beside its input with the extension ".png", so an animated PNG named
  // *.png would be its own sheet; --force never makes that acceptable.
  if (IsSameFile(Planned.Input, Planned.Output))
    throw EImagingError(FormatText("The sheet \"%s\" would replace the input file itself; the ImageMagick "
                                   "workflow writes beside its input with the extension \".png\", so rename the "
                                   "input or use the built-in engine with -o.",
                                   {Planned.Output}));
  CheckReplaceableOutput(Planned.Output);
  std::error_code Error;
  if (fs::exists(Planned.Output, Error) && !O.Force && !O.DryRun)
    throw EOutputExists(FormatText("\"%s\" already exists.", {Planned.Output}));
  if (O.DryRun) return {{"ok", "1"}, {"output", Planned.Output}};
  const TMagickConversion Result =
      RunMagickConversion(Planned.Input, Planned.Output, O.MagickDir, O.Columns, Echo, O.Force);
  if (!Result.Succeeded) {
    std::string Log = Result.Log;
    while (!Log.empty() && (Log.back() == '\n' || Log.back() == '\r')) Log.pop_back();
    const size_t LastLine = Log.find_last_of('\n');
    throw EImagingError("the ImageMagick conversion failed: " +
                        (LastLine == std::string::npos ? Log : Log.substr(LastLine + 1)));
  }
  return {{"ok", "1"}, {"output", Result.Sheet}, {"log", Result.Log}};
}

TJobFields RunOneJob(const TSheetCommandOptions& O, const TPlannedJob& Planned, bool EchoLog) {
  // A batch has its own progress line; a single long file shows its frames.
  const bool ShowProgress = O.Inputs.size() == 1 && !O.Quiet && isatty(STDERR_FILENO);
  try {
    return O.Engine == "magick" ? RunMagickJob(O, Planned, EchoLog) : RunBuiltinJob(O, Planned, ShowProgress);
  } catch (const EOutputExists& E) {
    return {{"ok", "0"}, {"error", E.Message() + " Use --force to replace it."}};
  } catch (const std::exception& E) {
    return {{"ok", "0"}, {"error", PlainReason(E.what())}};
  }
}

} // namespace

int RunSheetCommand(const TSheetCommandOptions& O) {
  std::vector<TPlannedJob> Jobs;
  if (!PlanJobs(O, Jobs)) return ExitUsageError;
  for (TPlannedJob& Job : Jobs)
    if (IsStandardInputName(Job.Input)) Job.Source = SpoolStandardInput();

  const int Count = int(Jobs.size());
  const int Parallel = O.Jobs < Count ? O.Jobs : Count;
  // The workflow's log, asked for with --verbose, goes to the terminal while the tools run,
  // unless the outputs interleave; otherwise a run reads as the built-in engine's does.
  const bool EchoLog = O.Engine == "magick" && O.Verbose && !O.Quiet && !O.Json && Parallel <= 1;
  const bool Verbose = !O.Quiet && !O.Json && !IsStandardOutputName(O.Output);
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
          if (O.Engine == "magick" && O.Verbose && !EchoLog && !O.Quiet && !O.Json && Fields.count("log"))
            Report.Line(Fields.at("log"));
          const std::vector<std::string> Sheets =
              Fields.count("outputs") ? SplitLines(Fields.at("outputs")) : std::vector<std::string>{Fields.at("output")};
          std::string Data = Fields.count("data") ? Fields.at("data") : "";
          const std::vector<std::string> MoreData =
              Fields.count("moreData") ? SplitLines(Fields.at("moreData")) : std::vector<std::string>{};
          const std::string Page = Fields.count("page") ? Fields.at("page") : "";
          const std::vector<std::string> Removed =
              Fields.count("removed") ? SplitLines(Fields.at("removed")) : std::vector<std::string>{};
          if (O.DryRun) {
            std::vector<std::string> Files = Sheets;
            for (const std::string& Other : {Data, Page})
              if (!Other.empty()) Files.push_back(Other);
            Files.insert(Files.end(), MoreData.begin(), MoreData.end());
            // Without --force an existing file stops the real run: the dry run says so and fails.
            if (!Report.Planned(Input, Files, Removed, O.Force)) {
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
  Report.Summary(Converted, O.DryRun);

  if (O.Json) {
    std::cout << "{\n" << (O.DryRun ? "  \"dryRun\": true,\n" : "") << "  \"converted\": " << Converted << ",\n  \"failed\": " << Count - Converted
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
