/*
 * Maps option ids to the int32 variables that hold their values, so an option can be read by id
 * and all options can be saved or restored together through the option stack. The first
 * RegisterOptionVariable call creates both the registry and the stack, and FreeOptions deletes
 * both. ReadOption and TOptionStack reach the values only through the registered pointers. The
 * file also holds the pixel-count guard against oversized headers, and a metadata store made of
 * two case-insensitive maps: items found by the last load and items the next save should write.
 * Physical pixel sizes are stored in micrometres and converted to and from resolution units.
 */
#include "ImagingOptions.h"

#include <cctype>

#include "ImagingErrors.h"
#include "ImagingUtility.h"

int32_t ReductionMask = 255;
int32_t LoadOverrideFormat = 0;
int32_t SaveOverrideFormat = 0;
int32_t MipMapFilter = 1;
int32_t BinaryThreshold = 128;
// 2^28 = 268435456 pixels, for example 16384 x 16384.
int32_t MaxPixelCount = 1 << 28;

TOptionStack* OptionStack = nullptr;
TMetadata* SharedMetadata = nullptr;

namespace {

using TOptionArray = std::vector<int32_t*>;
// Indexed by option id; a null entry means no variable is bound to that id.
TOptionArray* OptionRegistry = nullptr;

constexpr size_t InitialOptionCount = 256;

} // namespace

bool RegisterOptionVariable(int32_t Id, int32_t* Variable) {
  if (!OptionRegistry) {
    // OptionStack stays null until this first registration, which also gives the registry 256
    // empty slots.
    OptionRegistry = new TOptionArray(InitialOptionCount, nullptr);
    OptionStack = new TOptionStack;
  }
  ImagingAssert(Variable != nullptr);
  // An id past the end grows the registry with 256 spare slots, so id 300 makes it 556 long.
  if (Id >= 0 && size_t(Id) >= OptionRegistry->size()) OptionRegistry->resize(size_t(Id) + 256, nullptr);
  // A negative id registers nothing and reports false.
  if (Id < 0) return false;
  (*OptionRegistry)[size_t(Id)] = Variable;
  return true;
}

// Returns InvalidOptionValue for a negative id, an id past the end, an unbound id, or any id
// before the first registration.
int32_t ReadOption(int32_t Id) {
  if (OptionRegistry && Id >= 0 && size_t(Id) < OptionRegistry->size() && (*OptionRegistry)[size_t(Id)])
    return *(*OptionRegistry)[size_t(Id)];
  return InvalidOptionValue;
}

size_t OptionRegistryLength() { return OptionRegistry ? OptionRegistry->size() : 0; }

void RegisterGlobalOptions() {
  RegisterOptionVariable(ReductionMaskOption, &ReductionMask);
  RegisterOptionVariable(LoadFormatOption, &LoadOverrideFormat);
  RegisterOptionVariable(SaveFormatOption, &SaveOverrideFormat);
  RegisterOptionVariable(MipMapFilterOption, &MipMapFilter);
  RegisterOptionVariable(BinaryThresholdOption, &BinaryThreshold);
  RegisterOptionVariable(MaxPixelCountOption, &MaxPixelCount);
}

void FreeOptions() {
  FreeAndClear(OptionStack);
  FreeAndClear(OptionRegistry);
}

// A negative size is reported as invalid before the limit is checked.
void CheckPixelCountLimit(int64_t Width, int64_t Height, const std::string& What) {
  if (Width < 0 || Height < 0)
    RaiseImagingError("%s has an invalid size of %d x %d pixels.", {What, Width, Height});
  // With integer division, Height > Limit / Width holds exactly when Width * Height > Limit. With
  // the default limit of 268435456 and Width 65535, Limit / Width is 4096. A height of 4096
  // (268431360 pixels) therefore passes, and 4097 raises. A zero width never raises.
  const int64_t Limit = MaxPixelCount;
  // Compare without forming the product, which may not fit in 64 bits for absurd headers.
  if (Width != 0 && Height > Limit / Width)
    RaisePixelLimitExceeded("%s of %d x %d pixels (%.0n pixels) exceeds the pixel-count limit of %.0n pixels",
                            {What, Width, Height, double(Width) * double(Height), double(Limit)},
                            double(Width) * double(Height));
}

