// The file-format framework: the base class of every codec handler, the ordered list of
// registered handlers, format detection, and the load and save entry points that run the fixed
// protocol around each codec call (choose the I/O table, open, test, clear metadata, call the
// codec, validate, close, wrap failures into one message naming the file and format).
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ImagingFrameStream.h"
#include "ImagingIO.h"
#include "ImagingOptions.h"
#include "ImagingStreams.h"
#include "ImagingTypes.h"

enum TFileFormatFeature : int32_t {
  ffLoad = 0,          // required by the load methods
  ffSave = 1,          // required by the save methods
  ffMultiImage = 2,    // one file holds several images
  ffReadOnSave = 3,    // carried without effect
  ffProgress = 4,      // carried without effect
  ffReadScanlines = 5, // carried without effect
};

class TFileFormatFeatures {
public:
  TFileFormatFeatures() = default;
  TFileFormatFeatures(std::initializer_list<TFileFormatFeature> Features) {
    for (TFileFormatFeature F : Features) Include(F);
  }
  bool Has(TFileFormatFeature F) const { return (FBits >> int32_t(F)) & 1u; }
  void Include(TFileFormatFeature F) { FBits |= 1u << int32_t(F); }
  void Exclude(TFileFormatFeature F) { FBits &= ~(1u << int32_t(F)); }

private:
  uint32_t FBits = 0;
};

// A set of pixel formats with room for the values 0..207; anything else is never a member.
class TImageFormats {
public:
  static constexpr int32_t Capacity = 208;
  TImageFormats() = default;
  TImageFormats(std::initializer_list<TImageFormat> Formats) {
    for (TImageFormat F : Formats) Include(F);
  }
  bool Has(TImageFormat F) const {
    const int32_t V = int32_t(F);
    return V >= 0 && V < Capacity && FBits.test(size_t(V));
  }
  void Include(TImageFormat F) {
    const int32_t V = int32_t(F);
    if (V >= 0 && V < Capacity) FBits.set(size_t(V));
  }
  void Exclude(TImageFormat F) {
    const int32_t V = int32_t(F);
    if (V >= 0 && V < Capacity) FBits.reset(size_t(V));
  }
  bool Empty() const { return FBits.none(); }

private:
  std::bitset<Capacity> FBits;
};

class TImageFileFormat;
// The "class reference" of a handler: a factory that creates and sets up one handler.
using TFileFormatClass = std::unique_ptr<TImageFileFormat> (*)(TMetadata* AMetadata);

// Base class of the codec handlers. A handler lives for the whole run and is reused by every
// load and save; per-call state lives in the handle and in FFirstIdx/FLastIdx.
//
// Construction is two-phase because a C++ constructor cannot reach the derived SetUpFormat:
// create handlers with TImageFileFormat::Create<T>() (or register them with
// RegisterFileFormat<T>()), which constructs and then calls SetUpFormat. A handler class needs a
// public constructor taking TMetadata* (`using TImageFileFormat::TImageFileFormat;` will do).
class TImageFileFormat {
public:
  // Takes AMetadata as the metadata store, or SharedMetadata when none is given.
  explicit TImageFileFormat(TMetadata* AMetadata = nullptr);
  virtual ~TImageFileFormat();
  TImageFileFormat(const TImageFileFormat&) = delete;
  TImageFileFormat& operator=(const TImageFileFormat&) = delete;

  template <class TFormat> static std::unique_ptr<TFormat> Create(TMetadata* AMetadata = nullptr) {
    std::unique_ptr<TFormat> Format = std::make_unique<TFormat>(AMetadata);
    static_cast<TImageFileFormat&>(*Format).SetUpFormat();
    return Format;
  }

