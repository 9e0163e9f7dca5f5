#include "CliTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

} // namespace

std::vector<std::string> CliEnvironment(const TCliSetup& Setup) {
  std::vector<std::string> Environment;
  for (char** Entry = environ; *Entry; ++Entry) {
    const std::string Text = *Entry;
    bool Taken = false;
    for (const std::string& Name : Setup.Unset) Taken = Taken || Text.rfind(Name + "=", 0) == 0;
    if (!Taken) Environment.push_back(Text);
  }
  Environment.insert(Environment.end(), Setup.Set.begin(), Setup.Set.end());
  return Environment;
}

TCliRun RunCli(const std::vector<std::string>& Arguments, const std::string& WorkDir, const TCliSetup& Setup) {
  std::vector<std::string> All = {TESSARY_CLI};
  All.insert(All.end(), Arguments.begin(), Arguments.end());
  std::vector<char*> Argv;
  for (std::string& A : All) Argv.push_back(A.data());
  Argv.push_back(nullptr);

  char OutName[] = "/tmp/tessary-cli-out-XXXXXX";
  char ErrName[] = "/tmp/tessary-cli-err-XXXXXX";
  const int OutFd = mkstemp(OutName);
  const int ErrFd = mkstemp(ErrName);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, OutFd, 1);
  posix_spawn_file_actions_adddup2(&Actions, ErrFd, 2);
  posix_spawn_file_actions_addopen(&Actions, 0, Setup.Input.c_str(), O_RDONLY, 0);
  // The program finds its inputs relative to WorkDir, as when a user starts it there.
  posix_spawn_file_actions_addchdir_np(&Actions, WorkDir.c_str());
  std::vector<std::string> Environment = CliEnvironment(Setup);
  std::vector<char*> Envp;
  for (std::string& E : Environment) Envp.push_back(E.data());
  Envp.push_back(nullptr);
  TCliRun Run;
  pid_t Pid = 0;
  if (posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), Envp.data()) == 0) {
    int Status = 0;
    waitpid(Pid, &Status, 0);
    Run.Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  }
  posix_spawn_file_actions_destroy(&Actions);
  close(OutFd);
  close(ErrFd);
  Run.Out = Slurp(OutName);
  Run.Err = Slurp(ErrName);
  unlink(OutName);
  unlink(ErrName);
  return Run;
}
