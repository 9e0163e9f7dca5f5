// tessary animate: sheet or atlas data back to animations. The data is read (SheetDataReader.h),
// each chosen animation rebuilt from the sheet images (FrameRebuild.h) and written in the format
// the output's extension names (AnimationWriter.h). One animation goes to the output named; the
// animations of data holding several go each to a file named after the output and the animation
// ("hero.gif": hero-walk.gif, hero-run.gif), unless --animation picks one. Every file appears
// together or none does (TOutputSet), and existing files are kept unless --force.
#include <filesystem>
#include <iostream>

#include "AnimationWriter.h"
#include "CommandLine.h"
#include "CommandLineHints.h"
#include "Commands.h"
#include "FrameRebuild.h"
#include "OutputSet.h"
#include "PlainMessage.h"
#include "SheetDataReader.h"

namespace fs = std::filesystem;

namespace {

// An animation's name as part of a file name: characters a name cannot carry, or that would
// lead elsewhere, become "_".
std::string FileNamePart(const std::string& Name) {
  std::string Part;
  for (unsigned char C : Name) Part += (C < 0x20 || C == '/' || C == '\\' || C == ':' || C == 0x7F) ? '_' : char(C);
  if (Part.empty() || Part == "." || Part == "..") Part = "_" + Part;
  return Part;
}

std::string NamesText(const TAnimationData& Data) {
  std::string Text;
  for (const TAnimationSequence& A : Data.Animations) Text += (Text.empty() ? "\"" : ", \"") + A.Name + "\"";
  return Text;
}

bool SameFile(const std::string& A, const std::string& B) {
  std::error_code Error;
  return fs::weakly_canonical(A, Error) == fs::weakly_canonical(B, Error);
}

// An output must never replace what it is made from, --force or not.
void CheckNotASource(const TAnimationData& Data, const std::string& DataFile, const std::string& Output) {
  if (SameFile(Output, DataFile)) throw EImagingError("\"" + Output + "\" is the data itself; choose another output.");
  for (const TAnimationImage& Image : Data.Images)
    if (SameFile(Output, Image.Path))
      throw EImagingError("\"" + Output + "\" is the sheet image \"" + Image.Name +
                          "\" the data names; choose another output.");
}

struct TPlannedOutput {
  const TAnimationSequence* Animation;
  std::string File;
};

std::vector<TPlannedOutput> PlanOutputs(const TAnimationData& Data, const TAnimateCommandOptions& O) {
  std::vector<TPlannedOutput> Plan;
  if (!O.Animation.empty()) {
    for (const TAnimationSequence& A : Data.Animations)
      if (A.Name == O.Animation) return {{&A, O.Output}};
    throw EImagingError("The data has no animation \"" + O.Animation + "\"; it has " + NamesText(Data) + ".");
  }
  if (Data.Animations.size() == 1) return {{&Data.Animations.front(), O.Output}};
  const fs::path Output(O.Output);
  for (const TAnimationSequence& A : Data.Animations) {
    const std::string File =
        (Output.parent_path() / (Output.stem().string() + "-" + FileNamePart(A.Name) + Output.extension().string()))
            .string();
    for (const TPlannedOutput& Earlier : Plan)
      if (Earlier.File == File)
        throw EImagingError("The animations \"" + Earlier.Animation->Name + "\" and \"" + A.Name +
                            "\" would both be written to \"" + File + "\"; choose one with --animation.");
    Plan.push_back({&A, File});
  }
  return Plan;
}

} // namespace

int RunAnimateCommand(const TAnimateCommandOptions& O) {
  TAnimationFileFormat Format;
  if (!AnimationFormatOfName(O.Output, Format)) {
    PrintError("animate: the output \"" + O.Output + "\" must end in .gif, .png (APNG) or .webp");
    return ExitUsageError;
  }
  try {
    const TAnimationData Data = ReadAnimationData(O.Data);
    const std::vector<TPlannedOutput> Plan = PlanOutputs(Data, O);
    // Refused before anything is read or written, so a run without --force changes nothing.
    for (const TPlannedOutput& P : Plan) {
      CheckNotASource(Data, O.Data, P.File);
      CheckReplaceableOutput(P.File);
      std::error_code Error;
      if (!O.Force && fs::exists(fs::symlink_status(P.File, Error)))
        throw EOutputExists(FormatText("\"%s\" already exists.", {P.File}));
    }
    TSheetImages Images(Data);
    TOutputSet Files;
    std::vector<std::string> Lines, Warnings;
    for (const TPlannedOutput& P : Plan) {
      int32_t Width = 0, Height = 0;
      AnimationCanvas(Data, *P.Animation, Width, Height);
      std::unique_ptr<TAnimationWriter> Writer = MakeAnimationWriter(Format, Width, Height, P.Animation->Plays);
      RebuildFrames(Data, *P.Animation, Images,
                    [&](const TImageData& Frame, int32_t DurationMs) { Writer->AddFrame(Frame, DurationMs); });
      Writer->Finish(Files.Add(P.File).Stream());
      for (const std::string& W : Writer->Warnings()) Warnings.push_back(P.File + ": " + W);
      const size_t Count = P.Animation->Frames.size();
      Lines.push_back(O.Data + " -> " + P.File + " (\"" + P.Animation->Name + "\", " + std::to_string(Count) +
                      (Count == 1 ? " frame)" : " frames)"));
    }
    Files.Commit(O.Force);
    for (const std::string& W : Warnings) std::cerr << "tessary: warning: " << W << std::endl;
    if (!O.Quiet)
      for (const std::string& Line : Lines) std::cout << Line << std::endl;
  } catch (const EOutputExists& E) {
    PrintError(O.Data + ": " + KeptOutputLine(E.Message()));
    return ExitSomeFailed;
  } catch (const std::exception& E) {
    PrintError(O.Data + ": " + PlainReason(E));
    return ExitSomeFailed;
  }
  return ExitAllConverted;
}
