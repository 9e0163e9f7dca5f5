/*
 * Parses tessary's command line with CLI11 and runs the chosen command. Classify first decides
 * between the window, a command, help or an unknown word. RunCommandLine then registers only the
 * invoked command's options (all of them for help and mistakes) and strips --data from the
 * arguments with TakeDataOption. After the parse it runs the command's runner inside a
 * TImagingSession. A parse error is first given to ReportUnknownOption for a file or typo hint,
 * then to CLI11's own message. Every option's names, range, help and default come from the tables
 * behind ChoiceOptionEntry and NumberOptionEntry.
 */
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
#include "SheetOptionTable.h"

namespace {

// A command word with the one-line summary shown in command lists and as the subcommand's help
// text.
struct TCommandName {
  const char* Name;
  const char* Summary;
};

// The order matters: AddInfoCommand, AddFramesCommand and AddAnimateCommand take their summaries
// by index (1, 2 and 4), and CommandListText prints the commands in this order.
const TCommandName Subcommands[] = {
    {SheetCommandEntry(false).Name, SheetCommandEntry(false).Summary},
    {"info", "Show the format, size, frames, delays and loop count of a file."},
    {"frames", "Write every composed frame of an animation as a PNG file."},
    {SheetCommandEntry(true).Name, SheetCommandEntry(true).Summary},
    {"animate", "Turn sheet or atlas data back into animations (GIF, APNG, WebP)."},
    {"help", "Show the help of tessary or of one command."},
};

// The candidate words for ClosestWord's suggestions.
std::vector<std::string> CommandWords() {
  std::vector<std::string> Words;
  for (const TCommandName& Command : Subcommands) Words.push_back(Command.Name);
  return Words;
}

// An exact, case-sensitive match against the command names.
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
    // The error_code overload makes an unreadable path count as missing instead of throwing.
    std::error_code Error;
    // One argument that is an option or names no existing path turns the whole request into
    // Unknown.
    if (argv[I][0] == '-' || !std::filesystem::exists(argv[I], Error)) return TRequest::Unknown;
  }
  return TRequest::Window;
}

// Chooses among three messages. If the first word is an existing file, another argument must have
// failed, so the message explains that the window takes no options. Otherwise it offers the
// closest command, or says there is no such file. The command list always follows, and the result
// is always ExitUsageError.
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
  // The core is freed by the destructor even when the command throws. Copying is deleted so that
  // FreeImaging runs only once for each InitImaging.
  TImagingSession() { InitImaging(); }
  ~TImagingSession() { FreeImaging(); }
  TImagingSession(const TImagingSession&) = delete;
  TImagingSession& operator=(const TImagingSession&) = delete;
};

// A choice option from its row of the table: the accepted words, the help, the default shown.
template <class TEnum>
CLI::Option* AddChoice(CLI::App* Command, TChoiceOption Which, TEnum& Target, bool ShowDefault = true,
                       bool* Given = nullptr) {
  // Target is captured by reference, so it must outlive the parse; the option structs in
  // RunCommandLine do. Given lets a caller learn that the option was passed at all.
  const TChoiceOptionEntry& Entry = ChoiceOptionEntry(Which);
  CLI::Option* Option = Command->add_option_function<std::string>(
      Entry.Names,
      [&Target, Which, Given](const std::string& Name) {
        // This runs only for words the IsMember check has already accepted, so ChoiceValue sees
        // table words only.
        Target = ChoiceValue<TEnum>(Which, Name);
        if (Given) *Given = true;
      },
      Entry.Help);
  Option->check(CLI::IsMember(ChoiceNames(Which)));
  // Passing false leaves out a default that depends on other options.
  if (ShowDefault) Option->default_str(Entry.Default);
  return Option;
}

// A number option from its row of the table: its range, its help, and its default unless that
// stands for "not given".
CLI::Option* AddNumber(CLI::App* Command, TNumberOption Which, int32_t& Target) {
  const TNumberOptionEntry& Entry = NumberOptionEntry(Which);
  // CLI11 rejects any value outside Min..Max with its own message.
  CLI::Option* Option = Command->add_option(Entry.Names, Target, Entry.Help)->check(CLI::Range(Entry.Min, Entry.Max));
  // A default below Min marks "not given" and is kept out of the help.
  if (Entry.Default >= Entry.Min) Option->default_str(std::to_string(Entry.Default));
  return Option;
}

