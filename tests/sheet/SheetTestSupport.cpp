/*
 * Gives the sprite-sheet tests checks that do not depend on the code under test. PNG files are
 * decoded by libpng into TRgbaImage buffers, which Crop and CountDifferentPixels then cut and
 * compare. RunProgram starts ImageMagick directly, without a shell, and captures its output, so
 * MontageOneRun and MontageTwoRuns can build reference sheets. TScratchFolder gives each test a
 * private temporary directory. A byte-level walk of a GIF finds each frame's descriptor and
 * code-size byte.
 */
#include "SheetTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

// posix_spawnp needs the parent's environment passed explicitly, so the child inherits PATH and
// the rest.
extern char** environ;

namespace fs = std::filesystem;

// No bounds check: the rectangle must lie inside the image, since each row is copied straight from
// At(X, Y + Row).
TRgbaImage TRgbaImage::Crop(int32_t X, int32_t Y, int32_t W, int32_t H) const {
  TRgbaImage Out;
  Out.Width = W;
  Out.Height = H;
  for (int32_t Row = 0; Row < H; ++Row) {
    const uint8_t* Src = At(X, Y + Row);
    Out.Pixels.insert(Out.Pixels.end(), Src, Src + size_t(W) * 4);
  }
  return Out;
}

TRgbaImage ReadPngWithLibpng(const std::string& FileName) {
  TRgbaImage Image;
  png_image Png{};
  Png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Png, FileName.c_str())) {
    ADD_FAILURE() << "libpng cannot read " << FileName << ": " << Png.message;
    return Image;
  }
  // The format is set only after the header is read; it makes libpng convert any colour type and
  // bit depth to 8-bit RGBA.
  Png.format = PNG_FORMAT_RGBA;
  Image.Width = int32_t(Png.width);
  Image.Height = int32_t(Png.height);
  // PNG_IMAGE_SIZE uses the chosen format and a stride of 0 (packed rows), so the buffer is Width
  // * Height * 4 bytes.
  Image.Pixels.resize(PNG_IMAGE_SIZE(Png));
  if (!png_image_finish_read(&Png, nullptr, Image.Pixels.data(), 0, nullptr)) {
    ADD_FAILURE() << "libpng cannot decode " << FileName << ": " << Png.message;
    // A failed decode returns an empty image rather than a half-filled one, so later size checks
    // fail clearly.
    Image = {};
  }
  return Image;
}

int64_t CountDifferentPixels(const TRgbaImage& A, const TRgbaImage& B) {
  // Images of different sizes count as fully different, at least 1 even for a 0 x 0 image, so a
  // size mismatch never passes as equal.
  if (A.Width != B.Width || A.Height != B.Height) return std::max<int64_t>(1, int64_t(A.Width) * A.Height);
  int64_t Different = 0;
  for (size_t I = 0; I < A.Pixels.size(); I += 4) {
    const uint8_t* P = &A.Pixels[I];
    const uint8_t* Q = &B.Pixels[I];
    // Pixels with alpha 0 on both sides match whatever RGB they hold.
    if (P[3] == 0 && Q[3] == 0) continue;
    if (std::memcmp(P, Q, 4) != 0) ++Different;
  }
  return Different;
}

int RunProgram(const std::vector<std::string>& Arguments, std::string* Output) {
  std::vector<char*> Argv;
  for (const std::string& A : Arguments) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  int Pipe[2];
  if (pipe(Pipe) != 0) return -1;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  // The pipe's write end becomes both stdout and stderr, so Output holds the two interleaved.
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 2);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  pid_t Pid = 0;
  const int Error = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  // The parent must close its own write end; otherwise read would never see end of file after the
  // child exits.
  close(Pipe[1]);
  std::string Text;
  char Buffer[4096];
  ssize_t N;
  while ((N = read(Pipe[0], Buffer, sizeof(Buffer))) > 0) Text.append(Buffer, size_t(N));
  close(Pipe[0]);
  // Output is filled even when spawning failed, in which case it is empty.
  if (Output) *Output = Text;
  if (Error != 0) return -1;
  int Status = 0;
  waitpid(Pid, &Status, 0);
  // A child ended by a signal reports -1, the same as a program that could not be started.
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

bool ImageMagickAvailable() {
  // Both tools are probed once per process, and the result is cached in the static.
  static const bool Available = RunProgram({"montage", "-version"}) == 0 && RunProgram({"convert", "-version"}) == 0;
  return Available;
}

