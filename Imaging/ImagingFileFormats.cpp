// TImageFileFormat: the handler base class and the load and save protocol that wraps every
// codec call. The handler list, detection and the free entry points are in
// ImagingFileFormatRegistry.cpp.
#include "ImagingFileFormats.h"

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingUtility.h"

namespace {

// Closes a handle on the way out of a failure; the failure being handled is the one to
// report, so a second one from the close is dropped.
void CloseAfterFailure(const TIOTable& IO, TIOHandle Handle) noexcept {
  // Called only inside catch blocks, which is why it is noexcept and swallows everything.
  try {
    IO.Close(Handle);
  } catch (...) {
  }
}

std::string TrimBlanks(const std::string& Text) {
  // Only spaces and tabs count as blanks; a text of blanks alone gives an empty text.
  const size_t First = Text.find_first_not_of(" \t");
  if (First == std::string::npos) return {};
  const size_t Last = Text.find_last_not_of(" \t");
  return Text.substr(First, Last - First + 1);
}

std::string StripFolder(const std::string& FileName) {
  // The colon counts as a delimiter, so a drive prefix goes too: "C:a.gif" gives "a.gif".
  const size_t Delimiter = FileName.find_last_of("/\\:");
  return Delimiter == std::string::npos ? FileName : FileName.substr(Delimiter + 1);
}

// out.png and 1 give out001.png.
std::string NumberedFileName(const std::string& FileName, int32_t Index) {
  const std::string Ext = MaskExtension(FileName);
  // "%.3d" pads to at least three digits and never cuts: index 1234 gives out1234.png.
  return FileName.substr(0, FileName.size() - Ext.size()) + FormatText("%.3d", {Index}) + Ext;
}

} // namespace

TImageFileFormat::TImageFileFormat(TMetadata* AMetadata)
    : FMetadata(AMetadata ? AMetadata : SharedMetadata) {}

TImageFileFormat::~TImageFileFormat() = default;

// ---- Base behaviour of the virtual operations ----

void TImageFileFormat::SetUpFormat() {}

TImageFormats TImageFileFormat::QuerySupportedFormats() { return FSupportedFormats; }

bool TImageFileFormat::LoadImages(TIOHandle, TDynImageDataArray&, bool) {
  // Handlers that load override this; RaiseImagingError does not return, so no result is needed.
  RaiseImagingError("Image Format \"%s\" does not support loading images.", {FName});
}

bool TImageFileFormat::SaveImages(TIOHandle, const TDynImageDataArray&, int32_t) {
  RaiseImagingError("Image Format \"%s\" does not support saving images.", {FName});
}

void TImageFileFormat::ConvertToSaveable(TImageData&, const TImageFormatInfo&) {}

bool TImageFileFormat::IsFormatAccepted(const TImageData& Image) {
  // Goes through the virtual QuerySupportedFormats, so an override changes what is accepted
  // without changing FSupportedFormats.
  return QuerySupportedFormats().Has(Image.Format);
}

// By default no content is recognised, so the base handler never wins detection and
// LoadThroughHandle rejects every source.
bool TImageFileFormat::TestFormat(TIOHandle) { return false; }

std::unique_ptr<TAnimationFrameStream> TImageFileFormat::OpenFrameStream(const TIOTable&, TIOHandle, TCompositionRules) {
  return nullptr;
}

void TImageFileFormat::CheckOptionsValidity() {}

// ---- Names, masks, descriptions ----

void TImageFileFormat::SetMasks(const std::string& MasksText) {
  // Both lists are rebuilt from scratch on each call.
  FExtensions.clear();
  FMasks.clear();
  size_t Start = 0;
  // The test is <= so the part after the last comma is also read; Start = Size + 1 ends the loop.
  // "*.jpg, ,*.jpeg" gives two masks, the blank middle part dropped.
  while (Start <= MasksText.size()) {
    size_t Comma = MasksText.find(',', Start);
    if (Comma == std::string::npos) Comma = MasksText.size();
    // An empty mask would match every name; a stray comma must not do that.
    const std::string Mask = TrimBlanks(MasksText.substr(Start, Comma - Start));
    if (!Mask.empty()) {
      FMasks.push_back(Mask);
      const std::string Ext = MaskExtension(Mask);
      if (!Ext.empty() && Ext != "*") FExtensions.push_back(Ext);
    }
    Start = Comma + 1;
  }
}