// The columns take a number or the table's word for 0 ("auto").
CLI::Option* AddColumns(CLI::App* Command, TSheetRequest& R) {
  // Entry is captured by reference, so it refers to the table's row itself.
  const TNumberOptionEntry& Entry = NumberOptionEntry(TNumberOption::Columns);
  const std::string Word = Entry.Word;
  // The callback only records that the option was given; the check both validates the text and
  // stores the value.
  return Command
      ->add_option_function<std::string>(
          Entry.Names, [&R](const std::string&) { R.ColumnsGiven = true; }, Entry.Help)
      ->check([&R, &Entry, Word](const std::string& Text) -> std::string {
        // The table's word stores 0.
        if (Text == Word) {
          R.Columns = 0;
          return {};
        }
        try {
          size_t End = 0;
          // "12" within range is stored as 12. "12x" fails because End stops short of the text's
          // end. "abc" and numbers too large for a long throw, are caught, and fall through to the
          // message.
          const long Value = std::stol(Text, &End);
          if (End == Text.size() && Value >= Entry.Min && Value <= Entry.Max) {
            R.Columns = int32_t(Value);
            return {};
          }
        } catch (const std::exception&) {
        }
        return "the number of columns must be \"" + Word + "\" or a whole number from " + std::to_string(Entry.Min) +
               " to " + std::to_string(Entry.Max) + ", not \"" + Text + "\"";
      })
      ->type_name("N|" + Word)
      ->default_str(std::to_string(Entry.Default));
}

// Shared by sheet, atlas, info and frames.
void AddFrameReadingOptions(CLI::App* Command, TFrameReadingOptions& O) {
  AddChoice(Command, TChoiceOption::Compose, O.Rules);
  Command->add_flag("--strict", O.Strict, "Fail when a frame is dropped or cut short instead of warning");
}

// The timing of a frame sequence, whose still images store none.
void AddSequenceTimingOptions(CLI::App* Command, TFrameReadingOptions& O) {
  AddNumber(Command, TNumberOption::Delay, O.DelayMs)->type_name("MS");
  AddNumber(Command, TNumberOption::Fps, O.Fps)->type_name("N");
}

