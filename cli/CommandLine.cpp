#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "ImagingErrors.h"
#include "ImagingStartup.h"

namespace {

const char* const Subcommands[] = {"sheet", "info", "frames"};

bool IsCommandLineRequest(int argc, char** argv) {
  if (argc < 2) return false;
  const std::string First = argv[1];
  for (const char* Name : Subcommands)
    if (First == Name) return true;
  return First == "--help" || First == "-h" || First == "--version";
}

// Keeps the core running for exactly one command.
class TImagingSession {
public:
  TImagingSession() { InitImaging(); }
  ~TImagingSession() { FreeImaging(); }
  TImagingSession(const TImagingSession&) = delete;
  TImagingSession& operator=(const TImagingSession&) = delete;
};

void AddSheetCommand(CLI::App& App, TSheetCommandOptions& O) {
  CLI::App* Sheet = App.add_subcommand("sheet", "Convert animations (GIF, APNG) into PNG sprite sheets.");
  Sheet->add_option("INPUT", O.Inputs, "Animation files to convert")->required();
  Sheet->add_option("-c,--columns", O.Columns, "Cells per row (1-30)")->check(CLI::Range(1, 30))->capture_default_str();
  Sheet->add_option("-o,--output", O.Output,
                    "Sheet file (one input) or existing folder for the sheets; default: beside the input, "
                    "with the extension .png");
  Sheet->add_option("--spacing", O.Spacing, "Transparent pixels between cells")
      ->check(CLI::Range(0, 4096))->capture_default_str();
  Sheet->add_option("--margin", O.Margin, "Transparent pixels around the sheet")
      ->check(CLI::Range(0, 4096))->capture_default_str();
  Sheet->add_option("--frames", O.FramesText, "Frames to use, counted from 0: \"0-9\", \"0,2,4\"")
      ->check([&O](const std::string& Text) -> std::string {
        try {
          O.Frames = ParseFrameSelection(Text);
        } catch (const EBaseException& E) {
          return E.Message();
        }
        return {};
      });
  Sheet->add_option("--engine", O.Engine, "builtin, or magick to run the ImageMagick workflow of the window")
      ->check(CLI::IsMember({"builtin", "magick"}))->capture_default_str();
  Sheet->add_option("--magick-dir", O.MagickDir, "Folder of the ImageMagick tools (default: found on PATH)");
  // Taken out of the arguments before parsing (see TakeDataOption); listed here for --help.
  Sheet->add_flag("--data", O.WriteData, std::string("--data[=FILE]: also write the Aseprite json-array data (default: beside the sheet, "
                            "with the extension .json)"));
  Sheet->add_flag("--force", O.Force, "Replace existing outputs");
  Sheet->add_option("-j,--jobs", O.Jobs, "Convert this many inputs at once")->check(CLI::Range(1, 256));
  Sheet->add_flag("-q,--quiet", O.Quiet, "Print errors only");
  Sheet->add_flag("--json", O.Json, "Print the results as JSON on standard output");
}

void AddInfoCommand(CLI::App& App, TInfoCommandOptions& O) {
  CLI::App* Info = App.add_subcommand("info", "Show the format, size, frames, delays and loop count of a file.");
  Info->add_option("FILE", O.Input, "Animation or image file")->required();
  Info->add_flag("--json", O.Json, "Print the information as JSON");
}

void AddFramesCommand(CLI::App& App, TFramesCommandOptions& O) {
  CLI::App* Frames = App.add_subcommand("frames", "Write every composed frame of an animation as a PNG file.");
  Frames->add_option("FILE", O.Input, "Animation file")->required();
  Frames->add_option("-o,--output", O.OutputDir, "Folder for the frames (created when missing)")->required();
  Frames->add_flag("--force", O.Force, "Replace existing frame files");
  Frames->add_flag("-q,--quiet", O.Quiet, "Print errors only");
}

// "--data" takes an optional file name, which must then be attached ("--data=FILE"), as with
// GNU tools: a parser that let it take the next argument would read "--data walk.gif" as a data
// file name. The option is therefore removed from the sheet command's arguments here; the rest
// go to the parser, in the reverse order it expects.
std::vector<std::string> TakeDataOption(int argc, char** argv, TSheetCommandOptions& Options) {
  std::vector<std::string> Arguments;
  const bool IsSheet = argc > 1 && std::string(argv[1]) == "sheet";
  bool AfterSeparator = false;
  for (int I = 1; I < argc; ++I) {
    const std::string Argument = argv[I];
    if (Argument == "--") AfterSeparator = true;
    if (IsSheet && !AfterSeparator && (Argument == "--data" || Argument.rfind("--data=", 0) == 0)) {
      Options.WriteData = true;
      Options.DataFile = Argument.size() > 7 ? Argument.substr(7) : std::string();
      continue;
    }
    Arguments.push_back(Argument);
  }
  return std::vector<std::string>(Arguments.rbegin(), Arguments.rend());
}

} // namespace

void PrintError(const std::string& Text) { std::cerr << "tessary: " << Text << std::endl; }

int RunCommandLine(int argc, char** argv, bool& Handled) {
  Handled = IsCommandLineRequest(argc, argv);
  if (!Handled) return 0;

  CLI::App App("Tessary turns animated GIF and APNG files into PNG sprite sheets.\n"
               "Without arguments it opens its window.",
               "tessary");
  App.set_version_flag("--version", TESSARY_VERSION);
  App.require_subcommand(1);
  TSheetCommandOptions SheetOptions;
  TInfoCommandOptions InfoOptions;
  TFramesCommandOptions FramesOptions;
  AddSheetCommand(App, SheetOptions);
  AddInfoCommand(App, InfoOptions);
  AddFramesCommand(App, FramesOptions);

  std::vector<std::string> Arguments = TakeDataOption(argc, argv, SheetOptions);
  try {
    App.parse(Arguments);
  } catch (const CLI::ParseError& E) {
    const int Code = App.exit(E);
    return Code == 0 ? 0 : ExitUsageError;
  }

  CLI::App* Sheet = App.get_subcommand("sheet");
  try {
    TImagingSession Session;
    if (Sheet->parsed()) return RunSheetCommand(SheetOptions);
    if (App.get_subcommand("info")->parsed()) return RunInfoCommand(InfoOptions);
    return RunFramesCommand(FramesOptions);
  } catch (const std::exception& E) {
    PrintError(E.what());
    return ExitSomeFailed;
  }
}
