// TMultiImage (declared in ImagingClasses.h): a list of owned image records with one current.
#include <algorithm>

#include "ImagingClasses.h"
#include "ImagingFileFormats.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"

namespace {

// Side length in pixels of the images made by MakePlaceholder, which fill slots that have no valid
// source: invalid records in AssignFromArray and new slots in SetImageCount.
constexpr int32_t PlaceholderSize = 16;

// CreateImageData treats Default as A8R8G8B8, so each placeholder is a zero-filled 16x16 A8R8G8B8
// image. Any image Record held is released first.
void MakePlaceholder(TImageData& Record) {
  CreateImageData(PlaceholderSize, PlaceholderSize, TImageFormat::Default, Record);
}

} // namespace

// SyncImageData on the empty list sets FActiveImage to -1 and FPData to null.
TMultiImage::TMultiImage() { SyncImageData(); }

TMultiImage::~TMultiImage() { ReleaseAll(); }

// InsertRecords does not select a current image: after the constructor FActiveImage is -1, so the
// current image stays null until SetActiveImage(0). When ImageCount <= 0, InsertRecords does
// nothing and the list stays empty.
std::unique_ptr<TMultiImage> TMultiImage::CreateFromParams(int32_t AWidth, int32_t AHeight, TImageFormat Format,
                                                           int32_t ImageCount) {
  auto Result = std::make_unique<TMultiImage>();
  Result->InsertRecords(0, ImageCount,
                        [&](int32_t, TImageData& Record) { CreateImageData(AWidth, AHeight, Format, Record); });
  if (ImageCount > 0) Result->SetActiveImage(0);
  return Result;
}

std::unique_ptr<TMultiImage> TMultiImage::CreateFromArray(const TDynImageDataArray& ADataArray) {
  auto Result = std::make_unique<TMultiImage>();
  Result->AssignFromArray(ADataArray);
  return Result;
}

// If the load raises, the exception leaves this function and the unique_ptr frees the half-built
// object.
std::unique_ptr<TMultiImage> TMultiImage::CreateFromFile(const std::string& FileName) {
  auto Result = std::make_unique<TMultiImage>();
  Result->LoadMultiFromFile(FileName);
  return Result;
}

std::unique_ptr<TMultiImage> TMultiImage::CreateFromStream(TStream* Stream) {
  auto Result = std::make_unique<TMultiImage>();
  Result->LoadMultiFromStream(Stream);
  return Result;
}

std::unique_ptr<TMultiImage> TMultiImage::CreateFromImage(const TBaseImage* AImage) {
  auto Result = std::make_unique<TMultiImage>();
  Result->Assign(AImage);
  return Result;
}

// ---- The current image ----

void TMultiImage::SyncImageData() {
  // Pulls the index back into range. With 3 images, 5 becomes 2 and -1 becomes 0. FPData then
  // points at that record.
  if (FDataArray.empty()) {
    FActiveImage = -1;
    FPData = nullptr;
    return;
  }
  FActiveImage = std::clamp(FActiveImage, 0, ImageCount() - 1);
  FPData = &FDataArray[size_t(FActiveImage)];
}

// Unlike SyncImageData, the index is never corrected. An index outside the list only yields a null
// FPData.
void TMultiImage::RepointCurrentImage() {
  FPData = FActiveImage >= 0 && FActiveImage < ImageCount() ? &FDataArray[size_t(FActiveImage)] : nullptr;
}

// Out-of-range values are clamped, not rejected: SetActiveImage(10) on 4 images makes image 3
// current.
void TMultiImage::SetActiveImage(int32_t Value) {
  FActiveImage = Value;
  SyncImageData();
}

// FActiveImage and FPData are left stale here. Callers either follow with SyncImageData or are the
// destructor.
void TMultiImage::ReleaseAll() {
  for (TImageData& Record : FDataArray) ReleaseImageData(Record);
  FDataArray.clear();
}

// ---- Whole-list assignment ----

void TMultiImage::Assign(const TPersistent* Source) {
  // Assigning the list to itself does nothing; a null source empties the list.
  if (Source == this) return;
  if (!Source) {
    ClearAll();
    return;
  }
  // Another multi-image lends its records and its current index, which SyncImageData clamps. Other
  // sources go to the base class.
  if (const auto* Other = dynamic_cast<const TMultiImage*>(Source)) {
    AssignFromArray(Other->FDataArray);
    FActiveImage = Other->FActiveImage;
    SyncImageData();
    return;
  }
  TBaseImage::Assign(Source);
}

