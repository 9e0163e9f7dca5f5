/*
 * Opens the desktop window by replacing this process with the window program, passing on the same
 * arguments. It first checks for a display, then looks for the program by this executable's real
 * location. If either check fails, or the exec itself fails, it prints the reason and the command
 * list and returns an exit code.
 */
#include "WindowLauncher.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "SafeOutputFile.h"

namespace fs = std::filesystem;

namespace {

bool IsSet(const char* Name) {
  const char* Value = std::getenv(Name);
  // An empty variable counts as unset.
  return Value && *Value;
}

// X11 or Wayland, or a platform plugin chosen on purpose (offscreen, vnc, eglfs...).
bool HasDisplay() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"); }

// Beside this program in the build tree; in the library folder once installed.
std::string FindWindowProgram() {
  std::error_code Error;
  // The link gives the real executable even when the program was started through a symlink or
  // PATH.
  const fs::path Self = fs::read_symlink("/proc/self/exe", Error);
  if (Error) return {};
  const fs::path Folder = Self.parent_path();
  for (const fs::path& Candidate : {Folder / "tessary-window", Folder / TESSARY_WINDOW_FROM_BIN})
    if (access(Candidate.c_str(), X_OK) == 0) return Candidate.lexically_normal().string();
  return {};
}

} // namespace

int OpenWindow(int argc, char** argv) {
  if (!HasDisplay()) {
    std::cerr << "tessary: the window needs a display, and none was found (DISPLAY and WAYLAND_DISPLAY are "
                 "not set).\n"
              << CommandListText() << std::flush;
    return ExitUsageError;
  }
  const std::string Window = FindWindowProgram();
  if (Window.empty()) {
    std::cerr << "tessary: this installation has no window (tessary-window was not found).\n"
              << CommandListText() << std::flush;
    return ExitUsageError;
  }
  // execv needs a null-terminated array; argv[0] is passed on unchanged.
  std::vector<char*> Arguments(argv, argv + argc);
  Arguments.push_back(nullptr);
  execv(Window.c_str(), Arguments.data());
  // execv returns only on failure, with errno set.
  std::cerr << "tessary: cannot start the window " << Window << ": " << SystemErrorText(errno) << std::endl;
  return ExitSomeFailed;
}
