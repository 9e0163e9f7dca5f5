// The handler list, format detection and the free load and save entry points of the
// file-format framework.
#include <algorithm>
#include <cctype>

#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"

// Handlers in registration order. Content detection walks the list forwards, so the first
// registered handler wins; lookups by extension or file name walk it backwards, so the last
// registered one wins.
TFileFormatList FileFormatList;

namespace {

// Case is folded one byte at a time with std::tolower, so "PNG" equals "png".
bool SameTextIgnoringCase(const std::string& A, const std::string& B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
         });
}

// Made on first need, so handlers registered before InitFileFormatFramework still find a shared
// metadata object.
void EnsureSharedMetadata() {
  if (!SharedMetadata) SharedMetadata = new TMetadata;
}

std::string FirstExtensionOf(const TImageFileFormat* Format) {
  // A missing handler or a handler with no extension gives an empty text. SetMasks never stores an
  // empty extension, so looking that text up finds no handler and the load returns false.
  return Format && !Format->Extensions().empty() ? Format->Extensions().front() : std::string();
}

// The first handler (in registration order) whose content test accepts Handle; with
// CheckName, it must also accept FileName.
TImageFileFormat* FindByContent(TIOHandle Handle, bool CheckName, const std::string& FileName) {
  for (const auto& Format : FileFormatList)
    if ((!CheckName || Format->TestFileName(FileName)) && Format->TestFormat(Handle)) return Format.get();
  return nullptr;
}

// Opens Name with the active table, runs Detect on the handle and closes it, also on failure.
template <class TDetect> TImageFileFormat* DetectThroughHandle(const void* Name, TDetect Detect) {
  // The caller selects the table (UseFileIO or UseStreamIO) before this is reached; CurrentIO is
  // read once here.
  const TIOTable IO = CurrentIO();
  TIOHandle Handle = IO.Open(Name, OpenRead);
  TImageFileFormat* Winner;
  try {
    Winner = Detect(Handle);
  } catch (...) {
    // A failing close is dropped so that the detection error is the one reported.
    try {
      IO.Close(Handle);
    } catch (...) {
    }
    throw;
  }
  IO.Close(Handle);
  return Winner;
}

void CheckStreamHasData(TStream* Stream) {
  // Position equal to Size means nothing is left to read, as after a stream has been written and
  // not rewound.
  if (Stream->Position() == Stream->Size()) RaiseImagingError("Input stream has no data. Check Position property.");
}

// The first loaded image becomes Image (taken over, not copied); the others are released.
// A load that brought no usable list counts as failed, and whatever it left is released.
bool TakeFirstImage(bool LoadResult, TDynImageDataArray& Loaded, TImageData& Image) {
  if (!LoadResult || Loaded.empty()) {
    ReleaseImageDataArray(Loaded);
    return false;
  }
  // TImageData is copied as a struct, so Image takes over the first buffer; the list is then
  // cleared rather than released so that buffer stays alive.
  Image = Loaded.front();
  for (size_t I = 1; I < Loaded.size(); ++I) ReleaseImageData(Loaded[I]);
  Loaded.clear();
  return true;
}

} // namespace

// ---- Registry ----

void RegisterFileFormat(TFileFormatClass AClass) {
  ImagingAssert(AClass != nullptr);
  // Must run before the handler is built: a handler given null metadata takes SharedMetadata as it
  // is at construction.
  EnsureSharedMetadata();
  FileFormatList.push_back(AClass(nullptr));
}

TImageFileFormat* FindFormatByExtension(const std::string& Ext) {
  // Walking backwards lets a handler registered later take over an extension from an earlier one.
  for (auto It = FileFormatList.rbegin(); It != FileFormatList.rend(); ++It)
    for (const std::string& Candidate : (*It)->Extensions())
      if (SameTextIgnoringCase(Candidate, Ext)) return It->get();
  return nullptr;
}

TImageFileFormat* FindFormatForFileName(const std::string& FileName) {
  for (auto It = FileFormatList.rbegin(); It != FileFormatList.rend(); ++It)
    if ((*It)->TestFileName(FileName)) return It->get();
  return nullptr;
}

// ---- Detection ----

std::string DetectFileFormat(const std::string& FileName) {
  UseFileIO();
  return FirstExtensionOf(DetectThroughHandle(FileName.c_str(), [&](TIOHandle Handle) {
    // A matching name only gives its handler the first look; content decides in the end, so
    // a PNG saved as picture.gif still loads.
    TImageFileFormat* Winner = FindByContent(Handle, true, FileName);
    return Winner ? Winner : FindByContent(Handle, false, FileName);
  }));
}

TImageFileFormat* DetectHandleFormat(const TIOTable& IO, TIOHandle Handle, const std::string& NameHint) {
  // The content tests read through the active table.
  ActiveIO = IO;
  // With no name hint the name pass is skipped and every handler is tried on content alone.
  TImageFileFormat* Winner = NameHint.empty() ? nullptr : FindByContent(Handle, true, NameHint);
  return Winner ? Winner : FindByContent(Handle, false, NameHint);
}