// The new list always has as many records as the source, because invalid entries become
// placeholders. If a clone fails, the copies are released and the list keeps its old images.
void TMultiImage::AssignFromArray(const TDynImageDataArray& ADataArray) {
  // Copies are made before the old images go, so assigning the list's own array works.
  TDynImageDataArray Copies(ADataArray.size());
  try {
    for (size_t I = 0; I < ADataArray.size(); ++I) {
      if (IsImageDataValid(ADataArray[I]))
        CloneImageData(ADataArray[I], Copies[I]);
      else
        MakePlaceholder(Copies[I]);
    }
  } catch (...) {
    ReleaseImageDataArray(Copies);
    throw;
  }
  ReleaseAll();
  FDataArray = std::move(Copies);
  if (!FDataArray.empty()) FActiveImage = 0;
  // Also for an empty source: FPData must not keep pointing at a released record.
  SyncImageData();
}

// Out-of-range indexes yield an empty record.
TImageData TMultiImage::GetImage(int32_t Index) const {
  return Index >= 0 && Index < ImageCount() ? FDataArray[size_t(Index)] : TImageData{};
}

// Out-of-range indexes are ignored. The slot's address does not change, so FPData stays valid.
void TMultiImage::SetImage(int32_t Index, const TImageData& Value) {
  if (Index < 0 || Index >= ImageCount()) return;
  TImageData Copy; // cloned first: Value may be the very record being replaced
  CloneImageData(Value, Copy);
  ReleaseImageData(FDataArray[size_t(Index)]);
  FDataArray[size_t(Index)] = Copy;
}

// Negative counts act as 0. Growing from 5 to 7 adds placeholders at 5 and 6. Shrinking from 5 to
// 2 releases records 2 to 4, and SyncImageData then clamps the current index.
void TMultiImage::SetImageCount(int32_t Value) {
  Value = std::max(Value, 0);
  if (Value > ImageCount()) {
    const size_t OldCount = FDataArray.size();
    FDataArray.resize(size_t(Value));
    for (size_t I = OldCount; I < FDataArray.size(); ++I) MakePlaceholder(FDataArray[I]);
  } else {
    for (size_t I = size_t(Value); I < FDataArray.size(); ++I) ReleaseImageData(FDataArray[I]);
    FDataArray.resize(size_t(Value));
  }
  SyncImageData();
}

// An empty list does not count as valid.
bool TMultiImage::AllImagesValid() const { return !FDataArray.empty() && AllImageDataValid(FDataArray); }

// ---- Insertion ----

void TMultiImage::InsertRecords(int32_t Index, int32_t Count,
                                const std::function<void(int32_t, TImageData&)>& MakeRecord) {
  // On an empty list, any Index becomes 0. Otherwise Index may run from 0 to ImageCount, where
  // ImageCount appends. Count <= 0 inserts nothing.
  if (FDataArray.empty()) Index = 0;
  if (Index < 0 || Index > ImageCount() || Count <= 0) return;
  // Built aside first: the sources may be records of this very list, which the insertion moves.
  TDynImageDataArray NewRecords(static_cast<size_t>(Count));
  try {
    for (int32_t I = 0; I < Count; ++I) MakeRecord(I, NewRecords[size_t(I)]);
  } catch (...) {
    ReleaseImageDataArray(NewRecords);
    throw;
  }
  // Records at Index and after shift up, but the index does not follow them. With image 1 current,
  // inserting two records at 0 makes the second new record current.
  FDataArray.insert(FDataArray.begin() + Index, NewRecords.begin(), NewRecords.end());
  // The vector may have moved its storage; ActiveImage itself stays as it was.
  RepointCurrentImage();
}

int32_t TMultiImage::AddImage(int32_t AWidth, int32_t AHeight, TImageFormat Format) {
  const int32_t Index = ImageCount();
  InsertImage(Index, AWidth, AHeight, Format);
  return Index;
}

int32_t TMultiImage::AddImage(const TImageData& Image) {
  const int32_t Index = ImageCount();
  InsertImage(Index, Image);
  return Index;
}

// Returns -1 for a null or invalid image and inserts nothing.
int32_t TMultiImage::AddImage(const TBaseImage* Image) {
  if (!Image || !Image->Valid()) return -1;
  const int32_t Index = ImageCount();
  InsertImage(Index, Image);
  return Index;
}

void TMultiImage::AddImages(const TDynImageDataArray& Images) { InsertImages(ImageCount(), Images); }

