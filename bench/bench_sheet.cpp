// The built-in sprite-sheet engine against the window's ImageMagick pipeline (its two runs as
// separate processes, `convert SRC -coalesce TMP.gif` then `montage TMP.gif -tile Nx ...`), on a
// small, a medium and a large GIF in one run, with the speed ratio of each size printed at the
// end; and the peak memory of the engine on a long GIF (100 and 1000 frames), measured in a
// child process so that each figure is the conversion's own.
//
// Inputs: the bundled example (64 x 64, 8 frames) and GIFs written at start-up by the core's
// GIF writer (full frames, each with its own 256-entry colour table).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ImagingFileFormats.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "ImagingStartup.h"
#include "SheetJob.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string ScratchFolder;

struct TBenchGif {
  const char* Name;
  int32_t Width, Height, Frames;
};
// The small input is the bundled example; the others are generated.
const TBenchGif MediumGif = {"medium", 480, 270, 60};
const TBenchGif LargeGif = {"large", 1280, 720, 40};
const TBenchGif Long100Gif = {"long100", 480, 270, 100};
const TBenchGif Long1000Gif = {"long1000", 480, 270, 1000};

std::string GifPath(const std::string& Name) {
  if (Name == "small") return std::string(TESSARY_SOURCE_DIR) + "/examples/walk.gif";
  return ScratchFolder + "/" + Name + ".gif";
}

// Cartoon-like frames: a banded sky, a ground strip with a coarse texture and a few moving
// balls, with a different colour table per frame, as animations with local tables have.
void WriteBenchGif(const TBenchGif& Spec) {
  TDynImageDataArray Frames(size_t(Spec.Frames));
  for (int32_t F = 0; F < Spec.Frames; ++F) {
    TImageData& Frame = Frames[size_t(F)];
    CreateImageData(Spec.Width, Spec.Height, TImageFormat::Index8, Frame);
    auto* Pixels = static_cast<uint8_t*>(Frame.Bits);
    const int32_t Ground = Spec.Height * 3 / 4;
    for (int32_t Y = 0; Y < Spec.Height; ++Y)
      for (int32_t X = 0; X < Spec.Width; ++X) {
        uint8_t Index = Y < Ground ? uint8_t(Y * 32 / Ground)                              // sky bands 0..31
                                   : uint8_t(32 + ((X / 6 + Y / 4 + (X * Y) % 7) & 15)); // ground 32..47
        for (int32_t Ball = 0; Ball < 4; ++Ball) {
          const int32_t Cx = (Spec.Width / 5) * (Ball + 1) + ((F * (Ball + 2) * 3) % 40) - 20;
          const int32_t Cy = Ground - Spec.Height / 8 - ((F * 7 + Ball * 13) % 24);
          const int32_t R = Spec.Height / 12 + Ball * 2;
          const int32_t Dx = X - Cx, Dy = Y - Cy;
          if (Dx * Dx + Dy * Dy < R * R) Index = uint8_t(64 + Ball * 32 + ((Dx + Dy + R * 2) * 31) / (R * 4));
        }
        Pixels[size_t(Y) * size_t(Spec.Width) + size_t(X)] = Index;
      }
    for (int32_t I = 0; I < 256; ++I) {
      Frame.Palette[I].R = uint8_t(I * 7 + F * 3);
      Frame.Palette[I].G = uint8_t(I * 3 + F * 11);
      Frame.Palette[I].B = uint8_t(255 - I + F);
      Frame.Palette[I].A = 255;
    }
  }
  if (!SaveImageDataArrayToFile(GifPath(Spec.Name), Frames)) std::fprintf(stderr, "cannot write %s\n", Spec.Name);
  ReleaseImageDataArray(Frames);
}

// Runs a program with its output discarded; adds the child's processor time (user + system) to
// CpuSeconds.
int RunQuiet(const std::vector<std::string>& Arguments, double& CpuSeconds) {
  std::vector<char*> Argv;
  for (const std::string& A : Arguments) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t Pid = 0;
  const int Error = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Error != 0) return -1;
  int Status = 0;
  rusage Usage{};
  wait4(Pid, &Status, 0, &Usage);
  CpuSeconds += double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
                double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

std::map<std::string, double> CpuMsPerRun; // by size name, for the ratio table

