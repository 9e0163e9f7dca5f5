// What the sheet command tells the user while it works: a progress line on a terminal
// (standard error, rewritten in place), one line per converted file and a summary (standard
// output), and errors naming the file (standard error).
#pragma once

#include <string>

class TConsoleReport {
public:
  // Verbose: per-file lines and the summary; Progress: the progress line (only on a terminal).
  TConsoleReport(int Total, bool Verbose, bool Progress);

  void Converted(const std::string& Input, const std::string& Output, const std::string& Data);
  void Failed(const std::string& Input, const std::string& Error);
  // Something the user should know about a converted file (standard error).
  void Warned(const std::string& Input, const std::string& Warning);
  void Line(const std::string& Text);
  void Summary(int Converted);

private:
  void ClearProgress();
  void ShowProgress();

  int FTotal;
  int FDone = 0;
  bool FVerbose;
  bool FProgress;
  bool FProgressShown = false;
};