void TMultiImage::AddImages(const TMultiImage& Images) { InsertImages(ImageCount(), Images.FDataArray); }

void TMultiImage::InsertImage(int32_t Index, int32_t AWidth, int32_t AHeight, TImageFormat Format) {
  InsertRecords(Index, 1, [&](int32_t, TImageData& Record) { CreateImageData(AWidth, AHeight, Format, Record); });
}

void TMultiImage::InsertImage(int32_t Index, const TImageData& Image) {
  InsertRecords(Index, 1, [&](int32_t, TImageData& Record) { CloneImageData(Image, Record); });
}

// A null or invalid image is ignored without error.
void TMultiImage::InsertImage(int32_t Index, const TBaseImage* Image) {
  if (Image && Image->Valid()) InsertImage(Index, *Image->ImageDataPointer());
}

void TMultiImage::InsertImages(int32_t Index, const TDynImageDataArray& Images) {
  InsertRecords(Index, int32_t(Images.size()),
                [&](int32_t I, TImageData& Record) { CloneImageData(Images[size_t(I)], Record); });
}

void TMultiImage::InsertImages(int32_t Index, const TMultiImage& Images) { InsertImages(Index, Images.FDataArray); }

// ---- Reordering and removal ----

void TMultiImage::ExchangeImages(int32_t Index1, int32_t Index2) {
  // Swaps only the records: FPData keeps its slot, so swapping with the current index changes
  // which image is current.
  if (Index1 < 0 || Index1 >= ImageCount() || Index2 < 0 || Index2 >= ImageCount()) return;
  std::swap(FDataArray[size_t(Index1)], FDataArray[size_t(Index2)]);
}

// Removing the current last image moves the current one to the new last image. Removing the only
// image leaves -1 and null.
void TMultiImage::DeleteImage(int32_t Index) {
  if (Index < 0 || Index >= ImageCount()) return;
  ReleaseImageData(FDataArray[size_t(Index)]);
  FDataArray.erase(FDataArray.begin() + Index);
  SyncImageData();
}

// With 5 images this swaps 0 with 4 and 1 with 3; the middle image stays.
void TMultiImage::ReverseImages() {
  const int32_t Count = ImageCount();
  for (int32_t I = 0; I < Count / 2; ++I) ExchangeImages(I, Count - 1 - I);
}

void TMultiImage::ClearAll() {
  ReleaseAll();
  SyncImageData();
}

// Results per record are ignored. Invalid records are left as they are.
void TMultiImage::ConvertImages(TImageFormat Format) {
  for (TImageData& Record : FDataArray) ConvertImageData(Record, Format);
}

void TMultiImage::ResizeImages(int32_t NewWidth, int32_t NewHeight, TResizeFilter Filter) {
  for (TImageData& Record : FDataArray) ResizeImageData(Record, NewWidth, NewHeight, Filter);
}

// ---- Loading and saving ----

bool TMultiImage::LoadFromFile(const std::string& FileName) {
  // An empty list first gets one placeholder image, and SyncImageData makes it current at index 0.
  // Only then does the base class load.
  if (FDataArray.empty()) SetImageCount(1);
  return TBaseImage::LoadFromFile(FileName);
}

bool TMultiImage::LoadFromStream(TStream* Stream) {
  if (FDataArray.empty()) SetImageCount(1);
  return TBaseImage::LoadFromStream(Stream);
}

// The loaded images replace the list's array. On success, the first image becomes current.
void TMultiImage::LoadMultiFromFile(const std::string& FileName) {
  try {
    LoadImageDataArrayFromFile(FileName, FDataArray);
  } catch (...) {
    // A failed load may have emptied the list; FPData must not point into released records.
    SyncImageData();
    throw;
  }
  FActiveImage = 0;
  SyncImageData();
}

void TMultiImage::LoadMultiFromStream(TStream* Stream) {
  try {
    LoadImageDataArrayFromStream(Stream, FDataArray);
  } catch (...) {
    SyncImageData();
    throw;
  }
  FActiveImage = 0;
  SyncImageData();
}

// The list's records are passed as they are, all in one call.
bool TMultiImage::SaveMultiToFile(const std::string& FileName) const {
  return SaveImageDataArrayToFile(FileName, FDataArray);
}

bool TMultiImage::SaveMultiToStream(const std::string& Ext, TStream* Stream) const {
  return SaveImageDataArrayToStream(Ext, Stream, FDataArray);
}
