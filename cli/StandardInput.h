// The input name "-": standard input, read whole into an unnamed temporary file first, because
// the decoders seek and a pipe cannot.
#pragma once

#include <string>

bool IsStandardInputName(const std::string& Name);

// Reads standard input to its end and returns a path that opens the copy (/proc/self/fd/N),
// valid until the process ends and never left on the disk. Raises EImagingError when standard
// input is a terminal or cannot be read.
std::string SpoolStandardInput();
