/*
 * Names the application's folders under one root, held in process-wide strings, and creates part
 * of the tree. DefaultApplicationFolder takes the root from the environment, and the
 * InitApplicationFolders without arguments joins the two at start-up.
 */
#include "ZulConsts.h"

#include <cstdlib>
#include <filesystem>

std::string ApplicationFolder;
std::string DocumentsFolder;
std::string TempFolder;
std::string SnapshotFolder;
std::string BackupFolder;
std::string DownloadFolder;

namespace {

bool DirectoryExists(const std::string& Folder) {
  // The error_code overload gives false for a missing or unreadable path instead of throwing.
  std::error_code Error;
  return std::filesystem::is_directory(Folder, Error);
}

bool IsAbsoluteFolder(const char* Folder) { return Folder != nullptr && Folder[0] == '/'; }

} // namespace

bool EnsureDirectory(const std::string& Folder) {
  if (Folder.empty() || DirectoryExists(Folder))
    return true;
  std::error_code Error;
  // Errors are dropped here; the result is judged by checking the folder again afterwards.
  std::filesystem::create_directories(std::filesystem::absolute(Folder, Error), Error);
  return DirectoryExists(Folder);
}

std::string DefaultApplicationFolder() {
  std::string DataHome;
  if (const char* XdgDataHome = std::getenv("XDG_DATA_HOME"); IsAbsoluteFolder(XdgDataHome))
    DataHome = XdgDataHome;
  else if (const char* Home = std::getenv("HOME"); IsAbsoluteFolder(Home))
    DataHome = std::string(Home) + "/.local/share";
  else
    return {};
  // DataHome is never empty here, since IsAbsoluteFolder needs a leading '/'. "/home/u/data" and
  // "/home/u/data/" both give "/home/u/data/Dexlo/ZUL/App/".
  if (DataHome.back() != '/')
    DataHome += '/';
  return DataHome + "Dexlo/ZUL/App/";
}

void InitApplicationFolders(const std::string& AppFolder) {
  // The names below are appended directly, so AppFolder must end with '/'.
  ApplicationFolder = AppFolder;
  DocumentsFolder = ApplicationFolder + "Documents/";
  TempFolder = ApplicationFolder + "tmp/";
  SnapshotFolder = ApplicationFolder + "snap/";
  BackupFolder = ApplicationFolder + "Backup/";
  DownloadFolder = ApplicationFolder + "Download/";

  if (DirectoryExists(ApplicationFolder)) {
    EnsureDirectory(DocumentsFolder);
    EnsureDirectory(TempFolder);
  }
  // This runs also when the root was missing; create_directories then makes the root along with
  // Documents.
  if (!DirectoryExists(DocumentsFolder))
    EnsureDirectory(DocumentsFolder);
  if (!DirectoryExists(SnapshotFolder))
    EnsureDirectory(SnapshotFolder);
  if (!DirectoryExists(BackupFolder))
    EnsureDirectory(BackupFolder);
}

void InitApplicationFolders() {
  std::string AppFolder = DefaultApplicationFolder();
  if (!AppFolder.empty())
    InitApplicationFolders(AppFolder);
}
