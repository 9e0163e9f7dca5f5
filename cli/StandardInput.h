// The input name "-": standard input, read whole into an unnamed temporary file first, because
// the decoders seek and a pipe cannot. A stream is held to a cap, as a file is held to its
// budget: one that does not start like an image file is refused after its first block, and one
// longer than StandardInputCap() is refused once past it, so an endless stream (/dev/zero) never
// fills the temporary folder.
#pragma once

#include <cstdint>
#include <string>

bool IsStandardInputName(const std::string& Name);

// The most bytes read from standard input: 4 for each pixel of the pixel-count limit (--max-pixels),
// 1 GiB by default; no image within the limit takes more than that in any format read here
// (32-bit colour stored without compression takes 4).
int64_t StandardInputCap();

// Reads standard input to its end and returns a path that opens the copy (/proc/self/fd/N),
// valid until the process ends and never left on the disk. Raises EImagingError when standard
// input is a terminal, cannot be read, is no image file, or is longer than StandardInputCap().
std::string SpoolStandardInput();
