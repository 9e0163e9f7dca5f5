// TPersistent and TBaseImage (declared in ImagingClasses.h); TMultiImage is in
// ImagingMultiImage.cpp.
#include "ImagingClasses.h"

#include "ImagingFileFormats.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"

// The base always throws EConvertError, naming a null Source as "nil", so an override must handle
// the sources it accepts before it falls back here.
void TPersistent::Assign(const TPersistent* Source) {
  throw EConvertError("Cannot assign a " + (Source ? Source->ClassName() : std::string("nil")) + " to a " +
                      ClassName() + ".");
}

std::string TBaseImage::ToString() const { return Valid() ? DescribeImageData(*FPData) : "empty image"; }

// ---- Properties ----

bool TBaseImage::Valid() const { return FPData != nullptr && IsImageDataValid(*FPData); }

// These getters report 0 or null whenever Valid fails, so a record that exists but fails
// IsImageDataValid reads as a 0 x 0 image.
int32_t TBaseImage::Width() const { return Valid() ? FPData->Width : 0; }
int32_t TBaseImage::Height() const { return Valid() ? FPData->Height : 0; }
int32_t TBaseImage::Size() const { return Valid() ? FPData->Size : 0; }
void* TBaseImage::Bits() const { return Valid() ? FPData->Bits : nullptr; }
PPalette32 TBaseImage::Palette() const { return Valid() ? FPData->Palette : nullptr; }

// The other dimension is kept as it is, and on an image that is not valid Resize does nothing, so
// the setter has no effect there.
void TBaseImage::SetWidth(int32_t Value) { Resize(Value, Height(), rfNearest); }
void TBaseImage::SetHeight(int32_t Value) { Resize(Width(), Value, rfNearest); }

int32_t TBaseImage::PaletteEntries() const { return Valid() ? GetFormatInfo(FPData->Format)->PaletteEntries : 0; }

int32_t TBaseImage::ScanlineSize() const {
  if (!Valid()) return 0;
  PImageFormatInfo Info = GetFormatInfo(FPData->Format);
  // The format's own size rule is asked for one row, so packed formats get their real row size
  // rather than Width times BytesPerPixel.
  return Info->GetPixelsSize(FPData->Format, FPData->Width, 1);
}

TImageFormatInfo TBaseImage::FormatInfo() const {
  TImageFormatInfo Info{};
  if (Valid()) QueryImageFormatInfo(FPData->Format, Info);
  return Info;
}

// This is not the inverse of Valid: a record with a nonzero Size that fails validation is neither
// Empty nor Valid.
bool TBaseImage::Empty() const { return FPData == nullptr || FPData->Size == 0; }

void* TBaseImage::GetScanline(int32_t Index) const {
  if (!Valid()) return nullptr;
  PImageFormatInfo Info = GetFormatInfo(FPData->Format);
  // Rows of special formats cannot be addressed, so every Index gets the start of the buffer.
  if (Info->IsSpecial) return FPData->Bits;
  // For example, Width 10 at 4 bytes per pixel gives a RowSize of 40, so Index 3 starts at byte
  // 120; the product is taken in 64 bits so that it does not wrap in 32.
  const int64_t RowSize = Info->GetPixelsSize(FPData->Format, FPData->Width, 1);
  return static_cast<uint8_t*>(FPData->Bits) + int64_t(Index) * RowSize;
}

void* TBaseImage::GetPixelPointer(int32_t X, int32_t Y) const {
  if (!Valid()) return nullptr;
  // For example, X 2 and Y 1 in a 10-pixel-wide image at 4 bytes per pixel gives (2 + 10) * 4 = 48
  // bytes from the start.
  const int64_t Offset = (int64_t(X) + int64_t(Y) * FPData->Width) * GetFormatInfo(FPData->Format)->BytesPerPixel;
  return static_cast<uint8_t*>(FPData->Bits) + Offset;
}

// ---- Notifications ----

void TBaseImage::NotifyDataSizeChanged() {
  // A size change fires both events, size first, so a listener that only watches pixels still
  // hears about size changes.
  if (FOnDataSizeChanged) FOnDataSizeChanged(*this);
  NotifyPixelsChanged();
}

void TBaseImage::NotifyPixelsChanged() {
  if (FOnPixelsChanged) FOnPixelsChanged(*this);
}

// ---- Operations on the current image ----

void TBaseImage::RecreateImageData(int32_t AWidth, int32_t AHeight, TImageFormat Format) {
  // This needs a record but not a valid image, so it can build an image into an empty record;
  // nothing fires when CreateImageData fails.
  if (FPData && CreateImageData(AWidth, AHeight, Format, *FPData)) NotifyDataSizeChanged();
}

