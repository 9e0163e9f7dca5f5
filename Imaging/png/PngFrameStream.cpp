// Frame-by-frame decoding and composition of PNG and animated PNG files (TPngFrameStream).
#include <algorithm>
#include <memory>

#include "ImagingCanvases.h"
#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "png/ImagingNetworkGraphics.h"
#include "png/PngAnimator.h"
#include "png/PngLoader.h"

using namespace ImagingNetworkGraphics;

struct TPngFrameStream::TState {
  TIOTable IO{};
  TIOHandle Handle = nullptr;
  TNGFileLoader Loader{nullptr};
  bool Animated = false;
  size_t First = 0; // the first frame shown (1 when the default image is not part of the animation)
  size_t Next = 0;
  int32_t Width = 0, Height = 0;
  TImageData Canvas{};
  // The canvas under the last frame that disposes to "previous", kept only for that frame's
  // rectangle, which is all the frame can change.
  TImageData Saved{};
  TRect SavedRect{};
  TImageData Frame{};
  std::unique_ptr<TImagingCanvas> CanvasDrawer, FrameDrawer;

  ~TState() {
    ReleaseImageData(Canvas);
    ReleaseImageData(Saved);
    ReleaseImageData(Frame);
  }

  const TFrameInfo& Info(size_t Index) const { return *Loader.Frames[Index]; }
  void DecodeFrame(TFrameInfo& Info);
  void Dispose(const TFrameInfo& Previous);
  void Draw(const TFrameInfo& Info);
};

namespace {

void CopyRect(const TImageData& Source, const TRect& R, TImageData& Dest) {
  CopyImageRect(Source, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, Dest, R.Left, R.Top);
}

} // namespace

TPngFrameStream::TPngFrameStream(const TIOTable& IO, TIOHandle Handle) : F(std::make_unique<TState>()) {
  F->IO = IO;
  F->Handle = Handle;
  if (!F->Loader.ScanFile(IO, Handle) || (F->Loader.FileType != ngPNG && F->Loader.FileType != ngAPNG))
    RaiseImagingError("The data is not a PNG file.", {});
  if (F->Loader.Frames.empty())
    RaiseImagingError("The PNG has no image header (IHDR).", {});
  F->Animated = F->Loader.FileType == ngAPNG;
  F->First = F->Animated ? TAPNGAnimator::FirstAnimationFrame(F->Loader.acTL, F->Loader.Frames) : 0;
  F->Next = F->First;
  const TIHDR& Header = F->Loader.Frames[0]->IHDR;
  CheckPixelCountLimit(Header.Width, Header.Height, F->Animated ? "APNG canvas" : "PNG image");
  if (Header.Width == 0 || Header.Height == 0)
    RaiseImagingError("Invalid PNG image size %dx%d. File may be corrupted.", {Header.Width, Header.Height});
  F->Width = int32_t(Header.Width);
  F->Height = int32_t(Header.Height);
  for (size_t I = F->First; I < F->Loader.Frames.size(); ++I)
    if (F->Info(I).IsJpegFrame)
      RaiseImagingError("The file holds a JPEG image (JHDR), which is not decoded.", {});
}

TPngFrameStream::~TPngFrameStream() = default;

int32_t TPngFrameStream::Width() const { return F->Width; }
int32_t TPngFrameStream::Height() const { return F->Height; }
bool TPngFrameStream::IsAnimated() const { return F->Animated; }
int32_t TPngFrameStream::FrameCount() const { return int32_t(F->Loader.Frames.size() - F->First); }

int32_t TPngFrameStream::FrameDelay(int32_t Index) const {
  if (!F->Animated || Index < 0 || Index >= FrameCount())
    return -1;
  return FrameDelayMilliseconds(F->Info(F->First + size_t(Index)).fcTL);
}

int32_t TPngFrameStream::LoopCount() const {
  if (!F->Animated)
    return -1;
  return int32_t(std::min<uint32_t>(F->Loader.acTL.NumPlay, INT32_MAX));
}