bool TImageFileFormat::TestFileName(const std::string& FileName) const {
  // The folder is cut off first, so masks are matched against the bare name.
  const std::string Name = StripFolder(FileName);
  for (const std::string& Mask : FMasks)
    if (WildcardMatch(Name, Mask, false)) return true;
  return false;
}

bool TImageFileFormat::GetFormatDescription(TImageFormat Format, TImageFormatInfo& Info) const {
  return QueryImageFormatInfo(Format, Info);
}

std::string TImageFileFormat::FirstExtension() const { return FExtensions.empty() ? "" : FExtensions.front(); }

// ---- Load protocol ----

bool TImageFileFormat::BeginLoad(TIOHandle Handle, TDynImageDataArray& Images) {
  // Items from an earlier load are cleared so they do not mix with this one.
  if (FMetadata) FMetadata->ClearMetaItems();
  ReleaseImageDataArray(Images);
  // A null handle stops the load: LoadImages is not called and the result stays false.
  return Handle != nullptr;
}

bool TImageFileFormat::FinishLoad(TDynImageDataArray& Images, bool LoadResult) {
  if (!LoadResult) {
    ReleaseImageDataArray(Images);
    return false;
  }
  // An image list is converted only after every image checks as valid.
  const bool Result = AllImageDataValid(Images); // false for an empty list
  // A non-zero LoadOverrideFormat converts every loaded image to that format before the list is
  // returned.
  if (Result && LoadOverrideFormat != 0)
    for (TImageData& Image : Images) ConvertImageData(Image, TImageFormat(LoadOverrideFormat));
  return Result;
}

bool TImageFileFormat::LoadThroughHandle(const TIOTable& IO, const void* Name, const std::string& RejectMessage,
                                         TDynImageDataArray& Images, bool OnlyFirstLevel) {
  TIOHandle Handle = IO.Open(Name, OpenRead);
  bool Result = false;
  try {
    // A rejection becomes an exception carrying RejectMessage, so the caller reports it inside its
    // wrapping message.
    if (!TestFormat(Handle)) throw EImagingError(RejectMessage);
    // BeginLoad must run before LoadImages: it clears the metadata and the list that LoadImages
    // fills.
    if (BeginLoad(Handle, Images)) Result = FinishLoad(Images, LoadImages(Handle, Images, OnlyFirstLevel));
  } catch (...) {
    CloseAfterFailure(IO, Handle);
    throw;
  }
  IO.Close(Handle);
  return Result;
}

bool TImageFileFormat::LoadFromFile(const std::string& FileName, TDynImageDataArray& Images, bool OnlyFirstLevel) {
  // A handler that cannot load returns false without touching Images.
  if (!CanLoad()) return false;
  bool Result = false;
  try {
    UseFileIO();
    const TIOTable IO = CurrentIO();
    const std::string Reject = FormatText("File \"%s\" is not valid image in \"%s\" format.", {FileName, FName});
    Result = LoadThroughHandle(IO, FileName.c_str(), Reject, Images, OnlyFirstLevel);
  } catch (...) {
    // Released so a half-filled list cannot leak when the caller only looks at the error.
    ReleaseImageDataArray(Images);
    // Raised inside the catch block, so the failure underneath is appended after
    // ExceptionMessageJoin.
    RaiseImagingError("Error while loading images from file \"%s\" (file format: %s).", {FileName, FirstExtension()});
  }
  return Result;
}

bool TImageFileFormat::LoadFromStream(TStream* Stream, TDynImageDataArray& Images, bool OnlyFirstLevel) {
  ImagingAssert(Stream != nullptr);
  if (!CanLoad()) return false;
  // Saved so a failed load can put the stream back where it was; a successful load leaves it
  // wherever the codec stopped.
  const int64_t OldPosition = Stream->Position();
  const void* StreamAddress = Stream;
  bool Result = false;
  try {
    UseStreamIO();
    const TIOTable IO = CurrentIO();
    const std::string Reject =
        FormatText("Stream %p does not contain valid image in \"%s\" format.", {StreamAddress, FName});
    Result = LoadThroughHandle(IO, Stream, Reject, Images, OnlyFirstLevel);
  } catch (...) {
    Stream->SetPosition(OldPosition);
    ReleaseImageDataArray(Images);
    RaiseImagingError("Error while loading images from stream %p (file format: %s).",
                      {StreamAddress, FirstExtension()});
  }
  return Result;
}