// The atlas command takes the sheet command's options: it makes one sheet (or several with
// --max-size) of every input's frames, packed unless a grid is asked for.
void AddSheetCommand(CLI::App& App, TSheetCommandOptions& O, bool Atlas = false) {
  // The atlas command is built by this same function; it differs only in the packed sheet type and
  // in lacking --sequence and the sequence timing.
  CLI::App* Sheet = App.add_subcommand(SheetCommandEntry(Atlas).Name, SheetCommandEntry(Atlas).Summary);
  Sheet->footer(CommandExamples(Atlas ? "atlas" : "sheet"));
  TSheetRequest& R = O.Request;
  R.Atlas = Atlas;
  // Set before parsing, so packed stays unless a sheet type is given.
  if (Atlas) R.SheetType = TSheetType::Packed;
  // The type names tell shell completion what to offer: FILE an animation, PATH any file or
  // folder, FOLDER a folder, and lower-case words beside "|" themselves (see packaging/).
  Sheet->add_option("INPUT", R.Inputs,
                    Atlas ? "Animation files, each an animation named after the file's title, or NAME=FILE"
                          : "Animation files to convert (- for standard input), or frame sequences: a folder of "
                            "still images, or a pattern such as walk_%03d.png or \"walk_*.png\" (quoted), played in "
                            "natural order (walk_9 before walk_10)")
      ->required()->type_name("FILE");
  AddColumns(Sheet, R);
  Sheet->add_option("-o,--output", R.Output,
                    "Sheet file (one input; - for standard output) or folder for the sheets (created when "
                    "missing; end a new one with /); default: beside the input, with the extension of --format (.png)")
      ->type_name("PATH");
  AddNumber(Sheet, TNumberOption::Spacing, R.Spacing);
  AddNumber(Sheet, TNumberOption::Margin, R.Margin);
  // The selection is parsed here only to reject bad text at parse time, and the parsed result is
  // discarded. The exception's message becomes CLI11's error text.
  Sheet->add_option("--frames", R.Frames, "Frames to use, counted from 0: \"0-9\", \"0,2,4\"")
      ->type_name("LIST")->check([](const std::string& Text) -> std::string {
        try {
          ParseFrameSelection(Text);
        } catch (const EBaseException& E) {
          return E.Message();
        }
        return {};
      });
  AddNumber(Sheet, TNumberOption::Rows, R.Rows);
  AddNumber(Sheet, TNumberOption::MaxSize, R.MaxSize);
  Sheet->add_flag("--pot", R.PowerOfTwo, "Round the sheet's sides up to powers of two (--pot --max-size 2048)");
  Sheet->add_flag("--trim", R.Trim,
                  "Cut the transparent border all frames share; the cells stay equal (--trim --data)");
  // This replaces the default shown in the help, since the two commands differ.
  AddChoice(Sheet, TChoiceOption::SheetType, R.SheetType)->default_str(Atlas ? "packed" : "grid");
  Sheet->add_flag("--merge-duplicates", R.MergeDuplicates,
                  "Store identical frames once; the data points each at its cell (--merge-duplicates --data)");
  AddNumber(Sheet, TNumberOption::Scale, R.Scale);
  AddNumber(Sheet, TNumberOption::Extrude, R.Extrude);
  AddChoice(Sheet, TChoiceOption::Format, R.ImageFormat, false, &R.ImageFormatGiven);
  AddChoice(Sheet, TChoiceOption::ColorMode, R.ColorMode);
  AddChoice(Sheet, TChoiceOption::Compression, R.Compression);
  AddChoice(Sheet, TChoiceOption::Engine, R.Engine);
  Sheet->add_option("--magick-dir", R.MagickDir, "Folder of the ImageMagick tools (default: found on PATH)")
      ->type_name("FOLDER");
  // Taken out of the arguments before parsing (see TakeDataOption); listed here for --help.
  Sheet->add_flag("--data", R.WriteData, std::string("--data[=FILE]: also write the sheet's data, by default as Aseprite's json-array (default: beside "
                            "the sheet, with the extension of the data format)"));
  // Choosing a data format asks for the data as --data does.
  AddChoice(Sheet, TChoiceOption::DataFormat, R.DataFormat, false, &R.WriteData);
  // Patterns are validated at parse time, and CheckFrameNameFormat's message is reported as the
  // error.
  Sheet->add_option("--filename-format", R.FrameNameFormat,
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
  Sheet->add_flag("--html", R.WriteHtml, "With --data-format css: also write a page showing the animation "
                                         "(the data's name with the extension .html)");
  AddNumber(Sheet, TNumberOption::HtmlZoom, R.HtmlZoom)->type_name("N");
  Sheet->add_flag("--force", R.Force, "Replace existing outputs");
  Sheet->add_flag("--dry-run", R.DryRun, "List the files a run would write and whether each exists; write nothing");
  // A value of 0 is replaced after parsing by the machine's thread count.
  AddNumber(Sheet, TNumberOption::Jobs, O.Jobs);
  Sheet->add_flag("-q,--quiet", O.Quiet, "Print errors only");
  Sheet->add_flag("-v,--verbose", O.Verbose, "With --engine magick: also print the workflow's log as the window shows it");
  Sheet->add_flag("--json", O.Json, "Print the results as JSON on standard output");
  AddFrameReadingOptions(Sheet, R.Reading);
  // Atlas stops here, without the sequence options.
  if (Atlas) return;
  Sheet->add_flag("--sequence", R.Sequence,
                  "The inputs are still images making one animation, in natural order of their names, and one "
                  "sheet named after them (walk_0.png ... walk_11.png -> walk.png)");
  AddSequenceTimingOptions(Sheet, R.Reading);
}

void AddInfoCommand(CLI::App& App, TInfoCommandOptions& O) {
  // Subcommands[1] is the "info" row.
  CLI::App* Info = App.add_subcommand("info", Subcommands[1].Summary);
  Info->footer(CommandExamples("info"));
  Info->add_option("FILE", O.Input,
                   "Animation or image file (- for standard input), or a folder or pattern of still images "
                   "(walk_%03d.png, \"walk_*.png\") read as one animation")
      ->required()->type_name("FILE");
  Info->add_flag("--json", O.Json, "Print the information as JSON");
  Info->add_flag("--check-frames", O.CheckFrames,
                 "Decode every frame: the count then leaves out frames that cannot be shown, and warnings name "
                 "frames cut short or dropped (without it, everything is read from the file's structure, "
                 "no pixel decoded; --strict checks too)");
  AddFrameReadingOptions(Info, O.Reading);
  AddSequenceTimingOptions(Info, O.Reading);
}

void AddFramesCommand(CLI::App& App, TFramesCommandOptions& O) {
  CLI::App* Frames = App.add_subcommand("frames", Subcommands[2].Summary);
  Frames->footer(CommandExamples("frames"));
  Frames->add_option("FILE", O.Input,
                     "Animation file (- for standard input), or a folder or pattern of still images (frames of "
                     "different sizes come out at the size of the largest)")
      ->required()->type_name("FILE");
  // Frames must always be given an output folder.
  Frames->add_option("-o,--output", O.OutputDir, "Folder for the frames (created when missing)")
      ->required()->type_name("FOLDER");
  Frames->add_flag("--force", O.Force, "Replace the frames of an earlier run (every NAME_NNN.png in the folder)");
  Frames->add_flag("-q,--quiet", O.Quiet, "Print errors only");
  AddFrameReadingOptions(Frames, O.Reading);
}

void AddAnimateCommand(CLI::App& App, TAnimateCommandOptions& O) {
  CLI::App* Animate = App.add_subcommand("animate", Subcommands[4].Summary);
  Animate->footer(CommandExamples("animate"));
  Animate->add_option("DATA", O.Data,
                      "Sheet or atlas data: JSON as tessary writes it (json-array, json-hash, phaser, pixi) or "
                      "as Aseprite and TexturePacker do, or a Godot .tres. The sheet images it names are read "
                      "from its folder (or folders below it), never from elsewhere")
      ->required()->type_name("DATA");
  Animate->add_option("-o,--output", O.Output,
                      "The animation: .gif, .png (APNG) or .webp (lossless). Data of several animations writes "
                      "one file each, named after this one and the animation (hero.gif: hero-walk.gif, "
                      "hero-run.gif), unless --animation picks one")
      ->required()->type_name("PATH");
  Animate->add_option("--animation", O.Animation, "Write only the animation of this name, to the output named")
      ->type_name("NAME");
  Animate->add_flag("--force", O.Force, "Replace existing outputs");
  Animate->add_flag("-q,--quiet", O.Quiet, "Print errors and warnings only");
}

// "--data" takes an optional file name, which must then be attached ("--data=FILE"), as with
// GNU tools: a parser that let it take the next argument would read "--data walk.gif" as a data
// file name. The option is therefore removed from the sheet command's arguments here; the rest
// go to the parser, in the reverse order it expects.
std::vector<std::string> TakeDataOption(int argc, char** argv, TSheetCommandOptions& Options) {
  // Only a sheet or atlas command named as the first argument loses its --data words. "--data" and
  // "--data=" both give an empty DataFile, and "--data=walk.json" gives "walk.json". A --data
  // after "--" stays in place as a file name. argv[0] is never included, and CLI11 reads the
  // reversed vector from its back.
  std::vector<std::string> Arguments;
  const bool IsSheet = argc > 1 && (std::string(argv[1]) == "sheet" || std::string(argv[1]) == "atlas");
  bool AfterSeparator = false;
  for (int I = 1; I < argc; ++I) {
    const std::string Argument = argv[I];
    if (Argument == "--") AfterSeparator = true;
    if (IsSheet && !AfterSeparator && (Argument == "--data" || Argument.rfind("--data=", 0) == 0)) {
      Options.Request.WriteData = true;
      Options.Request.DataFile = Argument.size() > 7 ? Argument.substr(7) : std::string();
      continue;
    }
    Arguments.push_back(Argument);
  }
  return std::vector<std::string>(Arguments.rbegin(), Arguments.rend());
}

// "tessary help" and "tessary help COMMAND".
int PrintHelp(CLI::App& App, int argc, char** argv) {
  // "tessary help" prints the top-level help.
  if (argc < 3) {
    std::cout << App.help();
    return ExitAllConverted;
  }
  const std::string Word = argv[2];
  if (Word == "help") {
    std::cout << "Usage: tessary help [COMMAND]\n" << CommandListText();
    return ExitAllConverted;
  }
  // An unknown word, or more than one word after "help", is a usage error with a suggestion.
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
  // Only the first letter of a cluster is checked: "-qf" counts as known when "-q" exists.
  return Word.size() >= 2 && Word[1] != '-' && Command.get_option_no_throw(Word.substr(0, 2)) != nullptr;
}

// Every name the command answers to, "--columns" and "-c" alike.
std::vector<std::string> OptionNames(CLI::App& Command) {
  // "--data" and "--help" are listed first so that suggestions can offer them for every command.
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
  // Only a command named as the first argument is inspected; a top-level "-x" leaves the message
  // to the parser.
  if (argc < 3 || !IsCommandWord(argv[1])) return false;
  CLI::App* Command = App.get_subcommand(argv[1]);
  for (int I = 2; I < argc; ++I) {
    const std::string Word = argv[I];
    // Words after "--" are file names, so none of them can be an unknown option.
    if (Word == "--") return false;
    // Plain words and a lone "-" are skipped.
    if (Word.size() < 2 || Word[0] != '-') continue;
    std::error_code Error;
    // "=value" is dropped before lookup: "--colums=4" is looked up as "--colums".
    const std::string Name = Word.substr(0, Word.find('='));
    const bool Known = Command->get_option_no_throw(Name) != nullptr || IsKnownShortOptions(*Command, Word) ||
                       Name == "--data" || Name == "--help" || Name == "-h";
    // The file hint comes before the known-option test, so even a known option word that also
    // names an existing file gets it.
    if (std::filesystem::exists(Word, Error)) {
      std::cerr << "tessary: \"" << Word << "\" was read as an option; for a file whose name starts with \"-\", "
                << "put \"--\" before the file names (tessary " << argv[1] << " [OPTIONS] -- " << Word
                << ") or write ./" << Word << "\n";
      return true;
    }
    // Only words the parser left over are unknown options; "-1" may be a value out of range.
    if (Known || !LeftOver) continue;
    // The suggestion is drawn from every long and short name of this command.
    const std::string Guess = ClosestWord(Name, OptionNames(*Command));
    std::cerr << "tessary " << argv[1] << ": unknown option \"" << Name << "\""
              << (Guess.empty() ? "" : "; did you mean " + Guess + "?") << "\n"
              << "Run \"tessary help " << argv[1] << "\" for its options.\n";
    return true;
  }
  // False leaves the error to CLI11's own message.
  return false;
}

} // namespace

