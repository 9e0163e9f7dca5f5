// What the sheet command tells the user while it works: a progress line on a terminal
// (standard error, rewritten in place), one line per converted file and a summary (standard
// output), and errors naming the file (standard error).
#pragma once

#include <string>
#include <vector>

class TConsoleReport {
public:
  // Verbose: per-file lines and the summary; Progress: the progress line (only on a terminal).
  TConsoleReport(int Total, bool Verbose, bool Progress);

  // Every file written is named: the sheets, the data, the page, and earlier sheets removed.
  void Converted(const std::string& Input, const std::vector<std::string>& Sheets, const std::string& Data,
                 const std::string& Page = "", const std::vector<std::string>& Removed = {});
  // A dry run's files, each said to be new or existing (replaced with Replace, else stopping the
  // run); false when one would stop it.
  bool Planned(const std::string& Input, const std::vector<std::string>& Files,
               const std::vector<std::string>& Removed, bool Replace);
  void Failed(const std::string& Input, const std::string& Error);
  // Something the user should know about a converted file (standard error).
  void Warned(const std::string& Input, const std::string& Warning);
  void Line(const std::string& Text);
  void Summary(int Converted, bool DryRun = false);

private:
  void ClearProgress();
  void ShowProgress();

  int FTotal;
  int FDone = 0;
  bool FVerbose;
  bool FProgress;
  bool FProgressShown = false;
};