bool TImageFileFormat::LoadFromMemory(const void* Data, int32_t Size, TDynImageDataArray& Images,
                                      bool OnlyFirstLevel) {
  if (!CanLoad()) return false;
  // The memory table writes only on save; a load never changes the block.
  TMemoryBlockHandle Block = MakeMemoryHandle(const_cast<void*>(Data), Size);
  bool Result = false;
  try {
    UseMemoryIO();
    const TIOTable IO = CurrentIO();
    const std::string Reject =
        FormatText("Memory %p (%d Bytes) does not contain valid image in \"%s\" format.", {Data, Size, FName});
    Result = LoadThroughHandle(IO, &Block, Reject, Images, OnlyFirstLevel);
  } catch (...) {
    ReleaseImageDataArray(Images);
    RaiseImagingError("Error while loading images from memory %p (%d Bytes) (file format: %s).",
                      {Data, Size, FirstExtension()});
  }
  return Result;
}

// ---- Save protocol ----

bool TImageFileFormat::BeginSave(const TDynImageDataArray& Images, int32_t& Index) {
  // Run first, before the list is checked, so a handler can raise on bad options even for an empty
  // list.
  CheckOptionsValidity();
  if (!CanSave() || Images.empty()) return false;
  const int32_t Count = int32_t(Images.size());
  if (!IsMultiImageFormat()) {
    // A single-image format saves one image: an index out of range becomes 0, and only that image
    // is checked.
    if (Index < 0 || Index >= Count) Index = 0;
    return IsImageDataValid(Images[size_t(Index)]);
  }
  if (Index >= Count) Index = 0;
  // With 3 images, Index -1 (or any negative) gives FFirstIdx 0, FLastIdx 2 and Index 0; Index 5
  // first becomes 0, then FFirstIdx = FLastIdx = 0. Index is a reference, so SaveImages sees the
  // adjusted value.
  if (Index < 0) {
    Index = 0;
    FFirstIdx = 0;
    FLastIdx = Count - 1;
  } else {
    FFirstIdx = FLastIdx = Index;
  }
  for (int32_t I = FFirstIdx; I <= FLastIdx; ++I)
    if (!IsImageDataValid(Images[size_t(I)])) return false;
  return true;
}

bool TImageFileFormat::SaveIndex(TIOHandle Handle, const TDynImageDataArray& Images, int32_t Index) {
  // SaveImages runs only when BeginSave accepts the index and the images it covers.
  return BeginSave(Images, Index) && SaveImages(Handle, Images, Index);
}

bool TImageFileFormat::SaveIntoOneTarget(TIOHandle Handle, const TDynImageDataArray& Images, bool OnlyFirstLevel) {
  // Index 0 saves the first image only; -1 lets a multi-image format save the whole list.
  if (OnlyFirstLevel || IsMultiImageFormat()) return SaveIndex(Handle, Images, OnlyFirstLevel ? 0 : -1);
  // A single-image format writes the images one after the other into the same target.
  for (int32_t I = 0; I < int32_t(Images.size()); ++I)
    if (!SaveIndex(Handle, Images, I)) return false;
  return true;
}

namespace {

// Opens Name with IO, runs Save on the handle and closes it, also when Save fails.
template <class TSave> bool SaveThroughHandle(const TIOTable& IO, const void* Name, TIOOpenMode Mode, TSave Save) {
  // Same open, run and close shape as the load, with the close failure dropped in favour of the
  // save failure.
  TIOHandle Handle = IO.Open(Name, Mode);
  bool Result;
  try {
    Result = Save(Handle);
  } catch (...) {
    CloseAfterFailure(IO, Handle);
    throw;
  }
  IO.Close(Handle);
  return Result;
}

} // namespace

bool TImageFileFormat::SaveToFile(const std::string& FileName, const TDynImageDataArray& Images, bool OnlyFirstLevel) {
  // Checked before anything is opened, so an invalid list returns false with no file made.
  if (!CanSave() || !AllImageDataValid(Images)) return false;
  try {
    UseFileIO();
    const TIOTable IO = CurrentIO();
    // A one-image list goes to a single-image format with Index -1, which BeginSave turns into 0.
    if (IsMultiImageFormat() || OnlyFirstLevel || Images.size() == 1) {
      const int32_t Index = OnlyFirstLevel ? 0 : -1;
      return SaveThroughHandle(IO, FileName.c_str(), SaveOpenMode(),
                               [&](TIOHandle Handle) { return SaveIndex(Handle, Images, Index); });
    }
    // A single-image format cannot hold the list: one numbered file per image.
    for (int32_t I = 0; I < int32_t(Images.size()); ++I) {
      const std::string Name = NumberedFileName(FileName, I);
      if (!SaveThroughHandle(IO, Name.c_str(), SaveOpenMode(),
                             [&](TIOHandle Handle) { return SaveIndex(Handle, Images, I); }))
        return false;
    }
    return true;
  } catch (...) {
    // PrefixCurrentException rethrows, so no result is needed after the catch.
    PrefixCurrentException("Error while saving images to file \"%s\" (file format: %s).", {FileName, FirstExtension()});
  }
}