const char* const SizeNames[] = {"small", "medium", "large"};

void BM_BuiltinEngine(benchmark::State& State) {
  const std::string Name = SizeNames[State.range(0)];
  TSheetJob Job;
  Job.Input = GifPath(Name);
  Job.Output = ScratchFolder + "/" + Name + "-builtin.png";
  Job.Overwrite = true;
  Job.Options.Columns = 3;
  rusage Before{}, After{};
  getrusage(RUSAGE_SELF, &Before);
  int64_t Runs = 0;
  for (auto _ : State) {
    const TSheetJobResult Result = RunSheetJob(Job);
    benchmark::DoNotOptimize(Result.Sheet.Layout.SheetWidth);
    ++Runs;
  }
  getrusage(RUSAGE_SELF, &After);
  const double Cpu = double(After.ru_utime.tv_sec - Before.ru_utime.tv_sec + After.ru_stime.tv_sec -
                            Before.ru_stime.tv_sec) +
                     double(After.ru_utime.tv_usec - Before.ru_utime.tv_usec + After.ru_stime.tv_usec -
                            Before.ru_stime.tv_usec) / 1e6;
  CpuMsPerRun["builtin/" + Name] = Cpu * 1000 / double(Runs);
  State.counters["cpu_ms"] = Cpu * 1000 / double(Runs);
  State.SetLabel(Name);
}
BENCHMARK(BM_BuiltinEngine)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

double ProcessCpuMs() {
  timespec Now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
  return double(Now.tv_sec) * 1000 + double(Now.tv_nsec) / 1e6;
}

// What trimming (a second decoding pass), packing and merging duplicates (frames kept in
// memory) cost against the default grid: each iteration runs the four layouts in turn, so a
// change in the machine's load weighs on all of them alike, and the counters are processor-time
// ratios to the default grid.
void BM_LayoutOptionCost(benchmark::State& State) {
  const std::string Name = SizeNames[State.range(0)];
  struct TVariant {
    const char* Name;
    std::function<void(TSheetOptions&)> Set;
    double CpuMs = 0;
  };
  std::vector<TVariant> Variants = {
      {"grid", [](TSheetOptions&) {}},
      {"trim", [](TSheetOptions& O) { O.Trim = true; }},
      {"packed", [](TSheetOptions& O) { O.Type = TSheetType::Packed; }},
      {"merge", [](TSheetOptions& O) { O.MergeDuplicates = true; }},
  };
  int64_t Runs = 0;
  for (auto _ : State) {
    for (TVariant& Variant : Variants) {
      TSheetJob Job;
      Job.Input = GifPath(Name);
      Job.Output = ScratchFolder + "/" + Name + "-" + Variant.Name + ".png";
      Job.Overwrite = true;
      Variant.Set(Job.Options);
      const double Start = ProcessCpuMs();
      const TSheetJobResult Result = RunSheetJob(Job);
      Variant.CpuMs += ProcessCpuMs() - Start;
      benchmark::DoNotOptimize(Result.Sheet.Layout.SheetWidth);
    }
    ++Runs;
  }
  State.counters["grid_cpu_ms"] = Variants[0].CpuMs / double(Runs);
  for (size_t I = 1; I < Variants.size(); ++I)
    State.counters[std::string(Variants[I].Name) + "_ratio"] = Variants[I].CpuMs / Variants[0].CpuMs;
  State.SetLabel(Name);
}
BENCHMARK(BM_LayoutOptionCost)->DenseRange(1, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);

