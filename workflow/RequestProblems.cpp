/*
 * Checks a sheet request for option combinations it cannot run, collecting every problem found
 * instead of stopping at the first. RequestProblems runs the engine, format, layout and sequence
 * checks on every request. An atlas then gets only its own checks. Any other request gets the
 * standard-stream checks and, only when nothing was found so far, the name checks, which plan the
 * outputs and look for two of them landing on one name.
 */
#include "RequestProblems.h"

#include <algorithm>
#include <filesystem>

#include "FrameSelection.h"
#include "FrameSequence.h"
#include "ImagingErrors.h"
#include "OutputClashes.h"
#include "OutputPlan.h"
#include "SafeOutputFile.h"
#include "SheetOptionTable.h"

namespace fs = std::filesystem;

namespace {

bool IsStandardInput(const std::string& Name) { return Name == "-"; }

bool HasFrameSequence(const TSheetRequest& R) {
  return R.Sequence || std::any_of(R.Inputs.begin(), R.Inputs.end(), IsFrameSequenceName);
}

// Outputs a request makes: one per input, one for all the stills of a sequence.
size_t SheetCount(const TSheetRequest& R) { return R.Sequence ? 1 : R.Inputs.size(); }

void SequenceProblems(const TSheetRequest& R, std::vector<std::string>& Problems) {
  // 0 means not given for both, so only two non-zero values are refused.
  if (R.Reading.DelayMs != 0 && R.Reading.Fps != 0) Problems.push_back("give either --delay or --fps, not both");
  if (R.Sequence && std::count_if(R.Inputs.begin(), R.Inputs.end(), IsStandardInput) > 0)
    Problems.push_back("--sequence reads its frames from files, not from standard input");
  if (R.Sequence && std::any_of(R.Inputs.begin(), R.Inputs.end(), IsFrameSequenceName))
    Problems.push_back("--sequence takes still images one by one; a folder or pattern is a sequence of its own");
  if (R.Engine == TSheetEngine::ImageMagick && HasFrameSequence(R))
    Problems.push_back("frame sequences (a folder, a pattern or --sequence) work with the built-in engine only");
}

void EngineProblems(const TSheetRequest& R, std::vector<std::string>& Problems) {
  // For the built-in engine only --magick-dir is out of place; everything below concerns the
  // ImageMagick run, which honours the column count alone.
  if (R.Engine != TSheetEngine::ImageMagick) {
    if (!R.MagickDir.empty()) Problems.push_back("--magick-dir is used only with --engine magick");
    return;
  }
  if (!R.Output.empty() || R.Spacing != 0 || R.Margin != 0 || !R.Frames.empty() || R.WriteData)
    Problems.push_back("--output, --spacing, --margin, --frames and --data work with the built-in engine only; "
                       "the ImageMagick workflow writes the sheet beside its input like the window");
  // Columns 0 stands for "-c auto"; any layout value off its default (rows, max size, a scale
  // other than 1, a non-grid sheet) counts as asked for.
  if (R.Columns == 0 || R.Rows != 0 || R.MaxSize != 0 || R.PowerOfTwo || R.Trim || R.SheetType != TSheetType::Grid ||
      R.MergeDuplicates || R.Scale != 1 || R.Extrude != 0)
    Problems.push_back("-c auto, --rows, --max-size, --pot, --trim, --sheet-type, --merge-duplicates, --scale and "
                       "--extrude work with the built-in engine only");
}

// The image format asked for against the engine, the colour mode and the output file's name.
void ImageFormatProblems(const TSheetRequest& R, std::vector<std::string>& Problems) {
  const TSheetImageFormat Format = SheetImageFormatOf(R);
  // For a PNG sheet a -o ending in the WebP extension is refused only when --format was given.
  if (Format != TSheetImageFormat::WebP) {
    if (R.ImageFormatGiven && fs::path(R.Output).extension() == SheetImageExtension(TSheetImageFormat::WebP))
      Problems.push_back("--format png writes a PNG sheet, but -o names a .webp file");
    return;
  }
  if (R.Engine == TSheetEngine::ImageMagick)
    Problems.push_back("--format webp works with the built-in engine only; the ImageMagick workflow writes PNG");
  if (R.ColorMode == TSheetColorMode::Indexed)
    Problems.push_back("--color-mode indexed writes a palette PNG; a WebP sheet finds a palette itself where the "
                       "colours fit one (leave --color-mode out)");
  // For WebP a -o ending in the PNG extension is refused whether or not --format was given.
  if (fs::path(R.Output).extension() == SheetImageExtension(TSheetImageFormat::Png))
    Problems.push_back("--format webp writes a WebP sheet, but -o names a .png file");
}

void LayoutAndDataProblems(const TSheetRequest& R, std::vector<std::string>& Problems) {
  if (R.SheetType == TSheetType::Packed && (R.ColumnsGiven || R.Rows != 0))
    Problems.push_back("a packed sheet places its frames itself; --columns and --rows shape a grid");
  if (R.ColumnsGiven && R.Rows != 0) Problems.push_back("give either --columns or --rows, not both");
  // The selection is parsed only to validate it: the result is dropped, and the exception's
  // message becomes the problem text.
  if (!R.Frames.empty()) try {
      ParseFrameSelection(R.Frames);
    } catch (const EBaseException& E) {
      Problems.push_back(E.Message());
    }
  if (R.WriteHtml && R.DataFormat != TSheetDataFormat::Css)
    Problems.push_back("--html writes a page for the stylesheet data: use it with --data-format css");
  if (R.HtmlZoom != 1 && !R.WriteHtml)
    Problems.push_back("--html-zoom sizes the page that --html writes: use it with --data-format css --html");
  // Phaser's Aseprite reader finds frames by their numbers, and the Godot and CSS data name none.
  if (!R.FrameNameFormat.empty() && R.FrameNameFormat != DefaultFrameNameFormat &&
      !SheetDataTakesFrameNames(R.DataFormat)) {
    // The message says why names are out of place: Godot and CSS data name no frames, the other
    // formats keep Aseprite's frame numbers.
    const bool NamesNone = R.DataFormat == TSheetDataFormat::Godot || R.DataFormat == TSheetDataFormat::Css;
    Problems.push_back("--filename-format names frames in --data-format phaser or pixi, which find frames by name; " +
                       ChoiceName(TChoiceOption::DataFormat, R.DataFormat) +
                       (NamesNone ? " data names no frames"
                                  : " keeps Aseprite's frame numbers, which Phaser's createFromAseprite looks frames "
                                    "up by"));
  }
}

void AtlasProblems(const TSheetRequest& R, std::vector<std::string>& Problems) {
  // An atlas writes one sheet, so Output must be a plain file name: empty, a folder or "-" is
  // refused.
  if (R.Output.empty() || IsOutputFolder(R.Output) || IsStandardOutputName(R.Output))
    Problems.push_back("an atlas needs -o FILE, the name of its sheet");
  if (R.Engine == TSheetEngine::ImageMagick || !R.Frames.empty() || R.Trim)
    Problems.push_back("an atlas takes every frame of its inputs with the built-in engine: --engine magick, "
                       "--frames and --trim make sheets of one animation");
  if (SheetDataTakesFrameNames(R.DataFormat) && !R.FrameNameFormat.empty() &&
      R.FrameNameFormat.find("{title}") == std::string::npos)
    Problems.push_back(
        "an atlas names the frames of every animation: --filename-format needs {title}, the animation's name");
  std::vector<std::string> Names;
  // The loop returns at the first standard input or repeated name, so two animations both named
  // "walk" and two more both named "run" report "walk" only.
  for (const std::string& Argument : R.Inputs) {
    const TAtlasInput Input = AtlasInputOf(Argument);
    if (IsStandardInput(Input.File)) {
      Problems.push_back("an atlas reads its animations from files, not from standard input");
      return;
    }
    if (std::count(Names.begin(), Names.end(), Input.Name)) {
      Problems.push_back("two animations are called \"" + Input.Name + "\"; name them with NAME=FILE");
      return;
    }
    Names.push_back(Input.Name);
  }
}

// "-" as input or output: one sheet, and standard output carries nothing else.
void StandardStreamProblems(const TSheetRequest& R, bool StandardOutputBusy, std::vector<std::string>& Problems) {
  const bool FromInput = std::count_if(R.Inputs.begin(), R.Inputs.end(), IsStandardInput) > 0;
  // Standard output takes exactly one sheet and nothing else. Because of the else, the input "-"
  // is checked only when this output check did not fire.
  if (IsStandardOutputName(R.Output) &&
      (SheetCount(R) != 1 || R.WriteData || StandardOutputBusy || R.Engine == TSheetEngine::ImageMagick))
    Problems.push_back("-o - writes one sheet to standard output: it takes a single input and works without --data, "
                       "--json and --engine magick, which need files or standard output of their own");
  else if (FromInput && (R.Inputs.size() != 1 || R.Output.empty() || IsOutputFolder(R.Output)))
    Problems.push_back(
        "the input \"-\" (standard input) is converted alone, and needs -o FILE, or -o - for standard output");
}

void NameProblems(const TSheetRequest& R, std::vector<std::string>& Problems) {
  // Each check here returns at its first problem, so the plan below is made only from output names
  // that can hold every sheet.
  if (SheetCount(R) > 1 && !R.Output.empty() && !IsOutputFolder(R.Output)) {
    Problems.push_back("with several inputs, -o/--output must name a folder (an existing one, or one ending in \"/\" "
                       "to create)");
    return;
  }
  if (SheetCount(R) > 1 && !R.DataFile.empty()) {
    Problems.push_back("with several inputs, --data takes no file name (each sheet gets its own data file)");
    return;
  }
  // Comparing weakly_canonical paths also catches one file spelled two ways, such as
  // "a/../walk.png" and "walk.png".
  const std::vector<TPlannedOutput> Plan = PlanOutputs(R);
  // Two inputs such as walk.gif and walk.apng would both become walk.png.
  for (size_t I = 0; I < Plan.size(); ++I)
    for (size_t J = 0; J < I; ++J)
      if (fs::weakly_canonical(Plan[I].Sheet) == fs::weakly_canonical(Plan[J].Sheet)) {
        Problems.push_back("\"" + Plan[J].Input + "\" and \"" + Plan[I].Input + "\" would both be written to \"" +
                           Plan[I].Sheet + "\"");
        return;
      }
  std::vector<TPlannedNames> Names;
  // Standard input goes in as an empty name, which FindOutputClash passes over, so "-" is never
  // compared with an output.
  for (const TPlannedOutput& P : Plan)
    Names.push_back({IsStandardInput(P.Input) ? std::string() : P.Input, P.Sheet, P.Data, P.Page, P.DataCompanion,
                     P.DataPaged});
  // Numbered sheets count as possible names only when --max-size is above 0.
  if (const std::string Clash = FindOutputClash(Names, R.MaxSize > 0); !Clash.empty())
    Problems.push_back(Clash + "; choose other names");
}

} // namespace

std::vector<std::string> RequestProblems(const TSheetRequest& Request, bool StandardOutputBusy) {
  std::vector<std::string> Problems;
  EngineProblems(Request, Problems);
  ImageFormatProblems(Request, Problems);
  LayoutAndDataProblems(Request, Problems);
  SequenceProblems(Request, Problems);
  if (Request.Atlas) {
    AtlasProblems(Request, Problems);
    return Problems;
  }
  StandardStreamProblems(Request, StandardOutputBusy, Problems);
  // Names are planned only for a request whose other options already hold together.
  if (Problems.empty()) NameProblems(Request, Problems);
  return Problems;
}
