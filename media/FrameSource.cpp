#include "FrameSource.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "GifFrameSource.h"
#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "LoadedFrameSource.h"
#include "PngFrameSource.h"

std::unique_ptr<TFrameSource> OpenFrameSource(const std::string& FileName, TGifRules Rules) {
  struct stat Status;
  if (stat(FileName.c_str(), &Status) != 0)
    RaiseImagingError("Cannot open \"%s\": %s.", {FileName, SystemErrorText(errno)});
  if (!S_ISREG(Status.st_mode)) RaiseImagingError("\"%s\" is not a file.", {FileName});
  try {
    const std::string Format = DetectFileFormat(FileName);
    std::unique_ptr<TFrameSource> Source;
    if (Format == ".gif") Source = std::make_unique<TGifFrameSource>(FileName, Rules);
    else if (Format == ".png") Source = std::make_unique<TPngFrameSource>(FileName, Rules);
    else Source = std::make_unique<TLoadedFrameSource>(FileName);
    if (Source->Info().FrameCount == 0) RaiseImagingError("The file holds no image.", {});
    return Source;
  } catch (const EBaseException& E) {
    // Messages of the core name the file already; add it only where they do not.
    if (E.Message().find(FileName) != std::string::npos) throw;
    throw EImagingError(FormatText("Cannot read \"%s\": %s", {FileName, E.Message()}));
  }
}

std::string FrameProblemText(const TFrameProblem& Problem, const std::string& FileName) {
  const size_t Slash = FileName.find_last_of('/');
  const std::string Name = Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
  return "frame " + std::to_string(Problem.Frame) + " of " + Name + " " + Problem.What;
}

std::vector<std::string> FrameProblemTexts(const TAnimationInfo& Info, const std::string& FileName) {
  std::vector<std::string> Texts;
  for (const TFrameProblem& Problem : Info.Problems) Texts.push_back(FrameProblemText(Problem, FileName));
  return Texts;
}

int32_t FrameDurationMs(const TAnimationInfo& Info, int32_t Index) {
  if (Index >= 0 && Index < int32_t(Info.Delays.size()) && Info.Delays[size_t(Index)] >= 0)
    return Info.Delays[size_t(Index)];
  return 100;
}
