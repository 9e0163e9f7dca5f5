#include "PlainMessage.h"

#include <cstdint>

#include "ImagingErrors.h"
#include "ImagingOptions.h"

namespace {

// The library names its pixel-count limit by the option a program sets; on the command line
// that option is --max-pixels.
std::string NameTheCommandLineLimit(std::string Message) {
  const std::string Library = "(option MaxPixelCount)";
  for (size_t At = Message.find(Library); At != std::string::npos; At = Message.find(Library, At))
    Message.replace(At, Library.size(),
                    MaxPixelCount == INT32_MAX ? "(the largest value --max-pixels takes)" : "(raise it with --max-pixels)");
  return Message;
}

} // namespace

std::string PlainReason(const std::string& Message) {
  const std::string Join = ExceptionMessageJoin;
  const size_t At = Message.rfind(Join);
  return NameTheCommandLineLimit(At == std::string::npos ? Message : Message.substr(At + Join.size()));
}
