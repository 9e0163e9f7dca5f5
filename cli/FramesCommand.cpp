// tessary frames: every composed frame as its own PNG file, named after the input and numbered
// from 0 ("walk_000.png"), written one at a time by the PNG codec's row writer, as the sheets
// are: a frame of at most 256 colours as an exact palette PNG, others as RGBA. The set appears
// complete or not at all (see TFrameFolder).
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "CommandLine.h"
#include "CommandLineHints.h"
#include "Commands.h"
#include "ConsoleProgress.h"
#include "FrameFolder.h"
#include "FrameSource.h"
#include "ImagingErrors.h"
#include "PixelLimit.h"
#include "PlainMessage.h"
#include "SheetPalette.h"
#include "png/ImagingNetworkGraphics.h"
#include "SafeOutputFile.h"
#include "SequenceFrameSource.h"
#include "SheetJob.h"
#include "StandardInput.h"

namespace fs = std::filesystem;

namespace {

void WriteFramePng(const TImageData& Frame, TStream& Out) {
  const TPixelView View{static_cast<const uint8_t*>(Frame.Bits), size_t(Frame.Width) * 4, Frame.Width, Frame.Height};
  TColorCounter Colors;
  Colors.Add(View);
  TPngRowWriterOptions Options;
  if (Colors.Fits()) Options.Palette = Colors.Colors();
  TPngRowWriter Writer(Out, Frame.Width, Frame.Height, Options);
  for (int32_t Y = 0; Y < Frame.Height; ++Y) Writer.WriteRow(View.Bits + size_t(Y) * View.Stride);
  Writer.Finish();
}

} // namespace

int RunFramesCommand(const TFramesCommandOptions& O) {
  try {
    const bool FromInput = IsStandardInputName(O.Input);
    std::unique_ptr<TFrameSource> Source = OpenCommandInput(FromInput ? SpoolStandardInput() : O.Input, O.Reading.Rules);
    TFrameFolder Folder(O.OutputDir, FromInput ? std::string("stdin") : fs::path(NamingFileOf(O.Input)).stem().string());
    std::vector<std::string> Stills; // a frame sequence's files, which no frame may replace
    if (const auto* Sequence = dynamic_cast<const TSequenceFrameSource*>(Source.get())) Stills = Sequence->Sequence().Files;

    const int32_t Announced = Source->Info().FrameCount;
    const int32_t Digits = std::max<int32_t>(3, int32_t(std::to_string(Announced > 0 ? Announced - 1 : 0).size()));
    // Refuse before writing anything, so a run without --force never leaves a mix of old and new frames.
    // Only regular files are replaced, --force or not.
    std::error_code Error;
    for (int32_t I = 0; I < Announced; ++I) {
      CheckReplaceableOutput(Folder.FrameName(I, Digits));
      for (const std::string& Still : Stills)
        if (IsSameFile(Still, Folder.FrameName(I, Digits)))
          RaiseImagingError("The frame \"%s\" would replace an image of the sequence; write the frames to another folder.",
                            {Folder.FrameName(I, Digits)});
      if (!O.Force && fs::exists(fs::symlink_status(Folder.FrameName(I, Digits), Error)))
        throw EOutputExists(FormatText("\"%s\" already exists.", {Folder.FrameName(I, Digits)}));
    }

    TConsoleProgress Progress("Writing frames", Announced, !O.Quiet && isatty(STDERR_FILENO));
    const TImageData* Frame = nullptr;
    int32_t Index = 0;
    while (Source->NextFrame(Frame)) {
      Folder.WriteFrame(Folder.FrameName(Index++, Digits), [&](TStream& Out) { WriteFramePng(*Frame, Out); });
      Progress.Step();
    }
    Progress.Clear();
    const std::vector<std::string> Problems = FrameProblemTexts(Source->Info(), O.Input);
    if (O.Reading.Strict && !Problems.empty()) throw EImagingError(StrictRefusalLine(Problems.front()));
    Folder.Finish(O.Force);
    if (!O.Quiet) PrintFrameProblems(O.Input, Problems);
    if (!O.Quiet)
      std::cout << O.Input << " -> " << Index << (Index == 1 ? " frame" : " frames") << " in " << O.OutputDir
                << std::endl;
  } catch (const EOutputExists& E) {
    PrintError(O.Input + ": " + KeptOutputLine(E.Message()));
    return ExitSomeFailed;
  } catch (const std::exception& E) {
    PrintError(O.Input + ": " + PlainReason(E));
    return ExitSomeFailed;
  }
  return ExitAllConverted;
}
