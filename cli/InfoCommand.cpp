// tessary info: what a file holds. Frame count, sizes, delays and loop count come from the file's
// structure, read without decoding a pixel (a long animation answers in milliseconds); asked to
// check every frame, it reads them the way the sheet command does (every frame is composed, so
// frames the decoder drops are not counted, and frames cut short are named).
#include <iostream>

#include "CommandLine.h"
#include "Commands.h"
#include "FrameSource.h"
#include "ImagingOptions.h"
#include "JsonText.h"
#include "PixelLimit.h"
#include "PlainMessage.h"
#include "StandardInput.h"

namespace {

std::string ShortFormatName(const TAnimationInfo& Info) {
  if (Info.FormatExt.empty()) return "Sequence"; // still images of one format or several
  std::string Name;
  for (char C : Info.FormatExt) Name += char(C >= 'a' && C <= 'z' ? C - 'a' + 'A' : C);
  if (Name == "PNG" && Info.FrameCount > 1) Name = "APNG";
  if (Name == "WEBP") Name = "WebP";
  return Name;
}

std::string LoopText(int32_t Loops) {
  if (Loops < 0) return "not stored (plays once)";
  if (Loops == 0) return "endless";
  return std::to_string(Loops) + (Loops == 1 ? " play" : " plays");
}

} // namespace

int RunInfoCommand(const TInfoCommandOptions& O) {
  std::unique_ptr<TFrameSource> Source;
  // --strict refuses files with a broken frame, which only decoding finds.
  const bool CheckFrames = O.CheckFrames || O.Reading.Strict;
  try {
    Source = OpenCommandInput(IsStandardInputName(O.Input) ? SpoolStandardInput() : O.Input, O.Reading.Rules,
                              SequenceDelayOf(O.Reading));
    const TImageData* Frame = nullptr;
    if (CheckFrames)
      while (Source->NextFrame(Frame)) {
      }
    else // refused as composing a frame would refuse it, though nothing is composed
      CheckPixelCountLimit(Source->Info().Width, Source->Info().Height, "The canvas");
  } catch (const std::exception& E) {
    PrintError(O.Input + ": " + PlainReason(E));
    return ExitSomeFailed;
  }
  const TAnimationInfo& Info = Source->Info();
  const int32_t Count = CheckFrames ? Source->FramesRead() : Info.FrameCount;
  const std::vector<std::string> Problems = FrameProblemTexts(Info, O.Input);
  if (O.Reading.Strict && !Problems.empty()) {
    PrintError(O.Input + ": " + Problems.front() + " (refused with --strict)");
    return ExitSomeFailed;
  }
  PrintFrameProblems(O.Input, Problems);
  if (O.Json) {
    std::cout << "{\n  \"file\": " << JsonString(O.Input) << ",\n  \"format\": " << JsonString(ShortFormatName(Info))
              << ",\n  \"formatName\": " << JsonString(Info.FormatName) << ",\n  \"width\": " << Info.Width
              << ",\n  \"height\": " << Info.Height << ",\n  \"frameCount\": " << Count << ",\n  \"loopCount\": ";
    if (Info.LoopCount < 0) std::cout << "null";
    else std::cout << Info.LoopCount;
    std::cout << ",\n  \"delays\": [";
    for (int32_t I = 0; I < Count; ++I) {
      const int32_t Delay = I < int32_t(Info.Delays.size()) ? Info.Delays[size_t(I)] : -1;
      std::cout << (I ? ", " : "");
      if (Delay < 0) std::cout << "null";
      else std::cout << Delay;
    }
    std::cout << "],\n  \"warnings\": " << JsonStringArray(Problems) << "\n}" << std::endl;
    return ExitAllConverted;
  }
  std::cout << "File:       " << O.Input << "\n"
            << "Format:     " << ShortFormatName(Info) << " (" << Info.FormatName << ")\n"
            << "Canvas:     " << Info.Width << " x " << Info.Height << "\n"
            << "Frames:     " << Count << "\n"
            << "Loop count: " << LoopText(Info.LoopCount) << "\n"
            << "Delays:";
  for (int32_t I = 0; I < Count; ++I) {
    const int32_t Delay = I < int32_t(Info.Delays.size()) ? Info.Delays[size_t(I)] : -1;
    std::cout << (I % 8 == 0 ? "\n  " : "  ") << I << ": "
              << (Delay < 0 ? std::string("none") : std::to_string(Delay) + " ms");
  }
  std::cout << std::endl;
  return ExitAllConverted;
}
