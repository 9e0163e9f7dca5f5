/*
 * Opens a name as a frame source. A sequence name goes to a sequence source, which never reads the
 * name as one file. Any other file is read once into shared content; its format is detected on a
 * handle over those bytes and, where it offers one, a frame stream is opened on the same handle.
 * Every failure of opening, detecting or announcing is rethrown with the file name in its message.
 */
#include "FrameSource.h"

#include "FileContent.h"
#include "FrameSequence.h"
#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "LoadedFrameSource.h"
#include "SequenceFrameSource.h"
#include "StreamFrameSource.h"

namespace {

// Called while E is being handled. Messages of the core name the file already; the name is added
// only where they do not. An imaging error keeps its type either way (a refusal by the pixel limit
// stays one); another error keeps it only where the name is not added.
[[noreturn]] void RaiseNamingFile(EBaseException& E, const std::string& FileName) {
  // The core's message already names the file, so it is rethrown as it is.
  if (E.Message().find(FileName) != std::string::npos) throw;
  const std::string Named = FormatText("Cannot read \"%s\": %s", {FileName, E.Message()});
  // Any other error becomes a new EImagingError carrying the named message. An imaging error only
  // has its message changed and is rethrown, so a pixel-limit refusal keeps its type.
  if (dynamic_cast<EImagingError*>(&E) == nullptr) throw EImagingError(Named);
  E.SetMessage(Named);
  throw;
}

} // namespace

std::unique_ptr<TFrameSource> OpenFrameSource(const std::string& FileName, TGifRules Rules, int32_t SequenceDelayMs) {
  if (IsFrameSequenceName(FileName))
    return std::make_unique<TSequenceFrameSource>(FindFrameSequence(FileName), SequenceDelayMs, Rules);
  std::shared_ptr<TFileContent> Content;
  try {
    Content = std::make_shared<TFileContent>(FileName);
  } catch (EBaseException& E) {
    // RaiseNamingFile never returns, so Content is set whenever the next line runs.
    RaiseNamingFile(E, FileName);
  }
  return OpenFrameSource(std::move(Content), FileName, Rules);
}

std::unique_ptr<TFrameSource> OpenFrameSource(std::shared_ptr<TFileContent> Content, const std::string& FileName,
                                              TGifRules Rules) {
  try {
    TIOHandle Handle = Content->NewHandle();
    // The handle starts at the bytes' beginning, and the frame stream below reads on from this
    // same handle after detection.
    TImageFileFormat* Format = DetectHandleFormat(TFileContent::IO(), Handle, FileName);
    if (!Format) RaiseImagingError("\"%s\" is not an animation or image this program can read.", {FileName});
    std::unique_ptr<TFrameSource> Source;
    std::unique_ptr<TAnimationFrameStream> Stream = Format->OpenFrameStream(TFileContent::IO(), Handle, Rules);
    if (Stream) {
      // The extension loses its leading dot, so ".gif" gives "gif".
      const std::string& Ext = Format->Extensions().front();
      Source = std::make_unique<TStreamFrameSource>(Content, std::move(Stream), Rules, FileName, Format->Name(),
                                                    Ext.size() > 1 && Ext[0] == '.' ? Ext.substr(1) : Ext);
    } else {
      // Without a frame stream, the loaded source reads FileName from disk again instead of using
      // Content.
      Source = std::make_unique<TLoadedFrameSource>(FileName);
    }
    if (Source->Info().FrameCount == 0) RaiseImagingError("The file holds no image.", {});
    return Source;
  } catch (EBaseException& E) {
    RaiseNamingFile(E, FileName);
  }
}

int32_t AnnouncedFrameCount(const std::string& FileName) {
  // A sequence's count is its number of files; none of them is opened.
  if (IsFrameSequenceName(FileName)) return int32_t(FindFrameSequence(FileName).Files.size());
  std::shared_ptr<TFileContent> Content;
  try {
    Content = std::make_shared<TFileContent>(FileName);
    TIOHandle Handle = Content->NewHandle();
    TImageFileFormat* Format = DetectHandleFormat(TFileContent::IO(), Handle, FileName);
    if (!Format) RaiseImagingError("\"%s\" is not an animation or image this program can read.", {FileName});
    const std::unique_ptr<TAnimationFrameStream> Stream = Format->OpenFrameStream(TFileContent::IO(), Handle, TGifRules::Browser);
    return Stream ? Stream->FrameCount() : 0;
  } catch (EBaseException& E) {
    RaiseNamingFile(E, FileName);
  }
}

std::string FrameProblemText(const TFrameProblem& Problem, const std::string& FileName) {
  // Trailing slashes are skipped before the last slash is searched, so "shots/walk/" gives
  // "walk/", which the loop below trims to "walk".
  const size_t Slash = FileName.find_last_of('/', FileName.find_last_not_of('/'));
  std::string Name = Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
  while (Name.size() > 1 && Name.back() == '/') Name.pop_back(); // a folder of frames
  return "frame " + std::to_string(Problem.Frame) + " of " + Name + " " + Problem.What;
}

std::vector<std::string> FrameProblemTexts(const TAnimationInfo& Info, const std::string& FileName) {
  std::vector<std::string> Texts;
  for (const TFrameProblem& Problem : Info.Problems) Texts.push_back(FrameProblemText(Problem, FileName));
  return Texts;
}

int32_t FrameDurationMs(const TAnimationInfo& Info, int32_t Index) {
  // A delay that is missing or negative falls back to 100: delays {40, -1} give 40 for frame 0,
  // and 100 for frame 1 or frame 5.
  if (Index >= 0 && Index < int32_t(Info.Delays.size()) && Info.Delays[size_t(Index)] >= 0)
    return Info.Delays[size_t(Index)];
  return 100;
}