void RaisePixelLimitExceeded(const std::string& Refusal, TFormatArgs Args, double Pixels) {
  throw EPixelLimitExceeded(FormatText(Refusal, Args), Pixels, MaxPixelCount);
}

// Snapshots every registered variable into the next slot, storing 0 for unbound ids. Positions run
// from -1 (empty) to 7, so a ninth Push returns false and changes nothing.
bool TOptionStack::Push() {
  if (FPosition > SlotCount - 2) return false;
  ++FPosition;
  std::vector<int32_t>& Slot = FStack[FPosition];
  const size_t Length = OptionRegistryLength();
  Slot.assign(Length, 0);
  for (size_t Id = 0; Id < Length; ++Id)
    if ((*OptionRegistry)[Id]) Slot[Id] = *(*OptionRegistry)[Id];
  return true;
}

// Writes the top slot back through the registered pointers and removes it; returns false when
// nothing has been pushed.
bool TOptionStack::Pop() {
  if (FPosition < 0) return false;
  const std::vector<int32_t>& Slot = FStack[FPosition];
  if (OptionRegistry) {
    // The registry takes back the length it had at Push time, so only ids that existed then are
    // written back.
    OptionRegistry->resize(Slot.size(), nullptr);
    for (size_t Id = 0; Id < Slot.size(); ++Id)
      if ((*OptionRegistry)[Id]) *(*OptionRegistry)[Id] = Slot[Id];
  }
  --FPosition;
  return true;
}

// Null is the monostate alternative, held by a default-constructed TMetadataValue and returned by
// Lookup for a missing key.
bool IsNullValue(const TMetadataValue& Value) { return std::holds_alternative<std::monostate>(Value); }

double MetaValueAsDouble(const TMetadataValue& Value) {
  if (auto V = std::get_if<int32_t>(&Value)) return *V;
  if (auto V = std::get_if<uint32_t>(&Value)) return *V;
  if (auto V = std::get_if<double>(&Value)) return *V;
  return 0;
}

// The cast truncates doubles toward zero, so 2.9 gives 2 and -2.9 gives -2; null gives 0.
int64_t MetaValueAsInt(const TMetadataValue& Value) {
  if (auto V = std::get_if<int32_t>(&Value)) return *V;
  if (auto V = std::get_if<uint32_t>(&Value)) return *V;
  if (auto V = std::get_if<double>(&Value)) return int64_t(*V);
  return 0;
}

// Orders by upper-cased bytes, then by length, so "abc" < "ABCD". Keys differing only in case are
// equivalent and share one map entry.
bool TMetadata::TCaseInsensitiveLess::operator()(const std::string& A, const std::string& B) const {
  const size_t Count = A.size() < B.size() ? A.size() : B.size();
  for (size_t I = 0; I < Count; ++I) {
    const int CA = std::toupper(static_cast<unsigned char>(A[I]));
    const int CB = std::toupper(static_cast<unsigned char>(B[I]));
    if (CA != CB) return CA < CB;
  }
  return A.size() < B.size();
}

// Image 0 uses the bare id and other images append "/index", so ("PhysicalPixelSizeX", 2) becomes
// "PhysicalPixelSizeX/2".
std::string TMetadata::GetMetaItemName(const std::string& Id, int32_t ImageIndex) {
  return ImageIndex == 0 ? Id : Id + "/" + std::to_string(ImageIndex);
}

void TMetadata::SetItem(TItemList& List, const std::string& Id, const TMetadataValue& Value, int32_t ImageIndex) {
  const std::string Key = GetMetaItemName(Id, ImageIndex);
  auto Found = List.find(Key);
  // An existing entry keeps its stored Id and ImageIndex, letter case included; only its value
  // changes.
  if (Found != List.end())
    Found->second.Value = Value;
  else
    List.emplace(Key, TMetadataItem{Id, ImageIndex, Value});
}

TMetadataValue TMetadata::Lookup(const TItemList& List, const std::string& Key) {
  auto Found = List.find(Key);
  return Found == List.end() ? TMetadataValue{} : Found->second.Value;
}

void TMetadata::SetMetaItem(const std::string& Id, const TMetadataValue& Value, int32_t ImageIndex) {
  SetItem(FLoadMetaItems, Id, Value, ImageIndex);
}

void TMetadata::SetMetaItemForSaving(const std::string& Id, const TMetadataValue& Value, int32_t ImageIndex) {
  SetItem(FSaveMetaItems, Id, Value, ImageIndex);
}

