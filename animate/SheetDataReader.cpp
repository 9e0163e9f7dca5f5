#include "SheetDataReader.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ImagingErrors.h"

namespace {

// Our largest data (an atlas of thousands of frames) is a few megabytes; anything far beyond is
// not sheet data, and parsing it would only hold memory.
constexpr uintmax_t MaxDataBytes = 64u << 20;

bool EndsWith(const std::string& Text, const std::string& End) {
  return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

} // namespace

std::string ReadDataText(const std::string& FileName) {
  std::error_code Error;
  if (!std::filesystem::is_regular_file(FileName, Error))
    RaiseImagingError(std::filesystem::exists(FileName, Error) ? "\"%s\" is not a regular file." : "\"%s\" does not exist.",
                      {FileName});
  if (std::filesystem::file_size(FileName, Error) > MaxDataBytes)
    RaiseImagingError("\"%s\" is larger than sheet data can be (%d MB).", {FileName, int32_t(MaxDataBytes >> 20)});
  std::ifstream In(FileName, std::ios::binary);
  if (!In) RaiseImagingError("Cannot read \"%s\": %s.", {FileName, SystemErrorText(errno)});
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

TAnimationData ReadAnimationData(const std::string& FileName) {
  const std::string Text = ReadDataText(FileName);
  if (EndsWith(FileName, ".tres") || Text.rfind("[gd_resource", 0) == 0) return ReadGodotAnimationData(FileName, Text);
  // A stylesheet holds its frames as percentages of a keyframes rule, which is not read back.
  if (EndsWith(FileName, ".css"))
    RaiseImagingError("\"%s\" is a stylesheet, which is not read back: make the sheet's data as json (or another "
                      "--data-format) to turn it into an animation.",
                      {FileName});
  return ReadJsonAnimationData(FileName, Text);
}
