// TImagingCanvas: the class registry, attaching a canvas to an image, its state and properties,
// single-pixel access, and the rectangular pen and fill operations.
#include <algorithm>
#include <cstring>

#include "ImagingCanvases.h"
#include "ImagingClasses.h"
#include "ImagingConversion.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingUtility.h"

namespace {

// Created by the first registration, freed by FreeCanvasClasses.
std::vector<TImagingCanvasClass>* CanvasClasses = nullptr;

} // namespace

// ---- Class registry ----

std::unique_ptr<TImagingCanvas> TImagingCanvasClassInfo::CreateForData(PImageData ImageDataPointer) const {
  // Builds a canvas of the registered class through its factory and attaches it. If attaching
  // throws, the unique_ptr frees the half-made canvas.
  std::unique_ptr<TImagingCanvas> Canvas = Create();
  Canvas->CreateForData(ImageDataPointer);
  return Canvas;
}

std::unique_ptr<TImagingCanvas> TImagingCanvasClassInfo::CreateForImage(TBaseImage& Image) const {
  std::unique_ptr<TImagingCanvas> Canvas = Create();
  Canvas->CreateForImage(Image);
  return Canvas;
}

// Adds a class only once. Registering it again keeps its first position, which matters because
// lookup asks the later entries first.
void AddCanvasClass(TImagingCanvasClass CanvasClass) {
  ImagingAssert(CanvasClass != nullptr);
  if (CanvasClasses == nullptr) CanvasClasses = new std::vector<TImagingCanvasClass>();
  if (std::find(CanvasClasses->begin(), CanvasClasses->end(), CanvasClass) == CanvasClasses->end())
    CanvasClasses->push_back(CanvasClass);
}

// With no registry, or no registered class supporting Format, the base class is returned, even for
// a format the base cannot draw. Its CreateForData then throws.
TImagingCanvasClass CanvasClassForFormat(TImageFormat Format) {
  // Later registrations are more specialised, so they are asked first.
  if (CanvasClasses != nullptr) {
    for (auto It = CanvasClasses->rbegin(); It != CanvasClasses->rend(); ++It)
      if ((*It)->GetSupportedFormats().Has(Format)) return *It;
  }
  return TImagingCanvas::ClassType();
}

TImagingCanvasClass CanvasClassForImage(const TImageData& Image) { return CanvasClassForFormat(Image.Format); }

// Only TFastARGB32Canvas is registered here. The base class is reached as the fallback of the
// lookup.
void RegisterCanvasClasses() { AddCanvasClass(TFastARGB32Canvas::ClassType()); }

void FreeCanvasClasses() { FreeAndClear(CanvasClasses); }

// ---- Construction and state ----

TImagingCanvas::TImagingCanvas() = default;

TImagingCanvas::TImagingCanvas(PImageData ImageDataPointer) { CreateForData(ImageDataPointer); }

TImagingCanvas::~TImagingCanvas() = default;

// A function-local static gives a single descriptor per class. Class pointers can therefore be
// compared by identity, as AddCanvasClass's duplicate check does.
TImagingCanvasClass TImagingCanvas::ClassType() {
  static const TImagingCanvasClassInfo Info{"TImagingCanvas", &TImagingCanvas::GetSupportedFormats,
                                            []() -> std::unique_ptr<TImagingCanvas> {
                                              return std::make_unique<TImagingCanvas>();
                                            }};
  return &Info;
}

TImagingCanvasClass TImagingCanvas::CanvasClass() const { return ClassType(); }

TImageFormats TImagingCanvas::GetSupportedFormats() {
  // Every ordinary format; the block-compressed and 1-bit formats (200 and up) have no pixel
  // accessors to draw with.
  TImageFormats Formats;
  for (int32_t Value = 10; Value <= 199; ++Value) Formats.Include(TImageFormat(Value));
  return Formats;
}

// Drops the attached image and every remembered snapshot, and empties the clip rectangle. The pen
// and fill settings, the modes and FFormatInfo are kept.
void TImagingCanvas::Detach() {
  FPData = nullptr;
  FDataSizeOnUpdate = 0;
  FBitsOnUpdate = nullptr;
  FWidthOnUpdate = 0;
  FHeightOnUpdate = 0;
  FClipRect = TRect{};
}