bool TMetadata::HasMetaItem(const std::string& Id, int32_t ImageIndex) const {
  return !IsNullValue(GetMetaByIdMulti(Id, ImageIndex));
}

bool TMetadata::HasMetaItemForSaving(const std::string& Id, int32_t ImageIndex) const {
  return !IsNullValue(GetSaveMetaByIdMulti(Id, ImageIndex));
}

void TMetadata::ClearMetaItems() { FLoadMetaItems.clear(); }
void TMetadata::ClearMetaItemsForSaving() { FSaveMetaItems.clear(); }

// Replaces the whole save list with a copy of the load list, discarding any save items set
// earlier.
void TMetadata::CopyLoadedMetaItemsForSaving() { FSaveMetaItems = FLoadMetaItems; }

// The Id itself is the key, which matches the image-0 key used by GetMetaByIdMulti.
TMetadataValue TMetadata::GetMetaById(const std::string& Id) const { return Lookup(FLoadMetaItems, Id); }
TMetadataValue TMetadata::GetMetaByIdMulti(const std::string& Id, int32_t ImageIndex) const {
  return Lookup(FLoadMetaItems, GetMetaItemName(Id, ImageIndex));
}
TMetadataValue TMetadata::GetSaveMetaById(const std::string& Id) const { return Lookup(FSaveMetaItems, Id); }
TMetadataValue TMetadata::GetSaveMetaByIdMulti(const std::string& Id, int32_t ImageIndex) const {
  return Lookup(FSaveMetaItems, GetMetaItemName(Id, ImageIndex));
}

// Walks the map from its start, so this takes Index steps; items come in the case-insensitive key
// order.
TMetadataItem TMetadata::GetMetaByIdx(int32_t Index) const {
  ImagingAssert(Index >= 0 && Index < MetaItemCount());
  auto It = FLoadMetaItems.begin();
  std::advance(It, Index);
  return It->second;
}

namespace {

// Micrometres per pixel <-> the unit; each conversion is its own reciprocal.
float ConvertResolution(TResolutionUnit Unit, float Value) {
  switch (Unit) {
  // 300 dpi gives 25400 / 300 = 84.67 micrometres per pixel, and 25400 / 84.67 gives 300 back.
  case ruDpi: return 25400.0f / Value;
  case ruDpm: return 1000000.0f / Value;
  case ruDpcm: return 10000.0f / Value;
  // ruSizeInMicroMeters, like any other unit, passes the value through unchanged.
  default: return Value;
  }
}

} // namespace

void TMetadata::SetPhysicalPixelSize(TResolutionUnit ResUnit, float XSize, float YSize, bool MetaForSave,
                                     int32_t ImageIndex) {
  // Values are always stored as doubles in micrometres, whatever unit the caller passes.
  TItemList& List = MetaForSave ? FSaveMetaItems : FLoadMetaItems;
  SetItem(List, "PhysicalPixelSizeX", double(ConvertResolution(ResUnit, XSize)), ImageIndex);
  SetItem(List, "PhysicalPixelSizeY", double(ConvertResolution(ResUnit, YSize)), ImageIndex);
}

bool TMetadata::GetPhysicalPixelSize(TResolutionUnit ResUnit, float& XSize, float& YSize, bool MetaForSave,
                                     int32_t ImageIndex) const {
  const TItemList& List = MetaForSave ? FSaveMetaItems : FLoadMetaItems;
  const TMetadataValue X = Lookup(List, GetMetaItemName("PhysicalPixelSizeX", ImageIndex));
  const TMetadataValue Y = Lookup(List, GetMetaItemName("PhysicalPixelSizeY", ImageIndex));
  // -1 marks a missing axis. When only one axis is stored the other copies it, so a lone X of
  // 84.67 yields square pixels.
  XSize = -1;
  YSize = -1;
  // Both sizes stay at -1 when neither axis is stored.
  if (IsNullValue(X) && IsNullValue(Y)) return false;
  if (!IsNullValue(X)) XSize = float(MetaValueAsDouble(X));
  if (!IsNullValue(Y)) YSize = float(MetaValueAsDouble(Y));
  if (XSize < 0) XSize = YSize;
  if (YSize < 0) YSize = XSize;
  XSize = ConvertResolution(ResUnit, XSize);
  YSize = ConvertResolution(ResUnit, YSize);
  return true;
}
