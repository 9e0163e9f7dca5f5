#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MiniJson.h"
#include "SheetTestSupport.h"

struct TCliRun {
  int Code = -1;
  std::string Out;
  std::string Err;
};

// How the program is started beyond its arguments.
struct TCliSetup {
  std::vector<std::string> Unset;       // environment variables taken away
  std::vector<std::string> Set;         // "NAME=VALUE" added
  std::string Input = "/dev/null";      // standard input
  long long FileSizeLimit = 0;          // the program's file-size limit in bytes (ulimit -f); 0: none
};

// Runs the tessary program with Arguments in the folder WorkDir, capturing its standard
// output and standard error separately.
TCliRun RunCli(const std::vector<std::string>& Arguments, const std::string& WorkDir, const TCliSetup& Setup = {});

// The environment of this process changed as Setup says.
std::vector<std::string> CliEnvironment(const TCliSetup& Setup);

// Writes a GIF of Frames frames of Width x Height pseudo-random pixels, stored without LZW
// compression (a clear code every 254 codes), so it is made in moments but takes a while to
// turn into a sheet: the input for interrupting a conversion part-way.
void WriteSlowGif(const std::string& FileName, int Width, int Height, int Frames);

// Starts the tessary program in WorkDir without waiting for it; standard output and error go
// to /dev/null. Returns the process id.
int StartCli(const std::vector<std::string>& Arguments, const std::string& WorkDir);
// Waits for Pid; the exit status as waitpid gives it.
int WaitCli(int Pid);

// A file copied into the scratch folder: Source is a path, or the name of a sheet fixture; it is
// copied under Name, or under its own name when Name is empty.
struct TFixtureCopy {
  TFixtureCopy(const char* Source) : Source(Source) {}
  TFixtureCopy(std::string Source, std::string Name = {}) : Source(std::move(Source)), Name(std::move(Name)) {}
  std::string Source;
  std::string Name;
};

// A scratch folder holding copies of fixtures, so that outputs written beside an input never
// land in the source tree; the program runs in it and its JSON files are read back from it.
class TCliFolderTest : public testing::Test {
protected:
  explicit TCliFolderTest(std::vector<TFixtureCopy> Fixtures) : FFixtures(std::move(Fixtures)) {}
  void SetUp() override;
  TCliRun Run(const std::vector<std::string>& Arguments) const;
  TJson Parse(const std::string& Text) const;
  TJson ParseFile(const std::string& Name) const;

  TScratchFolder Scratch;

private:
  std::vector<TFixtureCopy> FFixtures;
};