int64_t TPngFrameStream::DecodedPixels() const {
  int64_t Total = 0;
  for (size_t I = F->First; I < F->Loader.Frames.size(); ++I)
    Total += int64_t(F->Info(I).FrameWidth) * F->Info(I).FrameHeight;
  return Total;
}

void TPngFrameStream::TState::DecodeFrame(TFrameInfo& Info) {
  // Only this frame's compressed data is in memory, and only while it is decoded.
  Loader.ReadFrameData(Handle, Info);
  try {
    Loader.LoadImageFromPNGFrame(Info, Frame);
  } catch (...) {
    Info.IDATMemory = {};
    throw;
  }
  Info.IDATMemory = {};
  Loader.ApplyFrameSettings(Info, Frame);
  if (Frame.Format != TImageFormat::A8R8G8B8 && !ConvertImageData(Frame, TImageFormat::A8R8G8B8))
    RaiseImagingError("Frame %d cannot be converted to 32-bit colour.", {Info.Index});
}

// What the previous frame leaves behind once it has been shown.
void TPngFrameStream::TState::Dispose(const TFrameInfo& Previous) {
  switch (Previous.fcTL.DisposeOp) {
  case DisposeNone:
    break;
  case DisposeBackground: {
    const TRect R = FramePlacement(Previous, Width, Height);
    const uint32_t Transparent = 0;
    FillImageRect(Canvas, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, &Transparent);
    break;
  }
  case DisposePrevious:
    CopyRect(Saved, SavedRect, Canvas);
    break;
  default: { // an unknown disposal empties the canvas, as the library's composition does
    const uint32_t Transparent = 0;
    FillImageRect(Canvas, 0, 0, Width, Height, &Transparent);
    break;
  }
  }
}

void TPngFrameStream::TState::Draw(const TFrameInfo& Info) {
  const TRect Place = Animated ? FramePlacement(Info, Width, Height) : TRect{0, 0, Width, Height};
  if (Animated && Info.fcTL.DisposeOp == DisposePrevious) {
    if (!IsImageDataValid(Saved) && !CreateImageData(Width, Height, TImageFormat::A8R8G8B8, Saved))
      RaiseImagingError("Cannot create a canvas of %d x %d pixels.", {Width, Height});
    SavedRect = Place;
    CopyRect(Canvas, SavedRect, Saved);
  }
  if (!Animated || Info.fcTL.BlendOp == BlendSource) {
    CopyImageRect(Frame, 0, 0, Frame.Width, Frame.Height, Canvas, Place.Left, Place.Top);
  } else if (Info.fcTL.BlendOp == BlendOver) {
    if (!CanvasDrawer) {
      CanvasDrawer = CanvasClassForImage(Canvas)->Create();
      FrameDrawer = CanvasClassForImage(Frame)->Create();
      CanvasDrawer->CreateForData(&Canvas);
    }
    FrameDrawer->CreateForData(&Frame);
    FrameDrawer->DrawAlpha(FrameDrawer->ClipRect(), *CanvasDrawer, Place.Left, Place.Top);
  }
}

bool TPngFrameStream::NextFrame(const TImageData*& Frame) {
  TState& S = *F;
  if (S.Next >= S.Loader.Frames.size())
    return false;
  TFrameInfo& Info = *S.Loader.Frames[S.Next];
  // A still PNG with several image headers is a list of images, which must share one size.
  if (!S.Animated && (Info.FrameWidth != S.Width || Info.FrameHeight != S.Height))
    RaiseImagingError("The images of the PNG differ in size (%d x %d and %d x %d).",
                      {S.Width, S.Height, Info.FrameWidth, Info.FrameHeight});
  S.DecodeFrame(Info);
  // Made on first use, not when opening: a caller checks the work against its limits between.
  if (!IsImageDataValid(S.Canvas) && !CreateImageData(S.Width, S.Height, TImageFormat::A8R8G8B8, S.Canvas))
    RaiseImagingError("Cannot create a canvas of %d x %d pixels.", {S.Width, S.Height});
  if (S.Animated && S.Next > S.First)
    S.Dispose(S.Info(S.Next - 1));
  S.Draw(Info);
  ReleaseImageData(S.Frame);
  ++S.Next;
  Frame = &S.Canvas;
  return true;
}