void BM_MagickPipeline(benchmark::State& State) {
  const std::string Name = SizeNames[State.range(0)];
  const std::string Temp = ScratchFolder + "/" + Name + "-coalesced.gif";
  const std::string Out = ScratchFolder + "/" + Name + "-magick.png";
  double Cpu = 0;
  int64_t Runs = 0;
  for (auto _ : State) {
    if (RunQuiet({"convert", GifPath(Name), "-coalesce", Temp}, Cpu) != 0 ||
        RunQuiet({"montage", Temp, "-tile", "3x", "-geometry", "+0+0", "-background", "none", Out}, Cpu) != 0) {
      State.SkipWithError("ImageMagick failed or is missing");
      break;
    }
    ++Runs;
  }
  if (Runs > 0) {
    CpuMsPerRun["magick/" + Name] = Cpu * 1000 / double(Runs);
    State.counters["cpu_ms"] = Cpu * 1000 / double(Runs);
  }
  State.SetLabel(Name);
}
// ImageMagick takes minutes on the large input; one run per size.
BENCHMARK(BM_MagickPipeline)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Peak resident memory of one conversion, in a child process of its own. Frames 100 and 1000
// of the same size: a bounded engine needs about the same memory for both.
void BM_PeakMemory(benchmark::State& State) {
  const TBenchGif& Spec = State.range(0) == 100 ? Long100Gif : Long1000Gif;
  double PeakMB = 0, BaselineMB = 0;
  for (auto _ : State) {
    for (const bool Convert : {false, true}) {
      std::fflush(nullptr);
      const pid_t Pid = fork();
      if (Pid == 0) {
        int Code = 0;
        if (Convert) {
          try {
            TSheetJob Job;
            Job.Input = GifPath(Spec.Name);
            Job.Output = ScratchFolder + "/" + Spec.Name + "-builtin.png";
            Job.Overwrite = true;
            Job.Options.Columns = 10;
            RunSheetJob(Job);
          } catch (...) {
            Code = 1;
          }
        }
        _exit(Code);
      }
      int Status = 0;
      rusage Usage{};
      wait4(Pid, &Status, 0, &Usage);
      if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) State.SkipWithError("the conversion failed");
      (Convert ? PeakMB : BaselineMB) = double(Usage.ru_maxrss) / 1024.0;
    }
  }
  State.counters["peak_MB"] = PeakMB;
  State.counters["process_baseline_MB"] = BaselineMB;
  State.counters["frames"] = double(Spec.Frames);
  State.SetLabel(std::string(Spec.Name) + ", " + std::to_string(Spec.Width) + "x" + std::to_string(Spec.Height) +
                 ", 10 columns");
}
BENCHMARK(BM_PeakMemory)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's time so the ratios can be printed after the table.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs)
      if (!R.error_occurred) Times[R.benchmark_name()] = R.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(Runs);
  }
  std::map<std::string, double> Times;
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  InitImaging();
  // TESSARY_BENCH_DIR keeps the generated inputs between runs (and lets other tools use them).
  const char* KeepFolder = std::getenv("TESSARY_BENCH_DIR");
  char Pattern[] = "/tmp/tessary-bench-sheet-XXXXXX";
  ScratchFolder = KeepFolder ? KeepFolder : mkdtemp(Pattern);
  fs::create_directories(ScratchFolder);
  for (const TBenchGif& Spec : {MediumGif, LargeGif, Long100Gif, Long1000Gif})
    if (!KeepFolder || !fs::exists(GifPath(Spec.Name))) WriteBenchGif(Spec);

  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  std::printf("\nBuilt-in engine vs ImageMagick pipeline (3 columns; processor time is the steadier figure on a busy machine):\n");
  for (int I = 0; I < 3; ++I) {
    std::string Ours = "BM_BuiltinEngine/", Theirs = "BM_MagickPipeline/";
    Ours += std::to_string(I);
    Theirs += std::to_string(I);
    Ours += "/min_time:2.000/real_time";
    Theirs += "/iterations:1/real_time";
    auto OursTime = Reporter.Times.find(Ours);
    auto TheirsTime = Reporter.Times.find(Theirs);
    if (OursTime == Reporter.Times.end() || TheirsTime == Reporter.Times.end()) continue;
    const double OursCpu = CpuMsPerRun["builtin/" + std::string(SizeNames[I])];
    const double TheirsCpu = CpuMsPerRun["magick/" + std::string(SizeNames[I])];
    std::printf("  %-7s real: built-in %9.2f ms, ImageMagick %10.2f ms, ratio %6.1fx | processor time: built-in "
                "%9.2f ms, ImageMagick %10.2f ms, ratio %6.1fx\n",
                SizeNames[I], OursTime->second, TheirsTime->second, TheirsTime->second / OursTime->second, OursCpu,
                TheirsCpu, OursCpu > 0 ? TheirsCpu / OursCpu : 0.0);
  }

  std::error_code Error;
  if (!KeepFolder) fs::remove_all(ScratchFolder, Error);
  FreeImaging();
  benchmark::Shutdown();
  return 0;
}