// "-tile Nx" fixes the column count and lets the row count follow from the number of frames; for
// example, Columns 4 gives "4x".
void MontageOneRun(const std::string& Input, int32_t Columns, const std::string& Output) {
  std::string Log;
  ASSERT_EQ(RunProgram({"montage", Input, "-coalesce", "-tile", std::to_string(Columns) + "x", "-geometry", "+0+0",
                        "-background", "none", Output},
                       &Log),
            0)
      << Log;
}

void MontageTwoRuns(const std::string& Input, int32_t Columns, const std::string& Temp, const std::string& Output) {
  std::string Log;
  // Log is reused: the second RunProgram overwrites it, so each failure message shows only that
  // step's output.
  ASSERT_EQ(RunProgram({"convert", Input, "-coalesce", Temp}, &Log), 0) << Log;
  ASSERT_EQ(RunProgram({"montage", Temp, "-tile", std::to_string(Columns) + "x", "-geometry", "+0+0", "-background",
                        "none", Output},
                       &Log),
            0)
      << Log;
}

TScratchFolder::TScratchFolder() {
  // mkdtemp replaces the trailing XXXXXX in place, which needs the writable buffer of a
  // std::string.
  std::string Pattern = (fs::temp_directory_path() / "tessary-sheet-XXXXXX").string();
  // On failure FPath stays empty, the EXPECT records a test failure, and the destructor removes
  // nothing.
  if (mkdtemp(Pattern.data())) FPath = Pattern;
  EXPECT_FALSE(FPath.empty());
}

TScratchFolder::~TScratchFolder() {
  std::error_code Error;
  // The error_code overload keeps the destructor from throwing.
  if (!FPath.empty()) fs::remove_all(FPath, Error);
}

std::vector<std::string> TScratchFolder::List() const {
  std::vector<std::string> Names;
  for (const auto& Entry : fs::directory_iterator(FPath)) Names.push_back(Entry.path().filename().string());
  // directory_iterator has no defined order, so the names are sorted to make comparisons
  // repeatable.
  std::sort(Names.begin(), Names.end());
  return Names;
}

std::string SheetFixture(const std::string& Name) {
  return std::string(TESSARY_SOURCE_DIR) + "/tests/fixtures/sheet/" + Name;
}

std::vector<uint8_t> ReadBytes(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  // A file that cannot be opened yields an empty vector, not an error.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& FileName, const std::vector<uint8_t>& Bytes) {
  std::ofstream Out(FileName, std::ios::binary);
  Out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

std::vector<size_t> GifImageOffsets(const std::vector<uint8_t>& Gif) {
  std::vector<size_t> Offsets;
  // Blocks start after the 6-byte signature and the 7-byte logical screen descriptor.
  size_t P = 13;
  if (Gif.size() < 13) return Offsets;
  // If the global colour table flag is set, the table has 2^(n+1) RGB entries; for example, n = 7
  // gives 3 * 256 = 768 bytes.
  if (Gif[10] & 0x80) P += 3u * (1u << ((Gif[10] & 7) + 1));
  auto SkipSubBlocks = [&] {
    while (P < Gif.size() && Gif[P] != 0) P += Gif[P] + 1u;
    ++P;
  };
  // The walk stops at the trailer (0x3B); an unknown introducer ends it early with the offsets
  // found so far.
  while (P < Gif.size() && Gif[P] != 0x3B) {
    if (Gif[P] == 0x21) {
      // An extension is skipped as its introducer and label, then its sub-blocks.
      P += 2;
      SkipSubBlocks();
    } else if (Gif[P] == 0x2C) {
      Offsets.push_back(P);
      // The packed byte sits at +9 in the 10-byte image descriptor; its top bit and low three bits
      // describe a local colour table, sized as for the global one.
      const uint8_t Packed = Gif[P + 9];
      P += 10;
      if (Packed & 0x80) P += 3u * (1u << ((Packed & 7) + 1));
      ++P; // minimum code size
      SkipSubBlocks();
    } else {
      break;
    }
  }
  return Offsets;
}

size_t GifCodeSizeOffset(const std::vector<uint8_t>& Gif, size_t ImageOffset) {
  const uint8_t Packed = Gif[ImageOffset + 9];
  // Same arithmetic as the walk: 10 descriptor bytes, then any local colour table.
  return ImageOffset + 10 + ((Packed & 0x80) ? 3u * (1u << ((Packed & 7) + 1)) : 0);
}