// Detaches first, so a failed check leaves the canvas unattached rather than still on its previous
// image. The checks run in this order: pointer, data validity, format support. On success the pen
// becomes width 1 and opaque white and the fill opaque black, both modes become solid, and the
// image state is recorded.
void TImagingCanvas::CreateForData(PImageData ImageDataPointer) {
  Detach();
  if (ImageDataPointer == nullptr)
    throw EImagingCanvasError(FormatText("Invalid pointer (%p) to TImageData passed to TImagingCanvas constructor.",
                                         {static_cast<const void*>(ImageDataPointer)}));
  if (!IsImageDataValid(*ImageDataPointer))
    throw EImagingCanvasError(FormatText("Invalid image data passed to TImagingCanvas constructor (%s).",
                                         {DescribeImageData(*ImageDataPointer)}));
  if (!CanvasClass()->GetSupportedFormats().Has(ImageDataPointer->Format))
    throw EImagingCanvasError(FormatText("Image passed to TImagingCanvas constructor is in unsupported format (%s)",
                                         {DescribeImageData(*ImageDataPointer)}));
  FPData = ImageDataPointer;
  FPenWidth = 1;
  SetPenColor32(0xFFFFFFFF);
  SetFillColor32(0xFF000000);
  FFillMode = fmSolid;
  FPenMode = pmSolid;
  UpdateCanvasState();
}

void TImagingCanvas::CreateForImage(TBaseImage& Image) { CreateForData(Image.ImageDataPointer()); }

// Must be called after the attached image is resized, reallocated or reformatted; otherwise every
// drawing call fails in CheckCanvasState. It snapshots the size, bits pointer and dimensions, and
// resets the clip to the whole image, discarding any clip set earlier. An image that can no longer
// be drawn on detaches the canvas.
void TImagingCanvas::UpdateCanvasState() {
  if (FPData == nullptr) throw EImagingCanvasError("Canvas is not attached to an image.");
  const PImageFormatInfo Info = GetFormatInfo(FPData->Format);
  // The image may have been released or rebuilt in another format since it was attached.
  if (!IsImageDataValid(*FPData) || Info == nullptr || !CanvasClass()->GetSupportedFormats().Has(FPData->Format)) {
    // The description is taken before Detach clears FPData, which it reads.
    const std::string Description = DescribeImageData(*FPData);
    Detach();
    throw EImagingCanvasError(FormatText("Image of the canvas can no longer be drawn on (%s).", {Description}));
  }
  FDataSizeOnUpdate = FPData->Size;
  FBitsOnUpdate = FPData->Bits;
  FWidthOnUpdate = FPData->Width;
  FHeightOnUpdate = FPData->Height;
  ResetClipRect();
  FFormatInfo = *Info;
}

// Compares only the data size, a lighter test than CheckCanvasState, which also compares the bits
// pointer, dimensions and format.
bool TImagingCanvas::Valid() const { return FPData != nullptr && FPData->Size == FDataSizeOnUpdate; }

void TImagingCanvas::CheckCanvasState() const {
  if (FPData == nullptr) throw EImagingCanvasError("Canvas is not attached to an image.");
  if (FPData->Size != FDataSizeOnUpdate || FPData->Bits != FBitsOnUpdate || FPData->Width != FWidthOnUpdate ||
      FPData->Height != FHeightOnUpdate || FPData->Format != FFormatInfo.Format)
    throw EImagingCanvasError(
        FormatText("Image of the canvas changed since its state was last updated (%s); call UpdateCanvasState.",
                   {DescribeImageData(*FPData)}));
}

void TImagingCanvas::ResetClipRect() {
  FClipRect = FPData != nullptr ? TRect{0, 0, FPData->Width, FPData->Height} : TRect{};
}

// Normalises reversed corners, then intersects with the image. For example, on a 100x50 image
// {120, -10, 80, 40} becomes {80, -10, 120, 40} after the swap and {80, 0, 100, 40} after
// clamping. An unattached canvas clamps against 0x0 and ends up with the empty rectangle.
void TImagingCanvas::SetClipRect(const TRect& Value) {
  TRect Clip = Value;
  if (Clip.Left > Clip.Right) std::swap(Clip.Left, Clip.Right);
  if (Clip.Top > Clip.Bottom) std::swap(Clip.Top, Clip.Bottom);
  const int32_t Width = FPData != nullptr ? FPData->Width : 0;
  const int32_t Height = FPData != nullptr ? FPData->Height : 0;
  Clip.Left = std::max(Clip.Left, 0);
  Clip.Top = std::max(Clip.Top, 0);
  Clip.Right = std::min(Clip.Right, Width);
  Clip.Bottom = std::min(Clip.Bottom, Height);
  // A clip rectangle that misses the image becomes the empty rectangle at the origin.
  if (Clip.Left >= Clip.Right || Clip.Top >= Clip.Bottom) Clip = TRect{};
  FClipRect = Clip;
}

// ---- Colours ----

