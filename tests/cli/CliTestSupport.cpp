/*
 * Runs the tessary program as a child process for tests and collects what it produced. RunCli
 * builds the argument list and environment, points standard output and error at two temporary
 * files, waits for the exit, and then reads both files back. StartCli and WaitCli split the same
 * spawn so that a test can act on a running process, with the output discarded. WriteSlowGif
 * writes a valid GIF whose pixel data cannot be compressed, using TCodeWriter to pack the codes.
 * TCliFolderTest copies its fixtures into a scratch folder before each test and runs the program
 * there.
 */
#include "CliTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

std::string Slurp(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// argv / envp for posix_spawn: pointers into Texts, which must outlive them.
std::vector<char*> NullTerminated(std::vector<std::string>& Texts) {
  std::vector<char*> Pointers;
  for (std::string& Text : Texts) Pointers.push_back(Text.data());
  Pointers.push_back(nullptr);
  return Pointers;
}

} // namespace

std::vector<std::string> CliEnvironment(const TCliSetup& Setup) {
  std::vector<std::string> Environment;
  for (char** Entry = environ; *Entry; ++Entry) {
    const std::string Text = *Entry;
    bool Taken = false;
    // Only an exact "NAME=" prefix removes an entry, so unsetting DISPLAY leaves a variable such
    // as DISPLAYX=1 in place.
    for (const std::string& Name : Setup.Unset) Taken = Taken || Text.rfind(Name + "=", 0) == 0;
    if (!Taken) Environment.push_back(Text);
  }
  // The Set entries go after everything inherited, so a name that is both inherited and set
  // appears twice.
  Environment.insert(Environment.end(), Setup.Set.begin(), Setup.Set.end());
  return Environment;
}

TCliRun RunCli(const std::vector<std::string>& Arguments, const std::string& WorkDir, const TCliSetup& Setup) {
  std::vector<std::string> All = {TESSARY_CLI};
  // prlimit sets the limit on itself and then becomes the program.
  if (Setup.FileSizeLimit > 0) All.insert(All.begin(), {"/usr/bin/prlimit", "--fsize=" + std::to_string(Setup.FileSizeLimit)});
  All.insert(All.end(), Arguments.begin(), Arguments.end());
  // All has to outlive the spawn, because Argv holds pointers into it.
  std::vector<char*> Argv = NullTerminated(All);

  char OutName[] = "/tmp/tessary-cli-out-XXXXXX";
  char ErrName[] = "/tmp/tessary-cli-err-XXXXXX";
  const int OutFd = mkstemp(OutName);
  const int ErrFd = mkstemp(ErrName);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  // The descriptor numbers 1 and 2 are replaced only in the child, so the test process keeps its
  // own output.
  posix_spawn_file_actions_adddup2(&Actions, OutFd, 1);
  posix_spawn_file_actions_adddup2(&Actions, ErrFd, 2);
  posix_spawn_file_actions_addopen(&Actions, 0, Setup.Input.c_str(), O_RDONLY, 0);
  // The program finds its inputs relative to WorkDir, as when a user starts it there.
  posix_spawn_file_actions_addchdir_np(&Actions, WorkDir.c_str());
  std::vector<std::string> Environment = CliEnvironment(Setup);
  std::vector<char*> Envp = NullTerminated(Environment);
  TCliRun Run;
  pid_t Pid = 0;
  // If the spawn fails, nothing is waited for, Code stays -1, and Out and Err read back as the
  // empty temporary files.
  if (posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), Envp.data()) == 0) {
    int Status = 0;
    waitpid(Pid, &Status, 0);
    // A signal is reported the way a shell reports it: a kill by signal 9 gives 137.
    Run.Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  }
  posix_spawn_file_actions_destroy(&Actions);
  close(OutFd);
  close(ErrFd);
  // The files are read only after waitpid has returned, so everything the child wrote is already
  // in them.
  Run.Out = Slurp(OutName);
  Run.Err = Slurp(ErrName);
  unlink(OutName);
  unlink(ErrName);
  return Run;
}

