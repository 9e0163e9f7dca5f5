// Numeric options bound to 32-bit variables, and the metadata store that carries per-file
// facts (loop count, frame delays, pixel size) between codecs and their callers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ImagingErrors.h"

// Option ids. Handler options are bound to handler fields, the rest to the globals below.
constexpr int32_t PngPreFilterOption = 25;
constexpr int32_t PngCompressLevelOption = 26;
constexpr int32_t PngLoadAnimatedOption = 27;
constexpr int32_t PngZLibStrategyOption = 28;
constexpr int32_t GifLoadAnimatedOption = 56;
constexpr int32_t GifCompositionRulesOption = 57; // 0 library rules, 1 browser rules
constexpr int32_t GifSaveTransparencyOption = 58;
constexpr int32_t ReductionMaskOption = 128;
constexpr int32_t LoadFormatOption = 129;
constexpr int32_t SaveFormatOption = 130;
constexpr int32_t MipMapFilterOption = 131;
constexpr int32_t BinaryThresholdOption = 132;
constexpr int32_t MaxPixelCountOption = 133;

// What reading an id without a variable yields (0x80000001, not INT32_MIN).
constexpr int32_t InvalidOptionValue = -2147483647;
// Booleans are stored as 32-bit values: 0 is false, anything else true; true is written as -1.
constexpr int32_t OptionTrue = -1;

// Framework globals, registered under the ids above by RegisterGlobalOptions.
extern int32_t ReductionMask;      // 255
extern int32_t LoadOverrideFormat; // 0: keep the loaded format
extern int32_t SaveOverrideFormat; // 0: keep the saved format
extern int32_t MipMapFilter;       // 1
extern int32_t BinaryThreshold;    // 128
// Largest image (width x height) a decoder may allocate, and the most pixels the frames of one
// animation load may hold together (raw frames and composed frames each). A few bytes of header
// can claim a 65535 x 65535 canvas or thousands of empty frames; without a limit a tiny file
// could make us allocate gigabytes.
extern int32_t MaxPixelCount; // 2^28

bool RegisterOptionVariable(int32_t Id, int32_t* Variable);
int32_t ReadOption(int32_t Id);
// Registers the framework globals in id order (start-up).
void RegisterGlobalOptions();
// Releases the option registry and the option stack (shutdown).
void FreeOptions();
// Current length of the option registry (0 before the first registration).
size_t OptionRegistryLength();

// Raises EPixelLimitExceeded when an image of Width x Height exceeds MaxPixelCount, and
// EImagingError for a negative size. What names the image in the message, e.g. "GIF frame".
void CheckPixelCountLimit(int64_t Width, int64_t Height, const std::string& What = "Image");
// Raises EPixelLimitExceeded for Pixels above MaxPixelCount; Refusal, formatted with Args, says
// what would hold them, up to the limit's name ("... exceeds the pixel-count limit of %.0n pixels").
[[noreturn]] void RaisePixelLimitExceeded(const std::string& Refusal, TFormatArgs Args, double Pixels);

// Saves and restores all option values at once; eight slots.
class TOptionStack {
public:
  bool Push();
  bool Pop();
  int32_t Position() const { return FPosition; }

private:
  static constexpr int32_t SlotCount = 8;
  std::vector<int32_t> FStack[SlotCount];
  int32_t FPosition = -1;
};
extern TOptionStack* OptionStack;

using TMetadataValue = std::variant<std::monostate, int32_t, uint32_t, double>;

// Null-aware helpers for reading metadata values.
bool IsNullValue(const TMetadataValue& Value);
// The value as a double (null reads as 0).
double MetaValueAsDouble(const TMetadataValue& Value);
int64_t MetaValueAsInt(const TMetadataValue& Value);

struct TMetadataItem {
  std::string Id;
  int32_t ImageIndex = 0;
  TMetadataValue Value;
};

enum TResolutionUnit : int32_t { ruSizeInMicroMeters = 0, ruDpi = 1, ruDpm = 2, ruDpcm = 3 };

// Two lists keyed by GetMetaItemName, compared without regard to case: what the last load
// found and what the next save should write.
class TMetadata {
public:
  void SetMetaItem(const std::string& Id, const TMetadataValue& Value, int32_t ImageIndex = 0);
  void SetMetaItemForSaving(const std::string& Id, const TMetadataValue& Value, int32_t ImageIndex = 0);
  bool HasMetaItem(const std::string& Id, int32_t ImageIndex = 0) const;
  bool HasMetaItemForSaving(const std::string& Id, int32_t ImageIndex = 0) const;
  void ClearMetaItems();
  void ClearMetaItemsForSaving();
  static std::string GetMetaItemName(const std::string& Id, int32_t ImageIndex);
  void CopyLoadedMetaItemsForSaving();
  bool GetPhysicalPixelSize(TResolutionUnit ResUnit, float& XSize, float& YSize, bool MetaForSave = false,
                            int32_t ImageIndex = 0) const;
  void SetPhysicalPixelSize(TResolutionUnit ResUnit, float XSize, float YSize, bool MetaForSave = false,
                            int32_t ImageIndex = 0);
  TMetadataValue GetMetaById(const std::string& Id) const;
  TMetadataValue GetMetaByIdMulti(const std::string& Id, int32_t ImageIndex) const;
  TMetadataValue GetSaveMetaById(const std::string& Id) const;
  TMetadataValue GetSaveMetaByIdMulti(const std::string& Id, int32_t ImageIndex) const;
  // The Index-th item of the load list in key order.
  TMetadataItem GetMetaByIdx(int32_t Index) const;
  int32_t MetaItemCount() const { return int32_t(FLoadMetaItems.size()); }

  TMetadataValue MetaItems(const std::string& Id) const { return GetMetaById(Id); }
  TMetadataValue MetaItemsMulti(const std::string& Id, int32_t ImageIndex) const {
    return GetMetaByIdMulti(Id, ImageIndex);
  }
  TMetadataItem MetaItemsByIdx(int32_t Index) const { return GetMetaByIdx(Index); }
  TMetadataValue MetaItemsForSaving(const std::string& Id) const { return GetSaveMetaById(Id); }
  TMetadataValue MetaItemsForSavingMulti(const std::string& Id, int32_t ImageIndex) const {
    return GetSaveMetaByIdMulti(Id, ImageIndex);
  }

private:
  struct TCaseInsensitiveLess {
    bool operator()(const std::string& A, const std::string& B) const;
  };
  using TItemList = std::map<std::string, TMetadataItem, TCaseInsensitiveLess>;
  static void SetItem(TItemList& List, const std::string& Id, const TMetadataValue& Value, int32_t ImageIndex);
  static TMetadataValue Lookup(const TItemList& List, const std::string& Key);
  TItemList FLoadMetaItems;
  TItemList FSaveMetaItems;
};

// The one metadata store every handler uses; created and destroyed by the file-format framework.
extern TMetadata* SharedMetadata;