  // The protocol entry points. OnlyFirstLevel asks for the first image only: codecs may honour
  // it when loading, the framework honours it when saving.
  bool LoadFromFile(const std::string& FileName, TDynImageDataArray& Images, bool OnlyFirstLevel = false);
  // On failure the stream is put back where it was and Images is released.
  bool LoadFromStream(TStream* Stream, TDynImageDataArray& Images, bool OnlyFirstLevel = false);
  bool LoadFromMemory(const void* Data, int32_t Size, TDynImageDataArray& Images, bool OnlyFirstLevel = false);
  // Several images in a single-image format go to numbered files: out.png -> out000.png, ...
  bool SaveToFile(const std::string& FileName, const TDynImageDataArray& Images, bool OnlyFirstLevel = false);
  bool SaveToStream(TStream* Stream, const TDynImageDataArray& Images, bool OnlyFirstLevel = false);
  // Size: the block's size in, the number of bytes written out.
  bool SaveToMemory(void* Data, int32_t& Size, const TDynImageDataArray& Images, bool OnlyFirstLevel = false);

  // Gives the codecs' SaveImages an image they can write. Compatible shares Image's buffers
  // when Image is accepted as it is (MustBeFreed false); otherwise it is a converted clone that
  // the caller must release (MustBeFreed true). False when no acceptable form was reached.
  bool MakeCompatible(const TImageData& Image, TImageData& Compatible, bool& MustBeFreed);
  // The name (folder stripped) matches one of the masks, ignoring case.
  bool TestFileName(const std::string& FileName) const;

  // Content test. Must leave the handle's position where it found it.
  virtual bool TestFormat(TIOHandle Handle);
  // The frames of the data at Handle (read through IO, which must stay open while the stream is
  // used), composed one at a time under Rules; null for a handler that loads whole images only.
  // Raises EImagingError when the data is not of the handler's format.
  virtual std::unique_ptr<TAnimationFrameStream> OpenFrameStream(const TIOTable& IO, TIOHandle Handle,
                                                                  TCompositionRules Rules);

  const std::string& Name() const { return FName; }
  bool CanLoad() const { return FFeatures.Has(ffLoad); }
  bool CanSave() const { return FFeatures.Has(ffSave); }
  bool IsMultiImageFormat() const { return FFeatures.Has(ffMultiImage); }
  TFileFormatFeatures Features() const { return FFeatures; }
  // Extensions keep their leading dot: ".png".
  const std::vector<std::string>& Extensions() const { return FExtensions; }
  const std::vector<std::string>& Masks() const { return FMasks; }
  TImageFormats SupportedFormats() { return QuerySupportedFormats(); }
  TMetadata* Metadata() const { return FMetadata; }

protected:
  // The virtual operations, in slot order.
  // Sets name, features, masks, supported formats and own fields, and registers options.
  virtual void SetUpFormat();
  virtual TImageFormats QuerySupportedFormats();
  // Fills Images (already empty) from Handle; the base raises "does not support loading".
  virtual bool LoadImages(TIOHandle Handle, TDynImageDataArray& Images, bool OnlyFirstLevel);
  // Writes the image at Index (single-image formats) or FFirstIdx..FLastIdx (multi-image
  // formats); the base raises "does not support saving".
  virtual bool SaveImages(TIOHandle Handle, const TDynImageDataArray& Images, int32_t Index);
  // Converts Image (whose format is described by Info) into something the handler can write.
  virtual void ConvertToSaveable(TImageData& Image, const TImageFormatInfo& Info);
  virtual bool IsFormatAccepted(const TImageData& Image);
  // Handlers put out-of-range option values back into range here; runs before every save.
  virtual void CheckOptionsValidity();

  // Protocol steps.
  bool BeginLoad(TIOHandle Handle, TDynImageDataArray& Images);
  bool FinishLoad(TDynImageDataArray& Images, bool LoadResult);
  // Validates Images and chooses what the save writes: Index for single-image formats,
  // FFirstIdx..FLastIdx for multi-image ones (a negative Index selects all images).
  bool BeginSave(const TDynImageDataArray& Images, int32_t& Index);
  // Comma-separated masks, "*.png,*.apng"; derives FExtensions from them.
  void SetMasks(const std::string& MasksText);
  bool GetFormatDescription(TImageFormat Format, TImageFormatInfo& Info) const;
  TIOOpenMode SaveOpenMode() const { return OpenCreate; }

