#include "AnimationFileKind.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "gif/ImagingGif.h"

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// An animated PNG announces itself with "acTL" somewhere before the first "IDAT"; the chunks in
// between are skipped by their lengths, so no image data is read.
bool HasAnimationControl(std::ifstream& In) {
  // A sane number of chunks before the image data; a longer walk means a damaged file.
  for (int Chunk = 0; Chunk < 64; ++Chunk) {
    uint8_t Header[8];
    if (!In.read(reinterpret_cast<char*>(Header), 8))
      return false;
    const uint32_t Length = uint32_t(Header[0]) << 24 | uint32_t(Header[1]) << 16 |
                            uint32_t(Header[2]) << 8 | uint32_t(Header[3]);
    if (std::memcmp(Header + 4, "acTL", 4) == 0)
      return true;
    if (std::memcmp(Header + 4, "IDAT", 4) == 0)
      return false;
    In.seekg(std::streamoff(Length) + 4, std::ios::cur); // the data and its CRC
  }
  return false;
}

std::string LowerExtension(const std::string& Path) {
  const size_t Slash = Path.find_last_of('/');
  const size_t Dot = Path.find_last_of('.');
  if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
    return {};
  std::string Extension = Path.substr(Dot);
  for (char& C : Extension)
    if (C >= 'A' && C <= 'Z')
      C = char(C - 'A' + 'a');
  return Extension;
}

} // namespace

TAnimationFileKind AnimationFileKindOf(const std::string& Path) {
  struct stat Info;
  if (::stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
    return TAnimationFileKind::Unreadable;
  std::ifstream In(Path, std::ios::binary);
  if (!In)
    return TAnimationFileKind::Unreadable;
  uint8_t Start[8] = {};
  In.read(reinterpret_cast<char*>(Start), 8);
  const int32_t Count = int32_t(In.gcount());
  if (HasGifSignature(Start, Count))
    return TAnimationFileKind::Gif;
  if (Count == 8 && std::memcmp(Start, PngSignature, 8) == 0)
    return HasAnimationControl(In) ? TAnimationFileKind::AnimatedPng : TAnimationFileKind::StillPng;
  return TAnimationFileKind::Other;
}

bool IsAnimationFile(const std::string& Path) {
  switch (AnimationFileKindOf(Path)) {
  case TAnimationFileKind::Gif:
  case TAnimationFileKind::AnimatedPng: return true;
  case TAnimationFileKind::Unreadable: {
    const std::string Extension = LowerExtension(Path);
    return Extension == ".gif" || Extension == ".png" || Extension == ".apng";
  }
  case TAnimationFileKind::StillPng:
  case TAnimationFileKind::Other: break;
  }
  return false;
}

bool IsGifFile(const std::string& Path) { return AnimationFileKindOf(Path) == TAnimationFileKind::Gif; }
