/* Runs a command and writes "wall-seconds peak-KiB user-seconds system-seconds" to OUT, with
 * microsecond resolution (/usr/bin/time rounds to 10 ms, too coarse for small sheets). A small C
 * program, so the peak memory the kernel reports for the child (which counts what the child
 * held before it started the command) is not inflated by the one measuring. The command's
 * standard output is dropped; its exit status is this program's.
 * Usage: measure OUT COMMAND [ARGUMENTS...] */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Seconds(struct timeval Time) { return (double)Time.tv_sec + (double)Time.tv_usec / 1e6; }

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: measure OUT COMMAND [ARGUMENTS...]\n");
    return 2;
  }
  struct timespec Start, End;
  clock_gettime(CLOCK_MONOTONIC, &Start);
  const pid_t Child = fork();
  if (Child < 0) return perror("fork"), 2;
  if (Child == 0) {
    const int Null = open("/dev/null", O_WRONLY);
    if (Null >= 0) dup2(Null, 1);
    execvp(argv[2], argv + 2);
    perror(argv[2]);
    _exit(127);
  }
  int Status = 0;
  struct rusage Usage;
  if (wait4(Child, &Status, 0, &Usage) < 0) return perror("wait4"), 2;
  clock_gettime(CLOCK_MONOTONIC, &End);
  FILE* Out = fopen(argv[1], "w");
  if (!Out) return perror(argv[1]), 2;
  fprintf(Out, "%.6f %ld %.6f %.6f\n", (double)(End.tv_sec - Start.tv_sec) + (double)(End.tv_nsec - Start.tv_nsec) / 1e9,
          Usage.ru_maxrss, Seconds(Usage.ru_utime), Seconds(Usage.ru_stime));
  fclose(Out);
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 1;
}
