#include "StandardInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "ImagingErrors.h"
#include "SafeOutputFile.h"

bool IsStandardInputName(const std::string& Name) { return Name == "-"; }

std::string SpoolStandardInput() {
  if (isatty(STDIN_FILENO))
    RaiseImagingError("The input \"-\" reads standard input, which is a terminal here; pipe or redirect a file into it.", {});
  const char* Folder = std::getenv("TMPDIR");
  const std::string TemporaryFolder = Folder && *Folder ? Folder : "/tmp";
  // O_TMPFILE: a file without a name, gone with the process whatever ends it.
  const int Fd = open(TemporaryFolder.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (Fd < 0)
    RaiseImagingError("Cannot keep standard input in \"%s\": %s.", {TemporaryFolder, SystemErrorText(errno)});
  char Buffer[65536];
  for (;;) {
    const ssize_t Got = read(STDIN_FILENO, Buffer, sizeof(Buffer));
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) RaiseImagingError("Cannot read standard input: %s.", {SystemErrorText(errno)});
    if (Got == 0) break;
    for (ssize_t Done = 0; Done < Got;) {
      const ssize_t Put = write(Fd, Buffer + Done, size_t(Got - Done));
      if (Put < 0 && errno == EINTR) continue;
      if (Put <= 0)
        RaiseImagingError("Cannot keep standard input in \"%s\": %s.", {TemporaryFolder, SystemErrorText(Put < 0 ? errno : ENOSPC)});
      Done += Put;
    }
  }
  return "/proc/self/fd/" + std::to_string(Fd);
}