std::string DetectStreamFormat(TStream* Stream) {
  ImagingAssert(Stream != nullptr);
  UseStreamIO();
  return FirstExtensionOf(
      DetectThroughHandle(Stream, [](TIOHandle Handle) { return FindByContent(Handle, false, std::string()); }));
}

// ---- Entry points ----

bool LoadImageDataFromFile(const std::string& FileName, TImageData& Image) {
  ImagingAssertMsg(!FileName.empty(), "File name is empty.");
  // The detected handler is turned into its first extension and looked up again; if two handlers
  // share that extension, the later-registered one is returned.
  TImageFileFormat* Format = FindFormatByExtension(DetectFileFormat(FileName));
  if (!Format) return false;
  // Image is released only once a handler is found; with no handler it is left as it was.
  ReleaseImageData(Image);
  TDynImageDataArray Loaded;
  return TakeFirstImage(Format->LoadFromFile(FileName, Loaded, true), Loaded, Image);
}

bool LoadImageDataFromStream(TStream* Stream, TImageData& Image) {
  ImagingAssertMsg(Stream != nullptr, "Stream is not assigned.");
  // An empty stream raises here, before any handle is opened.
  CheckStreamHasData(Stream);
  TImageFileFormat* Format = FindFormatByExtension(DetectStreamFormat(Stream));
  if (!Format) return false;
  ReleaseImageData(Image);
  TDynImageDataArray Loaded;
  return TakeFirstImage(Format->LoadFromStream(Stream, Loaded, true), Loaded, Image);
}

bool LoadImageDataArrayFromFile(const std::string& FileName, TDynImageDataArray& Images) {
  ImagingAssertMsg(!FileName.empty(), "File name is empty.");
  TImageFileFormat* Format = FindFormatByExtension(DetectFileFormat(FileName));
  if (!Format) return false;
  // Images is released here and again by BeginLoad inside the load.
  ReleaseImageDataArray(Images);
  return Format->LoadFromFile(FileName, Images, false);
}

bool LoadImageDataArrayFromStream(TStream* Stream, TDynImageDataArray& Images) {
  ImagingAssertMsg(Stream != nullptr, "Stream is not assigned.");
  CheckStreamHasData(Stream);
  TImageFileFormat* Format = FindFormatByExtension(DetectStreamFormat(Stream));
  if (!Format) return false;
  ReleaseImageDataArray(Images);
  return Format->LoadFromStream(Stream, Images, false);
}

bool SaveImageDataToFile(const std::string& FileName, const TImageData& Image) {
  ImagingAssertMsg(!FileName.empty(), "File name is empty.");
  // Chosen by the masks of the file name alone; nothing is detected for a save.
  TImageFileFormat* Format = FindFormatForFileName(FileName);
  if (!Format) return false;
  const TDynImageDataArray Single{Image}; // shares Image's buffers; not released
  return Format->SaveToFile(FileName, Single, true);
}

bool SaveImageDataToStream(const std::string& Ext, TStream* Stream, const TImageData& Image) {
  ImagingAssertMsg(Stream != nullptr, "Stream is not assigned.");
  ImagingAssertMsg(!Ext.empty(), "Extension is empty.");
  // The lookup ignores case: "PNG" finds the handler that lists "png".
  TImageFileFormat* Format = FindFormatByExtension(Ext);
  if (!Format) return false;
  const TDynImageDataArray Single{Image};
  return Format->SaveToStream(Stream, Single, true);
}

bool SaveImageDataArrayToFile(const std::string& FileName, const TDynImageDataArray& Images) {
  ImagingAssertMsg(!FileName.empty(), "File name is empty.");
  TImageFileFormat* Format = FindFormatForFileName(FileName);
  if (!Format) return false;
  // With OnlyFirstLevel false a single-image format writes a numbered file per image (see
  // TImageFileFormat::SaveToFile).
  return Format->SaveToFile(FileName, Images, false);
}

bool SaveImageDataArrayToStream(const std::string& Ext, TStream* Stream, const TDynImageDataArray& Images) {
  ImagingAssertMsg(Stream != nullptr, "Stream is not assigned.");
  ImagingAssertMsg(!Ext.empty(), "Extension is empty.");
  TImageFileFormat* Format = FindFormatByExtension(Ext);
  if (!Format) return false;
  return Format->SaveToStream(Stream, Images, false);
}

void ReleaseImageDataArray(TDynImageDataArray& Images) {
  // Each image is released first, then the list is emptied, so no released entry stays in it.
  for (TImageData& Image : Images) ReleaseImageData(Image);
  Images.clear();
}

// ---- Start-up and shutdown ----

void InitFileFormatFramework() { EnsureSharedMetadata(); }

void FreeFileFormatFramework() {
  // Handlers are dropped before the metadata they may point to is deleted; the pointer is then
  // nulled so a later EnsureSharedMetadata makes a new one.
  FileFormatList.clear();
  delete SharedMetadata;
  SharedMetadata = nullptr;
}