// Every error line carries the "tessary: " prefix.
void PrintError(const std::string& Text) { std::cerr << "tessary: " << Text << std::endl; }

// Each problem is printed on its own line, prefixed with the input it came from.
void PrintFrameProblems(const std::string& Input, const std::vector<std::string>& Problems) {
  for (const std::string& Problem : Problems) std::cerr << "tessary: warning: " << Input << ": " << Problem << std::endl;
}

std::string CommandListText() {
  std::string Text = "Commands:\n";
  // Each name is padded to eight characters so that the summaries line up in a column.
  for (const TCommandName& Command : Subcommands) Text += "  " + std::string(Command.Name) + std::string(8 - std::string(Command.Name).size(), ' ') + Command.Summary + "\n";
  return Text + "Run \"tessary help COMMAND\" for a command's options and examples.\n";
}

// Handled false tells the caller to open the window, and the return value is then 0.
int RunCommandLine(int argc, char** argv, bool& Handled) {
  const TRequest Request = Classify(argc, argv);
  Handled = Request != TRequest::Window;
  if (!Handled) return 0;
  if (Request == TRequest::Unknown) return ReportUnknownCommand(argv[1]);

  CLI::App App("Tessary turns animated GIF, APNG and WebP files into PNG sprite sheets, and sheets back into "
               "animations.\n"
               "Without arguments it opens its window (\"tessary FILE\" opens it with that file).",
               "tessary");
  // --version prints TESSARY_VERSION and leaves through the parse error path with exit code 0.
  App.set_version_flag("--version", TESSARY_VERSION);
  // Exactly one subcommand must be given, so after a successful parse the front of the parsed
  // subcommands is the one to run.
  App.require_subcommand(1);
  App.footer(CommandExamples("tessary"));
  TSheetCommandOptions SheetOptions;
  TSheetCommandOptions AtlasOptions;
  TInfoCommandOptions InfoOptions;
  TFramesCommandOptions FramesOptions;
  TAnimateCommandOptions AnimateOptions;
  // A run of one command sets up that command's options alone: building them all costs a small
  // sheet a noticeable share of its time. Help, --version and mistakes get them all.
  const std::string Invoked = Request == TRequest::Command && IsCommandWord(argv[1]) ? argv[1] : "";
  if (Invoked.empty() || Invoked == "sheet") AddSheetCommand(App, SheetOptions);
  if (Invoked.empty() || Invoked == "atlas") AddSheetCommand(App, AtlasOptions, true);
  if (Invoked.empty() || Invoked == "info") AddInfoCommand(App, InfoOptions);
  if (Invoked.empty() || Invoked == "frames") AddFramesCommand(App, FramesOptions);
  if (Invoked.empty() || Invoked == "animate") AddAnimateCommand(App, AnimateOptions);
  // A single MaxPixels variable is bound to every registered subcommand, so whichever one parses
  // fills it.
  int32_t MaxPixels = 0;
  for (CLI::App* Command : App.get_subcommands([](CLI::App*) { return true; }))
    AddNumber(Command, TNumberOption::MaxPixels, MaxPixels);
  // Help gets every command, because Invoked is empty for a Help request.
  if (Request == TRequest::Help) return PrintHelp(App, argc, argv);

  // The atlas options receive --data only for atlas; any other command passes the sheet options,
  // which TakeDataOption leaves untouched.
  std::vector<std::string> Arguments =
      TakeDataOption(argc, argv, argc > 1 && std::string(argv[1]) == "atlas" ? AtlasOptions : SheetOptions);
  try {
    App.parse(Arguments);
  } catch (const CLI::ParseError& E) {
    // ExtrasError means words the parser matched to nothing, which is when an unknown-option
    // message applies.
    const bool LeftOver = dynamic_cast<const CLI::ExtrasError*>(&E) != nullptr;
    // A zero exit code marks --help or --version, which CLI11 answers itself.
    if (E.get_exit_code() != 0 && ReportUnknownOption(App, argc, argv, LeftOver)) return ExitUsageError;
    // App.exit prints CLI11's message; any nonzero code becomes ExitUsageError.
    return App.exit(E) == 0 ? 0 : ExitUsageError;
  }

  const std::string Parsed = App.get_subcommands().front()->get_name();
  try {
    // The session lives inside the try, so the core is freed before the return or before the catch
    // reports an error.
    TImagingSession Session;
    // The pixel limit is applied after InitImaging, for the command about to run.
    ApplyMaxPixels(MaxPixels);
    if (Parsed == "sheet" || Parsed == "atlas") {
      TSheetCommandOptions& Options = Parsed == "sheet" ? SheetOptions : AtlasOptions;
      Options.Request.BudgetByInputSize = InputBudgetApplies();
      // hardware_concurrency may return 0, so at least one job is used.
      if (Options.Jobs == 0) Options.Jobs = int32_t(std::max(1u, std::thread::hardware_concurrency()));
      return RunSheetCommand(Options);
    }
    if (Parsed == "info") return RunInfoCommand(InfoOptions);
    if (Parsed == "animate") return RunAnimateCommand(AnimateOptions);
    // After parsing, the only command left is frames.
    return RunFramesCommand(FramesOptions);
  } catch (const std::exception& E) {
    // Errors a runner lets escape are reported here with ExitSomeFailed.
    PrintError(E.what());
    return ExitSomeFailed;
  }
}
