/*
 * Defines test codecs keyed by a four-byte magic: a single-image and a multi-image format that
 * share one load and save path, and a bare format with the fixed magic BARE. A file holds the
 * magic, an int32 image count, then for each image four int32 values (width, height, format, byte
 * size) followed by the raw bits, all in host byte order. MakeTestFileBytes builds the same layout
 * in memory. Content tests read four bytes and seek back, and all I/O goes through CurrentIO(), so
 * the same code runs on file, stream and memory handles.
 */
#include "TestFileFormats.h"

#include <cstring>

#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingUtility.h"

void TTestFileFormat::SetUpFormat() {
  FFeatures = {ffLoad, ffSave};
  FSupportedFormats = {TImageFormat::A8R8G8B8, TImageFormat::Gray8};
}

void TTestSingleFormat::SetUpFormat() {
  TTestFileFormat::SetUpFormat();
  FName = "Test single-image format";
  SetMasks("*.tst1");
}

void TTestMultiFormat::SetUpFormat() {
  TTestFileFormat::SetUpFormat();
  FName = "Test multi-image format";
  FFeatures.Include(ffMultiImage);
  SetMasks(" *.tstm , *.tsm2,");
}

// The base setup is not called here, so this format has no supported-format list and no
// multi-image feature.
void TTestBareFormat::SetUpFormat() {
  FName = "Test bare format";
  FFeatures = {ffLoad, ffSave};
  SetMasks("*.bare");
}

namespace {

// Reads four bytes and seeks back, as every content test must.
bool StartsWith(TIOHandle Handle, const char* Magic) {
  if (!Handle) return false;
  const TIOTable IO = CurrentIO();
  char Signature[4] = {};
  const int32_t Got = IO.Read(Handle, Signature, 4);
  // Seeks back by Got rather than 4, so input shorter than four bytes is also restored exactly; a
  // 2-byte file reads 2 and seeks back 2.
  IO.Seek(Handle, -Got, SeekFromCurrent);
  return Got == 4 && std::memcmp(Signature, Magic, 4) == 0;
}

} // namespace

bool TTestFileFormat::TestFormat(TIOHandle Handle) { return StartsWith(Handle, Magic().c_str()); }

bool TTestBareFormat::TestFormat(TIOHandle Handle) { return StartsWith(Handle, "BARE"); }

namespace {

int32_t ReadInt32(const TIOTable& IO, TIOHandle Handle) {
  int32_t Value = 0;
  if (IO.Read(Handle, &Value, 4) != 4) RaiseImagingError("Test codec: truncated data");
  return Value;
}

} // namespace

bool TTestFileFormat::LoadImages(TIOHandle Handle, TDynImageDataArray& Images, bool) {
  const TIOTable IO = CurrentIO();
  // Skips the magic, which TestFormat left unread because it restored the position.
  IO.Seek(Handle, 4, SeekFromCurrent);
  const int32_t Count = ReadInt32(IO, Handle);
  // Counts from 0 to 100 are accepted.
  if (Count < 0 || Count > 100) RaiseImagingError("Test codec: bad header");
  for (int32_t I = 0; I < Count; ++I) {
    const int32_t Width = ReadInt32(IO, Handle);
    const int32_t Height = ReadInt32(IO, Handle);
    const auto Format = TImageFormat(ReadInt32(IO, Handle));
    const int32_t Size = ReadInt32(IO, Handle);
    if (Width <= 0 || Height <= 0 || !IsKnownImageFormat(Format)) RaiseImagingError("Test codec: bad header");
    CheckPixelCountLimit(Width, Height, "Test image");
    Images.emplace_back();
    CreateImageData(Width, Height, Format, Images.back());
    // The stored size must equal what CreateImageData computed for the width, height and format,
    // so a header that disagrees is rejected before the read.
    if (Images.back().Size != Size) RaiseImagingError("Test codec: bad header");
    if (IO.Read(Handle, Images.back().Bits, Size) != Size) RaiseImagingError("Test codec: truncated data");
    FMetadata->SetMetaItem("FrameDelay", FrameDelayOf(I), I);
  }
  return true;
}

bool TTestFileFormat::SaveImages(TIOHandle Handle, const TDynImageDataArray& Images, int32_t Index) {
  const TIOTable IO = CurrentIO();
  // A multi-image save writes FFirstIdx through FLastIdx into one file, while a single-image save
  // writes only Index. For example, First 1 and Last 3 give a Count of 3.
  const int32_t First = IsMultiImageFormat() ? FFirstIdx : Index;
  const int32_t Last = IsMultiImageFormat() ? FLastIdx : Index;
  const int32_t Count = Last - First + 1;
  IO.Write(Handle, Magic().data(), 4);
  IO.Write(Handle, &Count, 4);
  for (int32_t I = First; I <= Last; ++I) {
    // The error is raised after the magic and count are already written.
    if (Images[size_t(I)].Width == UnwritableWidth)
      RaiseImagingError("Test codec: cannot write width %d", {UnwritableWidth});
    TImageData Image;
    bool MustBeFreed = false;
    // MakeCompatible may hand back a converted copy; MustBeFreed says whether Image must be
    // released after writing.
    if (!MakeCompatible(Images[size_t(I)], Image, MustBeFreed)) return false;
    const int32_t Header[4] = {Image.Width, Image.Height, int32_t(Image.Format), Image.Size};
    IO.Write(Handle, Header, sizeof Header);
    IO.Write(Handle, Image.Bits, Image.Size);
    if (MustBeFreed) ReleaseImageData(Image);
  }
  return true;
}

void TTestFileFormat::ConvertToSaveable(TImageData& Image, const TImageFormatInfo&) {
  // Every image is converted to A8R8G8B8, whatever the target format info says.
  ConvertImageData(Image, TImageFormat::A8R8G8B8);
}

namespace {

template <class T> T* Registered() {
  // Returns the first registered instance of T found by dynamic_cast, or nullptr when there is
  // none.
  for (const auto& Format : FileFormatList)
    if (auto* Match = dynamic_cast<T*>(Format.get())) return Match;
  return nullptr;
}

} // namespace

void RegisterTestFileFormats() {
  // The single format serves as the marker, so repeated calls do not register duplicates.
  if (Registered<TTestSingleFormat>()) return;
  RegisterFileFormat<TTestSingleFormat>();
  RegisterFileFormat<TTestMultiFormat>();
  RegisterFileFormat<TTestBareFormat>();
}

// These accessors dereference the lookup, so RegisterTestFileFormats must have run first.
TTestSingleFormat& TestSingleFormat() { return *Registered<TTestSingleFormat>(); }
TTestMultiFormat& TestMultiFormat() { return *Registered<TTestMultiFormat>(); }
TTestBareFormat& TestBareFormat() { return *Registered<TTestBareFormat>(); }

std::string MakeTestFileBytes(const std::string& Magic, const TDynImageDataArray& Images) {
  // Magic is appended whole, while the loader skips exactly 4 bytes, so test magics need to be
  // four bytes long.
  std::string Bytes = Magic;
  auto Append = [&](const void* Data, size_t Size) { Bytes.append(static_cast<const char*>(Data), Size); };
  const int32_t Count = int32_t(Images.size());
  Append(&Count, 4);
  for (const TImageData& Image : Images) {
    const int32_t Header[4] = {Image.Width, Image.Height, int32_t(Image.Format), Image.Size};
    Append(Header, sizeof Header);
    Append(Image.Bits, size_t(Image.Size));
  }
  return Bytes;
}