namespace {

// Packs variable-width codes least significant bit first into GIF sub-blocks.
class TCodeWriter {
public:
  explicit TCodeWriter(std::string& Out) : FOut(Out) {}
  void Put(unsigned Code, int Bits) {
    // Each new code sits above the bits still pending. For example, Put(256, 9) on an empty writer
    // emits 0x00 and keeps 1 bit with FCount 1, so the next code starts at bit 1.
    FAccumulator |= Code << FCount;
    FCount += Bits;
    while (FCount >= 8) {
      Byte(char(FAccumulator & 0xFF));
      FAccumulator >>= 8;
      FCount -= 8;
    }
  }
  void Finish() {
    // Any leftover bits are zero-padded into a final byte. The zero-length sub-block written
    // afterwards ends the image data.
    if (FCount > 0) Byte(char(FAccumulator & 0xFF));
    if (!FBlock.empty()) Flush();
    FOut += '\0';
  }

private:
  void Byte(char B) {
    FBlock += B;
    // A sub-block holds at most 255 data bytes, because its length must fit in the single byte
    // that Flush writes in front of it.
    if (FBlock.size() == 255) Flush();
  }
  void Flush() {
    FOut += char(FBlock.size());
    FOut += FBlock;
    FBlock.clear();
  }
  std::string& FOut;
  std::string FBlock;
  unsigned FAccumulator = 0;
  int FCount = 0;
};

void PutWord(std::string& Out, int Value) {
  Out += char(Value & 0xFF);
  Out += char((Value >> 8) & 0xFF);
}

} // namespace

void WriteSlowGif(const std::string& FileName, int Width, int Height, int Frames) {
  std::string Gif = "GIF89a";
  PutWord(Gif, Width);
  PutWord(Gif, Height);
  Gif += "\xF7";
  Gif += '\0';
  Gif += '\0';
  // Palette entries are three bytes each, and I * 7 wraps modulo 256: I = 40 gives 40, 24, 215.
  for (int I = 0; I < 256; ++I) Gif += {char(I), char(I * 7), char(255 - I)};
  // The seed is fixed, so every call writes the same pixels.
  uint32_t Seed = 12345;
  for (int F = 0; F < Frames; ++F) {
    Gif += "\x21\xF9\x04";
    Gif += '\0';
    PutWord(Gif, 5);
    Gif += '\0';
    Gif += '\0';
    Gif += ',';
    PutWord(Gif, 0);
    PutWord(Gif, 0);
    PutWord(Gif, Width);
    PutWord(Gif, Height);
    Gif += '\0';
    Gif += '\x08';
    // With 9-bit codes and a clear code before the table would grow to 10 bits, every code is a
    // literal pixel.
    TCodeWriter Codes(Gif);
    // Starting at 254 puts a clear code (256) before the first pixel.
    int SinceClear = 254;
    for (int P = 0; P < Width * Height; ++P) {
      if (SinceClear == 254) {
        Codes.Put(256, 9);
        SinceClear = 0;
      }
      Seed = Seed * 1103515245u + 12345u;
      Codes.Put((Seed >> 16) & 0xFF, 9);
      ++SinceClear;
    }
    // 257 is the end code for a minimum code size of 8.
    Codes.Put(257, 9);
    Codes.Finish();
  }
  Gif += ';';
  std::ofstream(FileName, std::ios::binary) << Gif;
}

int StartCli(const std::vector<std::string>& Arguments, const std::string& WorkDir) {
  std::vector<std::string> All = {TESSARY_CLI};
  All.insert(All.end(), Arguments.begin(), Arguments.end());
  std::vector<char*> Argv = NullTerminated(All);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&Actions, WorkDir.c_str());
  pid_t Pid = -1;
  // The child inherits this process's environment unchanged. On failure, -1 is returned as the
  // process id.
  if (posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ) != 0) Pid = -1;
  posix_spawn_file_actions_destroy(&Actions);
  return Pid;
}

int WaitCli(int Pid) {
  int Status = 0;
  // The status is returned raw, not decoded into an exit code the way RunCli does it.
  waitpid(Pid, &Status, 0);
  return Status;
}

void TCliFolderTest::SetUp() {
  for (const TFixtureCopy& Copy : FFixtures) {
    // A Source with no slash is treated as a fixture name and resolved by SheetFixture.
    const std::filesystem::path Source = Copy.Source.find('/') == std::string::npos ? std::filesystem::path(SheetFixture(Copy.Source)) : std::filesystem::path(Copy.Source);
    // copy_file with default options throws if the target already exists, so two fixtures with the
    // same name stop SetUp.
    std::filesystem::copy_file(Source, Scratch.File(Copy.Name.empty() ? Source.filename().string() : Copy.Name));
  }
}

TCliRun TCliFolderTest::Run(const std::vector<std::string>& Arguments) const { return RunCli(Arguments, Scratch.Path()); }

TJson TCliFolderTest::Parse(const std::string& Text) const {
  TJson Value;
  std::string Error;
  // EXPECT rather than ASSERT, so a parse failure is recorded and the test carries on with
  // whatever Value holds.
  EXPECT_TRUE(ParseJson(Text, Value, Error)) << Error << "\n" << Text;
  return Value;
}

TJson TCliFolderTest::ParseFile(const std::string& Name) const {
  const std::vector<uint8_t> Bytes = ReadBytes(Scratch.File(Name));
  return Parse(std::string(Bytes.begin(), Bytes.end()));
}
