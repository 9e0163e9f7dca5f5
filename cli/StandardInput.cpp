/*
 * Copies standard input into an unnamed file in TMPDIR (or /tmp) and returns a procfs path to it,
 * so later code can open it like any named file. The loop reads a block, writes all of it, and
 * checks the format once, when the total first reaches 64 KiB. It stops at end of stream, or
 * refuses once the total passes the cap. The descriptor is left open, which keeps the returned
 * path valid.
 */
#include "StandardInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "ImagingOptions.h"
#include "SafeOutputFile.h"

namespace {

// Enough for every format's signature, and small enough to refuse an endless stream at once.
constexpr int64_t SniffedBytes = 65536;

// Opening this path reaches the same file, so it works only while Fd stays open.
std::string CopyPath(int Fd) { return "/proc/self/fd/" + std::to_string(Fd); }

} // namespace

bool IsStandardInputName(const std::string& Name) { return Name == "-"; }

// Computed in 64 bits so the product cannot overflow; a limit of 65536 pixels gives 262144 bytes.
int64_t StandardInputCap() { return int64_t(MaxPixelCount) * 4; }

std::string SpoolStandardInput() {
  if (isatty(STDIN_FILENO))
    RaiseImagingError("The input \"-\" reads standard input, which is a terminal here; pipe or redirect a file into it.", {});
  const char* Folder = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  const std::string TemporaryFolder = Folder && *Folder ? Folder : "/tmp";
  // O_TMPFILE: a file without a name, gone with the process whatever ends it.
  const int Fd = open(TemporaryFolder.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (Fd < 0)
    RaiseImagingError("Cannot keep standard input in \"%s\": %s.", {TemporaryFolder, SystemErrorText(errno)});
  const int64_t Cap = StandardInputCap();
  int64_t Total = 0;
  bool Sniffed = false;
  char Buffer[65536];
  for (;;) {
    const ssize_t Got = read(STDIN_FILENO, Buffer, sizeof(Buffer));
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) RaiseImagingError("Cannot read standard input: %s.", {SystemErrorText(errno)});
    for (ssize_t Done = 0; Done < Got;) {
      const ssize_t Put = write(Fd, Buffer + Done, size_t(Got - Done));
      if (Put < 0 && errno == EINTR) continue;
      // A write of zero bytes sets no errno, so it is reported as a full disk (ENOSPC).
      if (Put <= 0)
        RaiseImagingError("Cannot keep standard input in \"%s\": %s.", {TemporaryFolder, SystemErrorText(Put < 0 ? errno : ENOSPC)});
      Done += Put;
    }
    Total += Got;
    // A short stream goes to the decoders, whose messages say more about a cut or broken file.
    if (!Sniffed && Total >= SniffedBytes) {
      Sniffed = true;
      if (DetectFileFormat(CopyPath(Fd)).empty())
        RaiseImagingError("Standard input does not start like an image file (GIF, PNG or another format this "
                          "program reads); nothing more of it was read.", {});
    }
    // A stream shorter than SniffedBytes ends here without ever being sniffed.
    if (Got == 0) break;
    // The check follows the write, so up to one buffer past Cap is stored before the refusal, and
    // a stream of exactly Cap bytes is accepted.
    if (Total > Cap)
      RaiseImagingError("Standard input is longer than %.0n bytes, the most read from a stream (4 bytes for each "
                        "pixel of the pixel limit); save it to a file and give that, or raise --max-pixels.",
                        {double(Cap)});
  }
  return CopyPath(Fd);
}
