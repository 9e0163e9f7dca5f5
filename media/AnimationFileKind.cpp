#include "AnimationFileKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FileDescriptor.h"
#include "ImagingFileFormats.h"
#include "gif/ImagingGif.h"

namespace {

// Enough of a file's start to find an animation control chunk behind the chunks a PNG may
// have before its image data (text, colour profile).
constexpr size_t HeadBytes = 64 * 1024;

// An animated PNG announces itself with "acTL" somewhere before the first "IDAT"; the chunks in
// between are skipped by their lengths, so no image data is read.
bool HasAnimationControl(const uint8_t* Bytes, size_t Count) {
  size_t At = 8; // after the signature
  // A sane number of chunks before the image data; a longer walk means a damaged file.
  for (int Chunk = 0; Chunk < 64 && At + 8 <= Count; ++Chunk) {
    const uint8_t* Header = Bytes + At;
    const uint32_t Length = uint32_t(Header[0]) << 24 | uint32_t(Header[1]) << 16 |
                            uint32_t(Header[2]) << 8 | uint32_t(Header[3]);
    if (std::memcmp(Header + 4, "acTL", 4) == 0)
      return true;
    if (std::memcmp(Header + 4, "IDAT", 4) == 0)
      return false;
    At += 12 + size_t(Length); // the header, the data and its CRC
  }
  return false;
}

// An animated WebP says so in its extended header (VP8X), the first chunk: flag bit 1.
bool HasWebPAnimationFlag(const uint8_t* Bytes, size_t Count) {
  constexpr size_t FlagsAt = 12 + 8; // after the RIFF header and the chunk header
  return Count > FlagsAt && std::memcmp(Bytes + 12, "VP8X", 4) == 0 && (Bytes[FlagsAt] & 0x02) != 0;
}

// The start of the file at Path; false when it cannot be read or is no regular file.
bool ReadHead(const std::string& Path, std::vector<uint8_t>& Head) {
  const TFileDescriptor File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat Info;
  if (File.Fd < 0 || ::fstat(File.Fd, &Info) != 0 || !S_ISREG(Info.st_mode))
    return false;
  Head.resize(HeadBytes);
  const ptrdiff_t Done = ReadFully(File.Fd, Head.data(), Head.size());
  if (Done < 0)
    return false;
  Head.resize(size_t(Done));
  return true;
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

TAnimationFileKind AnimationKindOfContent(const uint8_t* Bytes, size_t Count, const std::string& NameHint) {
  TMemoryBlockHandle Block = MakeMemoryHandle(const_cast<uint8_t*>(Bytes), int32_t(Count));
  const TImageFileFormat* Format = DetectHandleFormat(MemoryIOTable, &Block, NameHint);
  // A GIF cut off inside its screen descriptor is still taken, to be reported as damaged when
  // it is converted rather than left out without a word.
  if (!Format && HasGifSignature(Bytes, int32_t(std::min<size_t>(Count, 6))))
    return TAnimationFileKind::Gif;
  if (!Format || Format->Extensions().empty())
    return TAnimationFileKind::Other;
  const std::string& Extension = Format->Extensions().front();
  if (Extension == ".gif")
    return TAnimationFileKind::Gif;
  if (Extension == ".png")
    return HasAnimationControl(Bytes, Count) ? TAnimationFileKind::AnimatedPng : TAnimationFileKind::StillPng;
  if (Extension == ".webp")
    return HasWebPAnimationFlag(Bytes, Count) ? TAnimationFileKind::AnimatedWebP : TAnimationFileKind::StillWebP;
  return TAnimationFileKind::Other;
}

TAnimationFileKind AnimationFileKindOf(const std::string& Path) {
  std::vector<uint8_t> Head;
  if (!ReadHead(Path, Head))
    return TAnimationFileKind::Unreadable;
  return AnimationKindOfContent(Head.data(), Head.size(), Path);
}

bool IsAnimationFile(const std::string& Path) {
  switch (AnimationFileKindOf(Path)) {
  case TAnimationFileKind::Gif:
  case TAnimationFileKind::AnimatedPng:
  case TAnimationFileKind::AnimatedWebP: return true;
  case TAnimationFileKind::Unreadable: {
    const std::string Extension = LowerExtension(Path);
    return Extension == ".gif" || Extension == ".png" || Extension == ".apng" || Extension == ".webp";
  }
  case TAnimationFileKind::StillPng:
  case TAnimationFileKind::StillWebP:
  case TAnimationFileKind::Other: break;
  }
  return false;
}

bool IsGifFile(const std::string& Path) { return AnimationFileKindOf(Path) == TAnimationFileKind::Gif; }