void TBaseImage::MapImageData(const TImageData& ImageData) {
  // The current buffers are released before their pointers are overwritten, so they are not left
  // with no owner.
  Clear();
  // Without a current record nothing is mapped, and ImageData's buffers stay with the caller.
  if (!FPData) return;
  FPData->Width = ImageData.Width;
  FPData->Height = ImageData.Height;
  FPData->Format = ImageData.Format;
  FPData->Size = ImageData.Size;
  FPData->Bits = ImageData.Bits;
  FPData->Palette = ImageData.Palette;
}

void TBaseImage::Clear() {
  if (FPData) ReleaseImageData(*FPData);
}

void TBaseImage::Resize(int32_t NewWidth, int32_t NewHeight, TResizeFilter Filter) {
  if (Valid() && ResizeImageData(*FPData, NewWidth, NewHeight, Filter)) NotifyDataSizeChanged();
}

void TBaseImage::ResizeToFit(int32_t FitWidth, int32_t FitHeight, TResizeFilter Filter, TBaseImage* DstImage) {
  // A destination without a current record has nowhere to put the result.
  if (!Valid() || !DstImage || !DstImage->FPData) return;
  // The destination needs a record but not a valid image; this image is left unchanged, and the
  // destination is notified whatever FitImageData reports.
  FitImageData(*FPData, FitWidth, FitHeight, Filter, *DstImage->FPData);
  DstImage->NotifyDataSizeChanged();
}

void TBaseImage::Flip() {
  // Flip and Mirror notify only when the operation reports success, whereas Rotate, ReplaceColor
  // and SwapChannels notify unconditionally.
  if (Valid() && FlipImageData(*FPData)) NotifyPixelsChanged();
}

void TBaseImage::Mirror() {
  if (Valid() && MirrorImageData(*FPData)) NotifyPixelsChanged();
}

void TBaseImage::Rotate(float Angle) {
  if (!Valid()) return;
  RotateImageData(*FPData, Angle);
  NotifyPixelsChanged();
}

void TBaseImage::CopyTo(int32_t SrcX, int32_t SrcY, int32_t AWidth, int32_t AHeight, TBaseImage* DstImage,
                        int32_t DstX, int32_t DstY) {
  // Both images must be valid; the source is only read, so only the destination is notified.
  if (!Valid() || !DstImage || !DstImage->Valid()) return;
  CopyImageRect(*FPData, SrcX, SrcY, AWidth, AHeight, *DstImage->FPData, DstX, DstY);
  DstImage->NotifyPixelsChanged();
}

void TBaseImage::StretchTo(int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight, TBaseImage* DstImage,
                           int32_t DstX, int32_t DstY, int32_t DstWidth, int32_t DstHeight, TResizeFilter Filter) {
  if (!Valid() || !DstImage || !DstImage->Valid()) return;
  StretchImageRect(*FPData, SrcX, SrcY, SrcWidth, SrcHeight, *DstImage->FPData, DstX, DstY, DstWidth, DstHeight,
                   Filter);
  DstImage->NotifyPixelsChanged();
}

void TBaseImage::ReplaceColor(int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, const void* OldColor,
                              const void* NewColor) {
  if (!Valid()) return;
  ReplaceImageColor(*FPData, X, Y, AWidth, AHeight, OldColor, NewColor);
  NotifyPixelsChanged();
}

void TBaseImage::SwapChannels(int32_t SrcChannel, int32_t DstChannel) {
  if (!Valid()) return;
  SwapImageChannels(*FPData, SrcChannel, DstChannel);
  NotifyPixelsChanged();
}

// ---- Loading and saving ----

bool TBaseImage::LoadFromFile(const std::string& FileName) {
  // One image replaces the current record; a failed load fires no event and returns false.
  if (!FPData || !LoadImageDataFromFile(FileName, *FPData)) return false;
  NotifyDataSizeChanged();
  return true;
}

bool TBaseImage::LoadFromStream(TStream* Stream) {
  if (!FPData || !LoadImageDataFromStream(Stream, *FPData)) return false;
  NotifyDataSizeChanged();
  return true;
}

bool TBaseImage::SaveToFile(const std::string& FileName) const {
  // Saving is const, fires no event, and returns false without a valid image.
  return Valid() && SaveImageDataToFile(FileName, *FPData);
}

bool TBaseImage::SaveToStream(const std::string& Ext, TStream* Stream) const {
  return Valid() && SaveImageDataToStream(Ext, Stream, *FPData);
}
