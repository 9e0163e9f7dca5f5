#include "MagickEngine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "ConversionFiles.h"
#include "ConversionWorkflow.h"
#include "ImageMagickTool.h"
#include "ImagingErrors.h"
#include "ImagingStreams.h"
#include "SafeOutputFile.h"
#include "SignalCleanup.h"

namespace fs = std::filesystem;

namespace {

// ImageMagick reads meaning into file names: "%d" numbers the files it writes, "[0]" picks
// frames, "png:" names a format, "@" reads a list of names, "*" expands. Its tools therefore
// only see plain names in a private folder: the input as a symbolic link, the sheet as
// sheet.png, copied to its real name once it is complete.
class TPlainNames {
public:
  explicit TPlainNames(const std::string& AbsoluteInput) {
    std::string Pattern = PlainTemporaryFolder() + "/tessary-magick-XXXXXX";
    if (!mkdtemp(Pattern.data()))
      RaiseImagingError("Cannot create a temporary folder for ImageMagick: %s.", {SystemErrorText(errno)});
    FFolder = Pattern;
    FCleanup = std::make_unique<TCleanupOnSignal>(FFolder);
    // The extension tells ImageMagick what to expect; anything unusual in it is left out.
    std::string Ext = fs::path(AbsoluteInput).extension().string();
    if (!IsPlain(Ext)) Ext.clear();
    FInput = FFolder + "/input" + Ext;
    if (symlink(AbsoluteInput.c_str(), FInput.c_str()) != 0)
      RaiseImagingError("Cannot prepare \"%s\" for ImageMagick: %s.", {AbsoluteInput, SystemErrorText(errno)});
  }
  ~TPlainNames() {
    std::error_code Ignored;
    fs::remove_all(FFolder, Ignored);
  }
  TPlainNames(const TPlainNames&) = delete;
  TPlainNames& operator=(const TPlainNames&) = delete;
  const std::string& Input() const { return FInput; }
  std::string Sheet() const { return FFolder + "/sheet.png"; }

private:
  static bool IsPlain(const std::string& Text) {
    for (char C : Text)
      if (!std::isalnum(static_cast<unsigned char>(C)) && C != '/' && C != '.' && C != '_' && C != '-') return false;
    return true;
  }
  static std::string PlainTemporaryFolder() {
    const char* Folder = std::getenv("TMPDIR");
    return Folder && *Folder && IsPlain(Folder) ? Folder : "/tmp";
  }
  std::string FFolder;
  std::string FInput;
  std::unique_ptr<TCleanupOnSignal> FCleanup;
};

void CopyIntoPlace(const std::string& From, const std::string& To, bool Overwrite) {
  TFileStream Source(From, fmOpenRead);
  TSafeOutputFile Target(To);
  Target.Stream().CopyFrom(Source, 0);
  Target.Commit(Overwrite);
}

// Collects the workflow's log, echoed when asked, with the private names replaced by the
// user's own.
class TConsoleHost : public TConversionHost {
public:
  TConsoleHost(bool Echo, std::vector<std::pair<std::string, std::string>> Names)
      : FEcho(Echo), FNames(std::move(Names)) {}
  void AppendLog(const std::string& Line) override {
    std::string Text = Line;
    for (const auto& [Private, Own] : FNames)
      for (size_t At = Text.find(Private); At != std::string::npos; At = Text.find(Private, At + Own.size()))
        Text.replace(At, Private.size(), Own);
    Log += Text;
    if (!Text.empty() && Text.back() != '\n') Log += '\n';
    if (FEcho) {
      std::cout << Text;
      if (!Text.empty() && Text.back() != '\n') std::cout << '\n';
      std::cout.flush();
    }
  }
  void ClearLog() override {}
  void ProcessMessages() override {}
  void SetBusyCursor(bool) override {}
  std::string Log;

private:
  bool FEcho;
  std::vector<std::pair<std::string, std::string>> FNames;
};

// The workflow makes the tool folder the current directory, as the window does; a command
// line with more inputs to go needs its own back.
class TCurrentDirectoryScope {
public:
  TCurrentDirectoryScope() : FFd(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~TCurrentDirectoryScope() {
    if (FFd >= 0) {
      if (fchdir(FFd) != 0) {
      }
      close(FFd);
    }
  }
  TCurrentDirectoryScope(const TCurrentDirectoryScope&) = delete;
  TCurrentDirectoryScope& operator=(const TCurrentDirectoryScope&) = delete;

private:
  int FFd;
};

} // namespace

TMagickConversion RunMagickConversion(const std::string& Input, const std::string& Output, const std::string& ToolFolder,
                                      int Columns, bool Echo, bool Overwrite) {
  TMagickConversion Result;
  // Absolute before the workflow changes the current directory.
  const std::string AbsoluteOutput = fs::weakly_canonical(fs::absolute(Output)).string();
  TCurrentDirectoryScope KeepDirectory;
  const TPlainNames Names(fs::absolute(Input).string());
  TConsoleHost Host(Echo, {{Names.Input(), fs::weakly_canonical(fs::absolute(Input)).string()},
                           {Names.Sheet(), AbsoluteOutput}});
  TConversionWorkflow Workflow(Host);
  Workflow.SelectImageFile(Names.Input());
  TConversionSettings Settings;
  Settings.Engine = TSheetEngine::ImageMagick;
  Settings.ToolFolder = ToolFolder.empty() ? DefaultImageMagickFolder() : ToolFolder;
  Settings.ColumnValue = double(Columns);
  Settings.SheetFile = Names.Sheet();
  // Success means both runs succeeded and the sheet was written by this conversion.
  Result.Succeeded = Workflow.Start(Settings).Succeeded;
  Result.Log = Host.Log;
  if (Result.Succeeded) {
    CopyIntoPlace(Names.Sheet(), AbsoluteOutput, Overwrite);
    Result.Sheet = Output;
  }
  return Result;
}