namespace {

TColorFPRec Color32ToFP(uint32_t Value) {
  TColor32Rec Color32;
  Color32.Color = Value;
  TColorFPRec ColorFP{};
  ConvertPixel(&Color32, &ColorFP, TImageFormat::A8R8G8B8, TImageFormat::A32R32G32B32F, nullptr, nullptr);
  return ColorFP;
}

uint32_t ColorFPTo32(const TColorFPRec& Value) {
  TColor32Rec Color32;
  Color32.Color = 0;
  ConvertPixel(&Value, &Color32, TImageFormat::A32R32G32B32F, TImageFormat::A8R8G8B8, nullptr, nullptr);
  return Color32.Color;
}

} // namespace

// The pen and fill colours are each kept in both 8-bit ARGB and float form, and every setter
// converts so that the two forms stay in step.
void TImagingCanvas::SetPenColor32(uint32_t Value) {
  FPenColor32 = Value;
  FPenColorFP = Color32ToFP(Value);
}

void TImagingCanvas::SetPenColorFP(const TColorFPRec& Value) {
  FPenColorFP = Value;
  FPenColor32 = ColorFPTo32(Value);
}

void TImagingCanvas::SetFillColor32(uint32_t Value) {
  FFillColor32 = Value;
  FFillColorFP = Color32ToFP(Value);
}

void TImagingCanvas::SetFillColorFP(const TColorFPRec& Value) {
  FFillColorFP = Value;
  FFillColor32 = ColorFPTo32(Value);
}

// The width is clamped to 0..256. Width 0 makes the line spans empty, so lines and frames draw
// nothing.
void TImagingCanvas::SetPenWidth(int32_t Value) { FPenWidth = std::clamp(Value, 0, 256); }

// Encodes a float colour in the attached image's format into Native, passing the image's palette
// to the encoder. The buffer is zeroed first, so bytes the format does not set stay zero.
void TImagingCanvas::ColorToNative(const TColorFPRec& Color, void* Native) {
  std::memset(Native, 0, sizeof(FNativeColor));
  GenericSetPixelFP(Native, &FFormatInfo, FPData->Palette, Color);
}

// ---- Pixel access ----

uint8_t* TImagingCanvas::PixelPtr(int32_t X, int32_t Y) const {
  // Row-major address with tightly packed rows and no bounds check, so callers must pass an
  // in-range pixel. The sums are in size_t, so large images do not overflow 32 bits. For example,
  // X=3, Y=2 in a 10-wide 4-byte format is (2*10+3)*4 = 92 bytes in.
  return static_cast<uint8_t*>(FPData->Bits) +
         (size_t(Y) * size_t(FPData->Width) + size_t(X)) * size_t(FFormatInfo.BytesPerPixel);
}

// Reads are bounded by the image, not the clip rectangle, and return 0 outside it. SetPixel32 and
// SetPixelFP are bounded by the clip instead.
uint32_t TImagingCanvas::GetPixel32(int32_t X, int32_t Y) {
  CheckCanvasState();
  if (X < 0 || Y < 0 || X >= FPData->Width || Y >= FPData->Height) return 0;
  return ReadImagePixel32(*FPData, X, Y).Color;
}

TColorFPRec TImagingCanvas::GetPixelFP(int32_t X, int32_t Y) {
  CheckCanvasState();
  if (X < 0 || Y < 0 || X >= FPData->Width || Y >= FPData->Height) return TColorFPRec{};
  return ReadImagePixelFP(*FPData, X, Y);
}

void TImagingCanvas::SetPixel32(int32_t X, int32_t Y, uint32_t Value) {
  CheckCanvasState();
  if (!InsideClip(X, Y)) return;
  TColor32Rec Color;
  Color.Color = Value;
  WriteImagePixel32(*FPData, X, Y, Color);
}

void TImagingCanvas::SetPixelFP(int32_t X, int32_t Y, const TColorFPRec& Value) {
  CheckCanvasState();
  if (InsideClip(X, Y)) WriteImagePixelFP(*FPData, X, Y, Value);
}

// Does not check the canvas state itself. Native must already be in the image format, for example
// as produced by ColorToNative.
void TImagingCanvas::PlotNative(int32_t X, int32_t Y, const void* Native) {
  if (InsideClip(X, Y)) std::memcpy(PixelPtr(X, Y), Native, size_t(FFormatInfo.BytesPerPixel));
}

// ---- Fills and rectangular lines ----

