/*
 * Finds ImageMagick's command-line programs on disk and spells out the two runs of a conversion.
 * FindImageMagickTool checks a folder for version 7's single program before version 6's pair, and
 * DefaultImageMagickFolder walks PATH through it. The Kind it settles on decides both the name
 * FirstProgramName reports and the argument lists CoalesceArguments and MontageArguments build.
 */
#include "ImageMagickTool.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

// stat follows symbolic links, so a link to a program counts as a regular file; a directory or a
// missing name gives false.
bool IsRegularFile(const std::string& Path) {
  struct stat Info;
  return ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

std::string WithTrailingSlash(const std::string& Folder) {
  if (!Folder.empty() && Folder.back() == '/')
    return Folder;
  return Folder + '/';
}

} // namespace

std::string TImageMagickTool::FirstProgramName() const {
  switch (Kind) {
  case TImageMagickKind::Magick7: return "magick";
  case TImageMagickKind::Magick6: return "convert";
  case TImageMagickKind::None: break;
  }
  return {};
}

TImageMagickTool FindImageMagickTool(const std::string& Folder) {
  TImageMagickTool Tool;
  Tool.Folder = Folder;
  if (IsRegularFile(Folder + "magick"))
    Tool.Kind = TImageMagickKind::Magick7;
  // Version 6 needs both programs in one folder: a lone "convert" may be something else.
  else if (IsRegularFile(Folder + "convert") && IsRegularFile(Folder + "montage"))
    Tool.Kind = TImageMagickKind::Magick6;
  return Tool;
}

std::string DefaultImageMagickFolder() {
  const char* Path = std::getenv("PATH");
  if (Path == nullptr)
    return {};
  const std::string SearchPath = Path;
  size_t Start = 0;
  // "<=" lets an empty last entry after a final ':' be read and skipped: for "/usr/bin:" the loop
  // reads "/usr/bin", then "" at Start 9, and stops once Start is 10.
  while (Start <= SearchPath.size()) {
    size_t End = SearchPath.find(':', Start);
    if (End == std::string::npos)
      End = SearchPath.size();
    // Relative entries such as "bin" are passed over as well, since only entries starting with '/'
    // are tried.
    std::string Entry = SearchPath.substr(Start, End - Start);
    // An empty entry means the current directory, which is no stable default.
    if (!Entry.empty() && Entry.front() == '/' && FindImageMagickTool(WithTrailingSlash(Entry)).Found())
      return WithTrailingSlash(Entry);
    Start = End + 1;
  }
  return {};
}

std::vector<std::string> CoalesceArguments(const TImageMagickTool& Tool,
                                           const std::string& SourceFile,
                                           const std::string& TempFile) {
  // Version 7 gets the tool name "convert" after "magick"; every other Kind gets the separate
  // "convert" program.
  if (Tool.Kind == TImageMagickKind::Magick7)
    return {Tool.Folder + "magick", "convert", "-coalesce", SourceFile, TempFile};
  return {Tool.Folder + "convert", "-coalesce", SourceFile, TempFile};
}

std::vector<std::string> MontageArguments(const TImageMagickTool& Tool, const std::string& TempFile,
                                          int Columns, const std::string& SheetFile) {
  std::vector<std::string> Arguments;
  if (Tool.Kind == TImageMagickKind::Magick7)
    Arguments = {Tool.Folder + "magick", "montage"};
  else
    Arguments = {Tool.Folder + "montage"};
  // "3x" fixes 3 columns and leaves the rows to the frame count, "+0+0" keeps each frame at its
  // own size with no gap, and "none" leaves the background transparent.
  for (std::string Argument : {TempFile, std::string("-tile"), std::to_string(Columns) + "x",
                               std::string("-geometry"), std::string("+0+0"),
                               std::string("-background"), std::string("none"), SheetFile})
    Arguments.push_back(std::move(Argument));
  return Arguments;
}