  std::vector<std::string> FExtensions;
  std::vector<std::string> FMasks;
  std::string FName = "Unknown and unsupported format";
  TFileFormatFeatures FFeatures;
  TImageFormats FSupportedFormats;
  int32_t FFirstIdx = 0;
  int32_t FLastIdx = 0;
  TMetadata* FMetadata = nullptr; // not owned

private:
  // Open, content test (RejectMessage when it fails), BeginLoad, LoadImages, FinishLoad, close.
  bool LoadThroughHandle(const TIOTable& IO, const void* Name, const std::string& RejectMessage,
                         TDynImageDataArray& Images, bool OnlyFirstLevel);
  // Stream and memory saves: everything goes to the one open handle.
  bool SaveIntoOneTarget(TIOHandle Handle, const TDynImageDataArray& Images, bool OnlyFirstLevel);
  // One BeginSave/SaveImages pair on an open handle.
  bool SaveIndex(TIOHandle Handle, const TDynImageDataArray& Images, int32_t Index);
  // The first extension, or "" when the handler has none; named in error messages.
  std::string FirstExtension() const;
};

// The factory stored for T by RegisterFileFormat<T>().
template <class TFormat> std::unique_ptr<TImageFileFormat> FileFormatClassOf(TMetadata* AMetadata) {
  return TImageFileFormat::Create<TFormat>(AMetadata);
}

// The registered handlers in registration order, owned by the list.
using TFileFormatList = std::vector<std::unique_ptr<TImageFileFormat>>;
extern TFileFormatList FileFormatList;

// Creates one handler (on the shared metadata store) and appends it to FileFormatList; creates
// SharedMetadata if it does not exist yet.
void RegisterFileFormat(TFileFormatClass AClass);
template <class TFormat> void RegisterFileFormat() { RegisterFileFormat(&FileFormatClassOf<TFormat>); }

// Both search from the last registered handler to the first.
TImageFileFormat* FindFormatByExtension(const std::string& Ext); // ".png", case ignored
TImageFileFormat* FindFormatForFileName(const std::string& FileName);

// The first extension of the handler recognising the data, or "" when none does. The file
// variant prefers a handler whose mask matches the name and whose content test passes, then
// takes the first whose content test passes. A file that cannot be opened raises EFOpenError.
std::string DetectFileFormat(const std::string& FileName);
// Content test only, from the stream's current position (left unchanged).
std::string DetectStreamFormat(TStream* Stream);
// The handler recognising the data at Handle (read through IO from its current position, which
// is kept), preferring one whose mask matches NameHint as DetectFileFormat does; null when none
// does. Detecting on a handle the caller keeps lets the same bytes be read once for detection and
// decoding.
TImageFileFormat* DetectHandleFormat(const TIOTable& IO, TIOHandle Handle, const std::string& NameHint);

// All return false when no handler recognises the data (the target is left as it was); every
// failure inside a handler arrives as one exception with a message naming file and format.
bool LoadImageDataFromFile(const std::string& FileName, TImageData& Image);
bool LoadImageDataFromStream(TStream* Stream, TImageData& Image);
bool LoadImageDataArrayFromFile(const std::string& FileName, TDynImageDataArray& Images);
bool LoadImageDataArrayFromStream(TStream* Stream, TDynImageDataArray& Images);
// The file name's extension picks the handler.
bool SaveImageDataToFile(const std::string& FileName, const TImageData& Image);
bool SaveImageDataToStream(const std::string& Ext, TStream* Stream, const TImageData& Image);
bool SaveImageDataArrayToFile(const std::string& FileName, const TDynImageDataArray& Images);
bool SaveImageDataArrayToStream(const std::string& Ext, TStream* Stream, const TDynImageDataArray& Images);

// Releases every record and empties the list.
void ReleaseImageDataArray(TDynImageDataArray& Images);

// Start-up (creates SharedMetadata if no codec registered yet) and shutdown (destroys the
// handlers, the list and SharedMetadata).
void InitFileFormatFramework();
void FreeFileFormatFramework();
