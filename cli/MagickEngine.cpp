#include "MagickEngine.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "ConversionFiles.h"
#include "ConversionWorkflow.h"
#include "ImageMagickTool.h"

namespace {

class TConsoleHost : public TConversionHost {
public:
  explicit TConsoleHost(bool Echo) : FEcho(Echo) {}
  void AppendLog(const std::string& Text) override {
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

TMagickConversion RunMagickConversion(const std::string& Input, const std::string& ToolFolder, int Columns,
                                      bool Echo) {
  TMagickConversion Result;
  TCurrentDirectoryScope KeepDirectory;
  TConsoleHost Host(Echo);
  TConversionWorkflow Workflow(Host);
  Workflow.SelectImageFile(std::filesystem::absolute(Input).string());
  const std::string Folder = ToolFolder.empty() ? DefaultImageMagickFolder() : ToolFolder;
  Result.Sheet = Workflow.ImagePath + Workflow.DesImageFile;
  // Success means both runs succeeded and the sheet was written by this conversion.
  Result.Succeeded = Workflow.Start(Folder, double(Columns)).Succeeded;
  Result.Log = Host.Log;
  return Result;
}

