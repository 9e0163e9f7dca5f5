/*
 * Opens an animation with the frame source that suits it: a GIF signature chooses the GIF reader,
 * content detected as PNG the PNG reader, anything else the loaded reader. Core errors raised
 * while opening are rethrown with the file's name.
 */
#include "FrameSource.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "GifFrameSource.h"
#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "LoadedFrameSource.h"
#include "PngFrameSource.h"
#include "SafeOutputFile.h"
#include "gif/GifBlockWalker.h"

namespace {

bool StartsWithGifSignature(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  uint8_t Signature[6] = {};
  In.read(reinterpret_cast<char*>(Signature), 6);
  // A file shorter than 6 bytes gives a smaller gcount, and HasGifSignature receives that count.
  return HasGifSignature(Signature, int32_t(In.gcount()));
}

} // namespace

std::unique_ptr<TFrameSource> OpenFrameSource(const std::string& FileName) {
  struct stat Status;
  if (stat(FileName.c_str(), &Status) != 0)
    RaiseImagingError("Cannot open \"%s\": %s.", {FileName, SystemErrorText(errno)});
  if (!S_ISREG(Status.st_mode)) RaiseImagingError("\"%s\" is not a file.", {FileName});
  try {
    if (StartsWithGifSignature(FileName)) return std::make_unique<TGifFrameSource>(FileName);
    if (DetectFileFormat(FileName) == ".png") return std::make_unique<TPngFrameSource>(FileName);
    return std::make_unique<TLoadedFrameSource>(FileName);
  } catch (const EBaseException& E) {
    // Messages of the core name the file already; add it only where they do not.
    if (E.Message().find(FileName) != std::string::npos) throw;
    throw EImagingError(FormatText("Cannot read \"%s\": %s", {FileName, E.Message()}));
  }
}

int32_t FrameDurationMs(const TAnimationInfo& Info, int32_t Index) {
  if (Index >= 0 && Index < int32_t(Info.Delays.size()) && Info.Delays[size_t(Index)] >= 0)
    return Info.Delays[size_t(Index)];
  // A missing index or a negative delay, such as a GIF frame's -1 without a graphic control,
  // counts as 100 ms.
  return 100;
}
