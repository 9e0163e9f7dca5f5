/*
 * Reads the version numbers compiled into the build and turns the first three into text.
 */
#include "ZulFuncVer.h"

// The build passes the project version in; a build without it has no version information.
void ReadFileVersion(uint16_t& Major, uint16_t& Minor, uint16_t& Release, uint16_t& Build) {
#if defined(TESSARY_VERSION_MAJOR) && defined(TESSARY_VERSION_MINOR) && \
    defined(TESSARY_VERSION_PATCH) && defined(TESSARY_VERSION_TWEAK)
  Major = TESSARY_VERSION_MAJOR;
  Minor = TESSARY_VERSION_MINOR;
  Release = TESSARY_VERSION_PATCH;
  Build = TESSARY_VERSION_TWEAK;
#else
  (void)Major;
  (void)Minor;
  (void)Release;
  (void)Build;
#endif
}

std::string FormatVersionString(uint16_t Major, uint16_t Minor, uint16_t Release) {
  // 1, 4 and 0 give "1.4.0", with no padding.
  return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Release);
}

std::string GetVersionString() {
  // The outputs start at 0 because ReadFileVersion leaves them unset when there are no version
  // macros.
  uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
  ReadFileVersion(Major, Minor, Release, Build);
  return FormatVersionString(Major, Minor, Release);
}
