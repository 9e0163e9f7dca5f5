/*
 * Each per-file call counts the file as done, erases the progress line on standard error, prints
 * its own text and redraws the progress line, so no text lands inside the line being rewritten.
 * The progress line shows only for more than one file and stops once every file is counted. Before
 * anything goes to standard error, standard output is flushed, so the two streams keep their order
 * on a shared terminal.
 */
#include "ConsoleReport.h"

#include <sys/stat.h>

#include <iostream>

namespace {

// Puts ", " only between names; an empty list gives "". Example: {"a.png", "b.png"} gives "a.png,
// b.png".
std::string Joined(const std::vector<std::string>& Names) {
  std::string Text;
  for (const std::string& Name : Names) Text += (Text.empty() ? "" : ", ") + Name;
  return Text;
}

} // namespace

// A single file gets no progress line; with several, the line "Converting: 0 of N done" is drawn
// at once.
TConsoleReport::TConsoleReport(int Total, bool Verbose, bool Progress)
    : FTotal(Total), FVerbose(Verbose), FProgress(Progress && Total > 1) {
  ShowProgress();
}

void TConsoleReport::ClearProgress() {
  if (!FProgressShown) return;
  std::cerr << "\r\033[K" << std::flush;
  FProgressShown = false;
}

void TConsoleReport::ShowProgress() {
  // Once the last file is counted the line is not drawn again, so the summary starts on a clean
  // line.
  if (!FProgress || FDone >= FTotal) return;
  std::cerr << "\r\033[K" << "Converting: " << FDone << " of " << FTotal << " done" << std::flush;
  FProgressShown = true;
}

void TConsoleReport::Line(const std::string& Text) {
  ClearProgress();
  std::cout << Text;
  // A newline is added only when Text lacks one; an empty Text prints nothing at all.
  if (!Text.empty() && Text.back() != '\n') std::cout << '\n';
  std::cout.flush();
  ShowProgress();
}

void TConsoleReport::Converted(const std::string& Input, const std::vector<std::string>& Sheets,
                               const std::string& Data, const std::string& Page,
                               const std::vector<std::string>& Removed) {
  // Counted before the redraw, so the progress line already includes this file.
  ++FDone;
  ClearProgress();
  if (FVerbose) {
    std::cout << Input << " -> " << Joined(Sheets);
    std::vector<std::string> Others;
    if (!Data.empty()) Others.push_back("data: " + Data);
    if (!Page.empty()) Others.push_back("page: " + Page);
    if (!Removed.empty()) Others.push_back("removed the earlier " + Joined(Removed));
    if (!Others.empty()) std::cout << " (" << Joined(Others) << ")";
    std::cout << std::endl;
  }
  ShowProgress();
}

bool TConsoleReport::Planned(const std::string& Input, const std::vector<std::string>& Files,
                             const std::vector<std::string>& Removed, bool Replace) {
  ++FDone;
  ClearProgress();
  bool Runs = true;
  if (FVerbose) std::cout << Input << " would write:\n";
  for (const std::string& File : Files) {
    struct stat Info {};
    // lstat looks at a symbolic link itself, not its target, so a link counts as an existing file.
    const bool Exists = lstat(File.c_str(), &Info) == 0;
    // Every file is still listed after the first conflict, so a verbose run names all of them.
    Runs = Runs && (!Exists || Replace);
    if (FVerbose)
      std::cout << "  " << File
                << (!Exists ? " (new)" : Replace ? " (exists, replaced)" : " (exists, kept: the run stops without --force)")
                << "\n";
  }
  if (FVerbose)
    for (const std::string& File : Removed) std::cout << "  " << File << " (exists, removed: an earlier sheet)\n";
  std::cout.flush();
  ShowProgress();
  return Runs;
}

void TConsoleReport::Failed(const std::string& Input, const std::string& Error) {
  // A failure counts as done like a success, so the progress still reaches the total.
  ++FDone;
  ClearProgress();
  std::cout.flush();
  std::cerr << "tessary: " << Input << ": " << Error << std::endl;
  ShowProgress();
}

// Not counted: a warning is about a file already counted by Converted.
void TConsoleReport::Warned(const std::string& Input, const std::string& Warning) {
  ClearProgress();
  std::cout.flush();
  std::cerr << "tessary: warning: " << Input << ": " << Warning << std::endl;
  ShowProgress();
}

void TConsoleReport::Summary(int Converted, bool DryRun) {
  ClearProgress();
  if (!FVerbose) return;
  if (FTotal == 1 && Converted == 1 && !DryRun) return; // the file's own line says it all
  std::cout << Converted << " of " << FTotal << (FTotal == 1 ? " file" : " files")
            << (DryRun ? " would be converted; nothing was written" : " converted");
  // Example: five files with three converted prints "3 of 5 files converted, 2 failed."
  if (Converted < FTotal) std::cout << ", " << FTotal - Converted << " failed";
  std::cout << "." << std::endl;
}
