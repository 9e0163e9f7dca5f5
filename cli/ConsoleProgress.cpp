#include "ConsoleProgress.h"

#include <iostream>

namespace {
constexpr int32_t BarWidth = 30;
// A short file is done before a bar could be read; it would only flicker.
constexpr int32_t FramesWorthABar = 50;
} // namespace

TConsoleProgress::TConsoleProgress(const std::string& Label, int32_t Total, bool Enabled)
    : FLabel(Label), FTotal(Total), FEnabled(Enabled && (Total == 0 || Total >= FramesWorthABar)) {}

void TConsoleProgress::Step() {
  ++FDone;
  if (!FEnabled) return;
  const int32_t Filled = FTotal > 0 ? int32_t(int64_t(std::min(FDone, FTotal)) * BarWidth / FTotal) : 0;
  // Redraw only when the bar or, without a total, the tenth frame changes.
  if (FTotal > 0 && Filled == FLastFilled && FDone != FTotal) return;
  if (FTotal == 0 && FDone % 10 != 0) return;
  FLastFilled = Filled;
  std::cerr << "\r\033[K" << FLabel << " ";
  if (FTotal > 0)
    std::cerr << "[" << std::string(size_t(Filled), '#') << std::string(size_t(BarWidth - Filled), ' ') << "] " << FDone
              << "/" << FTotal;
  else
    std::cerr << FDone;
  std::cerr << std::flush;
  FShown = true;
}

void TConsoleProgress::Clear() {
  if (!FShown) return;
  std::cerr << "\r\033[K" << std::flush;
  FShown = false;
}
