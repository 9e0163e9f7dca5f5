#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "CommandSuggestion.h"
#include "Commands.h"
#include "FrameNameFormat.h"
#include "HelpExamples.h"
#include "ImagingErrors.h"
#include "ImagingStartup.h"
#include "PixelLimit.h"

namespace {

struct TCommandName {
  const char* Name;
  const char* Summary;
};

const TCommandName Subcommands[] = {
    {"sheet", "Convert animations (GIF, APNG) into PNG sprite sheets."},
    {"info", "Show the format, size, frames, delays and loop count of a file."},
    {"frames", "Write every composed frame of an animation as a PNG file."},
    {"atlas", "Put several animations into one atlas (PNG sheets), each named in the data."},
    {"help", "Show the help of tessary or of one command."},
};

std::vector<std::string> CommandWords() {
  std::vector<std::string> Words;
  for (const TCommandName& Command : Subcommands) Words.push_back(Command.Name);
  return Words;
}

bool IsCommandWord(const std::string& Word) {
  for (const TCommandName& Command : Subcommands)
    if (Word == Command.Name) return true;
  return false;
}

// What the first argument asks for.
enum class TRequest { Window, Command, Help, Unknown };

TRequest Classify(int argc, char** argv) {
  if (argc < 2) return TRequest::Window;
  const std::string First = argv[1];
  if (First == "help") return TRequest::Help;
  if (IsCommandWord(First) || (First.size() > 1 && First[0] == '-')) return TRequest::Command;
  // Files to open in the window (a desktop passes every file dropped on its menu entry);
  // anything else is most likely a mistyped command, which must not open a window on a file that
  // does not exist.
  for (int I = 1; I < argc; ++I) {
    std::error_code Error;
    if (argv[I][0] == '-' || !std::filesystem::exists(argv[I], Error)) return TRequest::Unknown;
  }
  return TRequest::Window;
}

int ReportUnknownCommand(const std::string& Word) {
  const std::string Guess = ClosestWord(Word, CommandWords());
  std::string Text = "tessary: unknown command \"" + Word + "\"";
  std::error_code Error;
  if (std::filesystem::exists(Word, Error))
    Text = "tessary: the window opens existing files and takes no options; to convert, use \"tessary sheet\"";
  else if (!Guess.empty()) Text += "; did you mean " + Guess + "?";
  else Text += " (and no such file)";
  std::cerr << Text << "\n" << CommandListText() << std::flush;
  return ExitUsageError;
}

// Keeps the core running for exactly one command.
class TImagingSession {
public:
  TImagingSession() { InitImaging(); }
  ~TImagingSession() { FreeImaging(); }
  TImagingSession(const TImagingSession&) = delete;
  TImagingSession& operator=(const TImagingSession&) = delete;
};

void AddFrameReadingOptions(CLI::App* Command, TFrameReadingOptions& O) {
  Command->add_option("--compose", O.Compose,
                      "How GIF and APNG frames are composed: browser (what browsers show) or library (the imaging "
                      "library's own rules)")
      ->check(CLI::IsMember({"browser", "library"}))->capture_default_str();
  Command->add_flag("--strict", O.Strict, "Fail when a frame is dropped or cut short instead of warning");
}

// The atlas command takes the sheet command's options: it makes one sheet (or several with
// --max-size) of every input's frames, packed unless a grid is asked for.
void AddSheetCommand(CLI::App& App, TSheetCommandOptions& O, bool Atlas = false) {
  CLI::App* Sheet = App.add_subcommand(Atlas ? "atlas" : "sheet", Atlas ? Subcommands[3].Summary : Subcommands[0].Summary);
  Sheet->footer(CommandExamples(Atlas ? "atlas" : "sheet"));
  O.Atlas = Atlas;
  if (Atlas) O.SheetType = "packed";
  // The type names tell shell completion what to offer: FILE an animation, PATH any file or
  // folder, FOLDER a folder, and lower-case words beside "|" themselves (see packaging/).
  Sheet->add_option("INPUT", O.Inputs,
                    Atlas ? "Animation files, each an animation named after the file's title, or NAME=FILE"
                          : "Animation files to convert (- for standard input)")
      ->required()->type_name("FILE");
  Sheet->add_option("-c,--columns", O.ColumnsText,
                    "Cells per row, never more than there are frames; auto: the most nearly square sheet "
                    "(-c 8, -c auto)")
      ->check([&O](const std::string& Text) -> std::string {
        O.ColumnsGiven = true;
        if (Text == "auto") {
          O.Columns = 0;
          return {};
        }
        try {
          size_t End = 0;
          const long Value = std::stol(Text, &End);
          if (End == Text.size() && Value >= 1 && Value <= 1000000) {
            O.Columns = int32_t(Value);
            return {};
          }
        } catch (const std::exception&) {
        }
        return "the number of columns must be \"auto\" or a whole number from 1 to 1000000, not \"" + Text + "\"";
      })
      ->type_name("N|auto")->capture_default_str();
  Sheet->add_option("-o,--output", O.Output,
                    "Sheet file (one input; - for standard output) or folder for the sheets (created when "
                    "missing; end a new one with /); default: beside the input, with the extension .png")
      ->type_name("PATH");
  Sheet->add_option("--spacing", O.Spacing, "Transparent pixels between cells")
      ->check(CLI::Range(0, 4096))->capture_default_str();
  Sheet->add_option("--margin", O.Margin, "Transparent pixels around the sheet")
      ->check(CLI::Range(0, 4096))->capture_default_str();
  Sheet->add_option("--frames", O.FramesText, "Frames to use, counted from 0: \"0-9\", \"0,2,4\"")
      ->type_name("LIST")->check([&O](const std::string& Text) -> std::string {
        try {
          O.Frames = ParseFrameSelection(Text);
        } catch (const EBaseException& E) {
          return E.Message();
        }
        return {};
      });
  Sheet->add_option("--rows", O.Rows, "Rows of cells instead of a column count (--rows 2)")
      ->check(CLI::Range(1, 1000000));
  Sheet->add_option("--max-size", O.MaxSize,
                    "Longest side of a sheet in pixels; frames that do not fit go to more sheets, walk-0.png, "
                    "walk-1.png, ... (--max-size 4096)")
      ->check(CLI::Range(1, 2147483647));
  Sheet->add_flag("--pot", O.PowerOfTwo, "Round the sheet's sides up to powers of two (--pot --max-size 2048)");
  Sheet->add_flag("--trim", O.Trim,
                  "Cut the transparent border all frames share; the cells stay equal (--trim --data)");
  Sheet->add_option("--sheet-type", O.SheetType,
                    "grid, or packed: each frame trimmed on its own and packed tightly (--sheet-type packed --data)")
      ->check(CLI::IsMember({"grid", "packed"}))->capture_default_str();
  Sheet->add_flag("--merge-duplicates", O.MergeDuplicates,
                  "Store identical frames once; the data points each at its cell (--merge-duplicates --data)");
  Sheet->add_option("--scale", O.Scale, "Enlarge by a whole number, nearest neighbour, for pixel art (--scale 2)")
      ->check(CLI::Range(1, 64))->capture_default_str();
  Sheet->add_option("--extrude", O.Extrude,
                    "Repeat each cell's edge pixels this many times around it, against bleeding when engines "
                    "filter (--extrude 1)")
      ->check(CLI::Range(0, 4096))->capture_default_str();
  Sheet->add_option("--color-mode", O.ColorMode,
                    "auto: an exact 8-bit palette PNG when the frames have at most 256 colours, else RGBA; rgba; "
                    "or indexed, refused when the colours do not fit (--color-mode rgba)")
      ->check(CLI::IsMember({"auto", "rgba", "indexed"}))->capture_default_str();
  Sheet->add_option("--compression", O.Compression,
                    "fast (faster, a few per cent larger), default, or best (smaller, slower)")
      ->check(CLI::IsMember({"fast", "default", "best"}))->capture_default_str();
  Sheet->add_option("--engine", O.Engine, "builtin, or magick to run the ImageMagick workflow of the window")
      ->check(CLI::IsMember({"builtin", "magick"}))->capture_default_str();
  Sheet->add_option("--magick-dir", O.MagickDir, "Folder of the ImageMagick tools (default: found on PATH)")
      ->type_name("FOLDER");
  // Taken out of the arguments before parsing (see TakeDataOption); listed here for --help.
  Sheet->add_flag("--data", O.WriteData, std::string("--data[=FILE]: also write the sheet's data, by default as Aseprite's json-array (default: beside "
                            "the sheet, with the extension of the data format)"));
  Sheet->add_option("--data-format", O.DataFormat,
                    "json-array or json-hash (Aseprite's, frames keyed by number or name), phaser (a multi-atlas "
                    "and its .anims.json), pixi (one file per sheet), godot (a Godot 4 SpriteFrames .tres) or css "
                    "(a stylesheet playing the sheet); implies --data")
      ->check(CLI::IsMember({"json-array", "json-hash", "phaser", "pixi", "godot", "css"}));
  Sheet->add_option("--filename-format", O.FrameNameFormat,
                    "With --data-format phaser or pixi: frame names from {title}, {frame}, {frame000} "
                    "(zero-padded) and {extension}, as in \"{title}_{frame00}.{extension}\" (default: {frame}, "
                    "for pixi {title}-{frame})")
      ->type_name("FORMAT")->check([](const std::string& Text) -> std::string {
        try {
          CheckFrameNameFormat(Text);
        } catch (const EBaseException& E) {
          return E.Message();
        }
        return {};
      });
  Sheet->add_flag("--html", O.WriteHtml, "With --data-format css: also write a page showing the animation "
                                         "(the data's name with the extension .html)");
  Sheet->add_option("--html-zoom", O.HtmlZoom, "With --html: the page shows the animation N times its size")
      ->type_name("N")->check(CLI::Range(1, 64))->capture_default_str();
  Sheet->add_flag("--force", O.Force, "Replace existing outputs");
  Sheet->add_flag("--dry-run", O.DryRun, "List the files a run would write and whether each exists; write nothing");
  Sheet->add_option("-j,--jobs", O.Jobs, "Convert this many inputs at once; 0: one per processor core")
      ->check(CLI::Range(0, 256))->capture_default_str();
  Sheet->add_flag("-q,--quiet", O.Quiet, "Print errors only");
  Sheet->add_flag("-v,--verbose", O.Verbose, "With --engine magick: also print the workflow's log as the window shows it");
  Sheet->add_flag("--json", O.Json, "Print the results as JSON on standard output");
  AddFrameReadingOptions(Sheet, O.Reading);
}

void AddInfoCommand(CLI::App& App, TInfoCommandOptions& O) {
  CLI::App* Info = App.add_subcommand("info", Subcommands[1].Summary);
  Info->footer(CommandExamples("info"));
  Info->add_option("FILE", O.Input, "Animation or image file (- for standard input)")->required()->type_name("FILE");
  Info->add_flag("--json", O.Json, "Print the information as JSON");
  Info->add_flag("--check-frames", O.CheckFrames,
                 "Decode every frame: the count then leaves out frames that cannot be shown, and warnings name "
                 "frames cut short or dropped (without it, everything is read from the file's structure, "
                 "no pixel decoded; --strict checks too)");
  AddFrameReadingOptions(Info, O.Reading);
}

void AddFramesCommand(CLI::App& App, TFramesCommandOptions& O) {
  CLI::App* Frames = App.add_subcommand("frames", Subcommands[2].Summary);
  Frames->footer(CommandExamples("frames"));
  Frames->add_option("FILE", O.Input, "Animation file (- for standard input)")->required()->type_name("FILE");
  Frames->add_option("-o,--output", O.OutputDir, "Folder for the frames (created when missing)")
      ->required()->type_name("FOLDER");
  Frames->add_flag("--force", O.Force, "Replace the frames of an earlier run (every NAME_NNN.png in the folder)");
  Frames->add_flag("-q,--quiet", O.Quiet, "Print errors only");
  AddFrameReadingOptions(Frames, O.Reading);
}

// "--data" takes an optional file name, which must then be attached ("--data=FILE"), as with
// GNU tools: a parser that let it take the next argument would read "--data walk.gif" as a data
// file name. The option is therefore removed from the sheet command's arguments here; the rest
// go to the parser, in the reverse order it expects.
std::vector<std::string> TakeDataOption(int argc, char** argv, TSheetCommandOptions& Options) {
  std::vector<std::string> Arguments;
  const bool IsSheet = argc > 1 && (std::string(argv[1]) == "sheet" || std::string(argv[1]) == "atlas");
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

// "tessary help" and "tessary help COMMAND".
int PrintHelp(CLI::App& App, int argc, char** argv) {
  if (argc < 3) {
    std::cout << App.help();
    return ExitAllConverted;
  }
  const std::string Word = argv[2];
  if (Word == "help") {
    std::cout << "Usage: tessary help [COMMAND]\n" << CommandListText();
    return ExitAllConverted;
  }
  if (!IsCommandWord(Word) || argc > 3) {
    const std::string Guess = ClosestWord(Word, CommandWords());
    std::cerr << "tessary: no help for \"" << Word << "\"" << (Guess.empty() ? "" : "; did you mean " + Guess + "?")
              << "\n" << CommandListText() << std::flush;
    return ExitUsageError;
  }
  std::cout << App.get_subcommand(Word)->help("tessary"); // "Usage: tessary sheet ...", as with --help
  return ExitAllConverted;
}

// Only a short option of the command (or a cluster such as "-qf") may start with one dash.
bool IsKnownShortOptions(CLI::App& Command, const std::string& Word) {
  return Word.size() >= 2 && Word[1] != '-' && Command.get_option_no_throw(Word.substr(0, 2)) != nullptr;
}

// Every name the command answers to, "--columns" and "-c" alike.
std::vector<std::string> OptionNames(CLI::App& Command) {
  std::vector<std::string> Names = {"--data", "--help"};
  for (const CLI::Option* Option : Command.get_options()) {
    for (const std::string& Long : Option->get_lnames()) Names.push_back("--" + Long);
    for (const std::string& Short : Option->get_snames()) Names.push_back("-" + Short);
  }
  return Names;
}

// A parse error caused by an option the command does not have: a file whose name starts with "-"
// is told how to pass it, a typo what was meant. False when the error lies elsewhere, for the
// parser's own message to say.
bool ReportUnknownOption(CLI::App& App, int argc, char** argv, bool LeftOver) {
  if (argc < 3 || !IsCommandWord(argv[1])) return false;
  CLI::App* Command = App.get_subcommand(argv[1]);
  for (int I = 2; I < argc; ++I) {
    const std::string Word = argv[I];
    if (Word == "--") return false;
    if (Word.size() < 2 || Word[0] != '-') continue;
    std::error_code Error;
    const std::string Name = Word.substr(0, Word.find('='));
    const bool Known = Command->get_option_no_throw(Name) != nullptr || IsKnownShortOptions(*Command, Word) ||
                       Name == "--data" || Name == "--help" || Name == "-h";
    if (std::filesystem::exists(Word, Error)) {
      std::cerr << "tessary: \"" << Word << "\" was read as an option; for a file whose name starts with \"-\", "
                << "put \"--\" before the file names (tessary " << argv[1] << " [OPTIONS] -- " << Word
                << ") or write ./" << Word << "\n";
      return true;
    }
    // Only words the parser left over are unknown options; "-1" may be a value out of range.
    if (Known || !LeftOver) continue;
    const std::string Guess = ClosestWord(Name, OptionNames(*Command));
    std::cerr << "tessary " << argv[1] << ": unknown option \"" << Name << "\""
              << (Guess.empty() ? "" : "; did you mean " + Guess + "?") << "\n"
              << "Run \"tessary help " << argv[1] << "\" for its options.\n";
    return true;
  }
  return false;
}

} // namespace

void PrintError(const std::string& Text) { std::cerr << "tessary: " << Text << std::endl; }

void PrintFrameProblems(const std::string& Input, const std::vector<std::string>& Problems) {
  for (const std::string& Problem : Problems) std::cerr << "tessary: warning: " << Input << ": " << Problem << std::endl;
}

std::string CommandListText() {
  std::string Text = "Commands:\n";
  for (const TCommandName& Command : Subcommands) Text += "  " + std::string(Command.Name) + std::string(8 - std::string(Command.Name).size(), ' ') + Command.Summary + "\n";
  return Text + "Run \"tessary help COMMAND\" for a command's options and examples.\n";
}

int RunCommandLine(int argc, char** argv, bool& Handled) {
  const TRequest Request = Classify(argc, argv);
  Handled = Request != TRequest::Window;
  if (!Handled) return 0;
  if (Request == TRequest::Unknown) return ReportUnknownCommand(argv[1]);

  CLI::App App("Tessary turns animated GIF and APNG files into PNG sprite sheets.\n"
               "Without arguments it opens its window (\"tessary FILE\" opens it with that file).",
               "tessary");
  App.set_version_flag("--version", TESSARY_VERSION);
  App.require_subcommand(1);
  App.footer(CommandExamples("tessary"));
  TSheetCommandOptions SheetOptions;
  TSheetCommandOptions AtlasOptions;
  TInfoCommandOptions InfoOptions;
  TFramesCommandOptions FramesOptions;
  // A run of one command sets up that command's options alone: building them all costs a small
  // sheet a noticeable share of its time. Help, --version and mistakes get them all.
  const std::string Invoked = Request == TRequest::Command && IsCommandWord(argv[1]) ? argv[1] : "";
  if (Invoked.empty() || Invoked == "sheet") AddSheetCommand(App, SheetOptions);
  if (Invoked.empty() || Invoked == "atlas") AddSheetCommand(App, AtlasOptions, true);
  if (Invoked.empty() || Invoked == "info") AddInfoCommand(App, InfoOptions);
  if (Invoked.empty() || Invoked == "frames") AddFramesCommand(App, FramesOptions);
  int32_t MaxPixels = 0;
  for (CLI::App* Command : App.get_subcommands([](CLI::App*) { return true; }))
    Command->add_option("--max-pixels", MaxPixels, MaxPixelsHelp())->check(CLI::Range(1, INT32_MAX));
  if (Request == TRequest::Help) return PrintHelp(App, argc, argv);

  std::vector<std::string> Arguments =
      TakeDataOption(argc, argv, argc > 1 && std::string(argv[1]) == "atlas" ? AtlasOptions : SheetOptions);
  try {
    App.parse(Arguments);
  } catch (const CLI::ParseError& E) {
    const bool LeftOver = dynamic_cast<const CLI::ExtrasError*>(&E) != nullptr;
    if (E.get_exit_code() != 0 && ReportUnknownOption(App, argc, argv, LeftOver)) return ExitUsageError;
    return App.exit(E) == 0 ? 0 : ExitUsageError;
  }

  const std::string Parsed = App.get_subcommands().front()->get_name();
  try {
    TImagingSession Session;
    ApplyMaxPixels(MaxPixels);
    if (Parsed == "sheet") {
      if (SheetOptions.Jobs == 0) SheetOptions.Jobs = int32_t(std::max(1u, std::thread::hardware_concurrency()));
      return RunSheetCommand(SheetOptions);
    }
    if (Parsed == "atlas") return RunSheetCommand(AtlasOptions);
    if (Parsed == "info") return RunInfoCommand(InfoOptions);
    return RunFramesCommand(FramesOptions);
  } catch (const std::exception& E) {
    PrintError(E.what());
    return ExitSomeFailed;
  }
}
