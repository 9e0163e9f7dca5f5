// tessary frames: every composed frame as its own PNG file, named after the input and numbered
// from 0 ("walk_000.png"), written one at a time through the core's PNG writer.
#include <filesystem>
#include <iostream>
#include <system_error>

#include "CommandLine.h"
#include "Commands.h"
#include "FrameSource.h"
#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "SafeOutputFile.h"

namespace fs = std::filesystem;

namespace {

std::string FrameFileName(const TFramesCommandOptions& O, int32_t Index, int32_t Digits) {
  std::string Number = std::to_string(Index);
  if (int32_t(Number.size()) < Digits) Number.insert(0, size_t(Digits) - Number.size(), '0');
  return (fs::path(O.OutputDir) / (fs::path(O.Input).stem().string() + "_" + Number + ".png")).string();
}

void WriteFrame(const TImageData& Frame, const std::string& FileName, bool Force) {
  TSafeOutputFile Out(FileName);
  if (!SaveImageDataToStream(".png", &Out.Stream(), Frame))
    RaiseImagingError("The PNG writer is not available.", {});
  Out.Commit(Force);
}

} // namespace

int RunFramesCommand(const TFramesCommandOptions& O) {
  try {
    std::unique_ptr<TFrameSource> Source = OpenFrameSource(O.Input);
    std::error_code Error;
    fs::create_directories(O.OutputDir, Error);
    if (!fs::is_directory(O.OutputDir))
      RaiseImagingError("Cannot create the folder \"%s\": %s.", {O.OutputDir, Error.message()});

    const int32_t Announced = Source->Info().FrameCount;
    const int32_t Digits = std::max<int32_t>(3, int32_t(std::to_string(Announced > 0 ? Announced - 1 : 0).size()));
    // Refuse before writing anything, so a run without --force never leaves a mix of old and new frames.
    if (!O.Force)
      for (int32_t I = 0; I < Announced; ++I)
        if (fs::exists(FrameFileName(O, I, Digits), Error))
          throw EOutputExists(FormatText("\"%s\" already exists.", {FrameFileName(O, I, Digits)}));

    const TImageData* Frame = nullptr;
    int32_t Index = 0;
    while (Source->NextFrame(Frame)) WriteFrame(*Frame, FrameFileName(O, Index++, Digits), O.Force);
    if (!O.Quiet)
      std::cout << O.Input << " -> " << Index << (Index == 1 ? " frame" : " frames") << " in " << O.OutputDir
                << std::endl;
  } catch (const EOutputExists& E) {
    PrintError(O.Input + ": " + E.Message() + " Use --force to replace it.");
    return ExitSomeFailed;
  } catch (const std::exception& E) {
    PrintError(O.Input + ": " + E.what());
    return ExitSomeFailed;
  }
  return ExitAllConverted;
}
