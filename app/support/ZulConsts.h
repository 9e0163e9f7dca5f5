// The application's folder tree under the user's data folder, created at start-up.
#pragma once

#include <string>

// Set by InitApplicationFolders; each ends with '/'. Empty before, or when no data folder
// could be determined.
extern std::string ApplicationFolder; // $XDG_DATA_HOME/Dexlo/ZUL/App/
extern std::string DocumentsFolder;
extern std::string TempFolder;
extern std::string SnapshotFolder;
extern std::string BackupFolder;
extern std::string DownloadFolder;

// True when Folder exists afterwards: it is created with every missing parent. An empty
// text counts as existing, so that an unset folder is never created somewhere by accident.
bool EnsureDirectory(const std::string& Folder);

// The application folder for this user: under $XDG_DATA_HOME, or ~/.local/share when that
// is unset or not absolute, as the XDG base directory rules say. Empty when neither is known.
std::string DefaultApplicationFolder();

// Names the folders under AppFolder (ending with '/') and creates Documents, snap and
// Backup when missing; tmp only when the application folder existed already, that is from
// the second start on. Failures to create are ignored: the program starts all the same.
void InitApplicationFolders(const std::string& AppFolder);

// The start-up work of this module: InitApplicationFolders(DefaultApplicationFolder()),
// skipped when there is no data folder.
void InitApplicationFolders();