bool TImageFileFormat::SaveToStream(TStream* Stream, const TDynImageDataArray& Images, bool OnlyFirstLevel) {
  ImagingAssert(Stream != nullptr);
  if (!CanSave() || !AllImageDataValid(Images)) return false;
  const int64_t OldPosition = Stream->Position();
  try {
    UseStreamIO();
    const TIOTable IO = CurrentIO();
    return SaveThroughHandle(IO, Stream, SaveOpenMode(),
                             [&](TIOHandle Handle) { return SaveIntoOneTarget(Handle, Images, OnlyFirstLevel); });
  } catch (...) {
    // The stream is put back to where the save started before the error goes on.
    Stream->SetPosition(OldPosition);
    PrefixCurrentException("Error while saving images to stream %p (file format: %s).",
                           {static_cast<const void*>(Stream), FirstExtension()});
  }
}

bool TImageFileFormat::SaveToMemory(void* Data, int32_t& Size, const TDynImageDataArray& Images,
                                    bool OnlyFirstLevel) {
  if (!CanSave() || !AllImageDataValid(Images)) return false;
  // Size gives the room in Data when the call starts; the same variable receives the written
  // length below.
  TMemoryBlockHandle Block = MakeMemoryHandle(Data, Size);
  try {
    UseMemoryIO();
    const TIOTable IO = CurrentIO();
    const bool Result = SaveThroughHandle(IO, &Block, SaveOpenMode(),
                                          [&](TIOHandle Handle) { return SaveIntoOneTarget(Handle, Images, OnlyFirstLevel); });
    // The block's position after the save is the number of bytes written; it is stored also when
    // the save returns false, and left as it was when the save throws.
    Size = Block.Position;
    return Result;
  } catch (...) {
    PrefixCurrentException("Error while saving images to memory %p (%d Bytes) (file format: %s).",
                           {static_cast<const void*>(Data), Size, FirstExtension()});
  }
}

// ---- Writable copies for the codecs ----

bool TImageFileFormat::MakeCompatible(const TImageData& Image, TImageData& Compatible, bool& MustBeFreed) {
  // Reset first so the catch below and the caller never see a stale image.
  Compatible = TImageData{};
  MustBeFreed = false;
  auto ConvertForSaving = [&]() {
    TImageFormatInfo Info{};
    // The description is of the format Compatible has now, after any override conversion; the base
    // ConvertToSaveable does nothing, so an image stays rejected unless the handler overrides it.
    GetFormatDescription(Compatible.Format, Info);
    ConvertToSaveable(Compatible, Info);
  };
  bool Result;
  try {
    // With an override the image is always cloned and converted, and only if that format is
    // refused is the handler's own conversion tried on top.
    if (SaveOverrideFormat != 0) {
      CloneImageData(Image, Compatible);
      ConvertImageData(Compatible, TImageFormat(SaveOverrideFormat));
      Result = IsFormatAccepted(Compatible);
      if (!Result) {
        ConvertForSaving();
        Result = IsFormatAccepted(Compatible);
      }
    } else if (IsFormatAccepted(Image)) {
      // An accepted image is shared, not copied: Compatible points at Image's buffers and must not
      // be released.
      Compatible = Image;
      Result = true;
    } else {
      CloneImageData(Image, Compatible);
      ConvertForSaving();
      Result = IsFormatAccepted(Compatible);
    }
  } catch (...) {
    // Only a clone owns its bits; a Compatible sharing Image's buffers is left alone.
    if (Compatible.Bits != Image.Bits) ReleaseImageData(Compatible);
    throw;
  }
  // Owning is judged by the buffer pointer: a clone always has bits of its own, a shared copy has
  // Image's.
  MustBeFreed = Compatible.Bits != Image.Bits;
  // A clone that could not be made acceptable is of no use to the caller, and callers skip
  // such images without releasing them; release it here so it cannot leak.
  if (!Result && MustBeFreed) {
    ReleaseImageData(Compatible);
    MustBeFreed = false;
  }
  return Result;
}