void TImagingCanvas::FillClippedRect(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom, const void* Native) {
  // The edges arrive in 64 bits, so a wide pen around an extreme coordinate cannot overflow. After
  // the intersection with FClipRect they fit in 32 bits. Right and Bottom are exclusive.
  Left = std::max<int64_t>(Left, FClipRect.Left);
  Top = std::max<int64_t>(Top, FClipRect.Top);
  Right = std::min<int64_t>(Right, FClipRect.Right);
  Bottom = std::min<int64_t>(Bottom, FClipRect.Bottom);
  if (Left >= Right || Top >= Bottom) return;
  FillImageRect(*FPData, int32_t(Left), int32_t(Top), int32_t(Right - Left), int32_t(Bottom - Top), Native);
}

// X2 is exclusive after the swap. The pointer is formed only for a span that is not empty.
void TImagingCanvas::FillHorzSpan(int32_t X1, int32_t X2, int32_t Y, const void* Color, int32_t Bpp) {
  if (Y < FClipRect.Top || Y >= FClipRect.Bottom) return;
  if (X1 > X2) std::swap(X1, X2);
  X1 = std::max(X1, FClipRect.Left);
  X2 = std::min(X2, FClipRect.Right);
  uint8_t* Pixel = X1 < X2 ? PixelPtr(X1, Y) : nullptr;
  for (int32_t X = X1; X < X2; ++X, Pixel += Bpp) std::memcpy(Pixel, Color, size_t(Bpp));
}

void TImagingCanvas::FillRect(const TRect& Rect) {
  CheckCanvasState();
  if (FFillMode == fmClear) return;
  ColorToNative(FFillColorFP, FNativeColor);
  FillClippedRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, FNativeColor);
}

// Fills the whole image with the fill colour, ignoring both the clip rectangle and the fill mode.
void TImagingCanvas::Clear() {
  CheckCanvasState();
  ColorToNative(FFillColorFP, FNativeColor);
  FillImageRect(*FPData, 0, 0, FPData->Width, FPData->Height, FNativeColor);
}

// A wide pen grows a line by Width div 2 to one side and the rest to the other, so a line of
// width w covers exactly w rows (or columns).
void TImagingCanvas::HorzLineSpan(int64_t X1, int64_t X2, int64_t Y) {
  // Width 3 gives Half 1 and Odd 1, so rows Y-1..Y+1. Width 4 gives Half 2 and Odd 0, so rows
  // Y-2..Y+1. X2 is exclusive.
  const int64_t Half = FPenWidth / 2, Odd = FPenWidth % 2;
  ColorToNative(FPenColorFP, FNativeColor);
  FillClippedRect(std::min(X1, X2), Y - Half, std::max(X1, X2), Y + Half + Odd, FNativeColor);
}

void TImagingCanvas::VertLineSpan(int64_t X, int64_t Y1, int64_t Y2) {
  const int64_t Half = FPenWidth / 2, Odd = FPenWidth % 2;
  ColorToNative(FPenColorFP, FNativeColor);
  FillClippedRect(X - Half, std::min(Y1, Y2), X + Half + Odd, std::max(Y1, Y2), FNativeColor);
}

void TImagingCanvas::HorzLine(int32_t X1, int32_t X2, int32_t Y) {
  CheckCanvasState();
  if (FPenMode != pmClear) HorzLineSpan(X1, X2, Y);
}

void TImagingCanvas::VertLine(int32_t X, int32_t Y1, int32_t Y2) {
  CheckCanvasState();
  if (FPenMode != pmClear) VertLineSpan(X, Y1, Y2);
}

void TImagingCanvas::FrameRect(const TRect& Rect) {
  CheckCanvasState();
  if (FPenMode == pmClear) return;
  const int64_t Half = FPenWidth / 2, Odd = FPenWidth % 2;
  // The top and bottom spans are extended by the pen's half-widths so the corners are covered. The
  // -1 turns the exclusive Right into the last column. For example, a width-1 frame of {0,0,10,5}
  // draws rows 0 and 4 over X 0..9, and columns 0 and 9 over Y 0..4. At width 3 the rows reach
  // from X -1 to 10, flush with the outer sides of the columns.
  HorzLineSpan(int64_t(Rect.Left) - Half, int64_t(Rect.Right) + Half + Odd - 1, Rect.Top);
  HorzLineSpan(int64_t(Rect.Left) - Half, int64_t(Rect.Right) + Half + Odd - 1, int64_t(Rect.Bottom) - 1);
  VertLineSpan(Rect.Left, Rect.Top, Rect.Bottom);
  VertLineSpan(int64_t(Rect.Right) - 1, Rect.Top, Rect.Bottom);
}

// The fill comes first and the frame second, so the pen draws over the border pixels of the fill.
// Each call checks the canvas state and its own mode.
void TImagingCanvas::Rectangle(const TRect& Rect) {
  FillRect(Rect);
  FrameRect(Rect);
}
