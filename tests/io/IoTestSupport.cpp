/*
 * Supports the io tests with a temporary folder made by mkdtemp and removed recursively on
 * destruction, whole-file byte reads and writes through binary streams, a seeded byte pattern, and
 * images filled from that pattern and compared byte for byte.
 */
#include "IoTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ImagingOperations.h"

TTempDir::TTempDir() {
  std::string Template = (std::filesystem::temp_directory_path() / "tessary-io-XXXXXX").string();
  // mkdtemp replaces the trailing X characters in place, so it needs the writable buffer of
  // Template; a failure throws rather than leaving FPath empty.
  if (!::mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed");
  FPath = Template;
}

TTempDir::~TTempDir() {
  std::error_code Ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(FPath, Ignored);
}

std::string ReadFileBytes(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

void WriteFileBytes(const std::string& FileName, const std::string& Bytes) {
  std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), std::streamsize(Bytes.size()));
}

std::string PatternBytes(size_t Size, uint32_t Seed) {
  std::string Bytes(Size, '\0');
  // Each byte is the top 8 bits of the state after one update, so the same Size and Seed always
  // give the same bytes.
  uint32_t State = Seed * 2654435761u + 12345u;
  for (size_t I = 0; I < Size; ++I) {
    State = State * 1664525u + 1013904223u;
    Bytes[I] = char(State >> 24);
  }
  return Bytes;
}

TImageData MakePatternImage(int32_t Width, int32_t Height, TImageFormat Format, uint32_t Seed) {
  TImageData Image;
  CreateImageData(Width, Height, Format, Image);
  const std::string Bytes = PatternBytes(size_t(Image.Size), Seed);
  std::memcpy(Image.Bits, Bytes.data(), Bytes.size());
  return Image;
}

bool SameImageData(const TImageData& A, const TImageData& B) {
  // The && chain stops before memcmp when the sizes differ, so memcmp never reads past the shorter
  // buffer.
  return A.Width == B.Width && A.Height == B.Height && A.Format == B.Format && A.Size == B.Size &&
         std::memcmp(A.Bits, B.Bits, size_t(A.Size)) == 0;
}
