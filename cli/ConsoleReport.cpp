#include "ConsoleReport.h"

#include <iostream>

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
  if (!FProgress || FDone >= FTotal) return;
  std::cerr << "\r\033[K" << "Converting: " << FDone << " of " << FTotal << " done" << std::flush;
  FProgressShown = true;
}

void TConsoleReport::Line(const std::string& Text) {
  ClearProgress();
  std::cout << Text;
  if (!Text.empty() && Text.back() != '\n') std::cout << '\n';
  std::cout.flush();
  ShowProgress();
}

void TConsoleReport::Converted(const std::string& Input, const std::string& Output, const std::string& Data) {
  ++FDone;
  ClearProgress();
  if (FVerbose) {
    std::cout << Input << " -> " << Output;
    if (!Data.empty()) std::cout << " (data: " << Data << ")";
    std::cout << std::endl;
  }
  ShowProgress();
}

void TConsoleReport::Failed(const std::string& Input, const std::string& Error) {
  ++FDone;
  ClearProgress();
  std::cout.flush();
  std::cerr << "tessary: " << Input << ": " << Error << std::endl;
  ShowProgress();
}

void TConsoleReport::Warned(const std::string& Input, const std::string& Warning) {
  ClearProgress();
  std::cout.flush();
  std::cerr << "tessary: warning: " << Input << ": " << Warning << std::endl;
  ShowProgress();
}

void TConsoleReport::Summary(int Converted) {
  ClearProgress();
  if (!FVerbose) return;
  if (FTotal == 1 && Converted == 1) return; // the file's own line says it all
  std::cout << Converted << " of " << FTotal << (FTotal == 1 ? " file" : " files") << " converted";
  if (Converted < FTotal) std::cout << ", " << FTotal - Converted << " failed";
  std::cout << "." << std::endl;
}
