// Frame-by-frame decoding and composition of PNG and animated PNG files (TPngFrameStream).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "ImagingCanvases.h"
#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "png/ImagingNetworkGraphics.h"
#include "PngAnimator.h"
#include "PngLoader.h"
#include "PngZLib.h"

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
  bool Browser = false;
  std::vector<TFrameStreamProblem> Problems;
  int32_t FramesRead = 0;
  // Browser rules: the frame shown in part (its data breaks off; SIZE_MAX: none) and the whole
  // rows it has.
  size_t PartFrame = SIZE_MAX;
  int32_t PartRows = 0;

  ~TState() {
    ReleaseImageData(Canvas);
    ReleaseImageData(Saved);
    ReleaseImageData(Frame);
  }

  const TFrameInfo& Info(size_t Index) const { return *Loader.Frames[Index]; }
  void DecodeFrame(TFrameInfo& Info);
  void Dispose(const TFrameInfo& Previous);
  void Draw(const TFrameInfo& Info);
  // Browser rules: the frames Chromium shows, from the scan's fault and acTL's count.
  void KeepShownFrames();
  // Browser rules: the frame (an index into the loader's frames) whose canvas Chromium's decoder
  // starts the frame Index from, -1 for a transparent canvas.
  int64_t RequiredFrame(size_t Index) const;
  // Browser rules: the frame shown in part, over the canvas it starts from.
  void DrawPart(const TFrameInfo& Info);
  // The canvas as it stands after frame Through and its disposal, composed again from the first
  // frame shown (only for a frame shown in part that starts from an older frame than the last).
  void Recompose(size_t Through);
};

namespace {

void CopyRect(const TImageData& Source, const TRect& R, TImageData& Dest) {
  CopyImageRect(Source, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, Dest, R.Left, R.Top);
}

// 16-bit samples to A8R8G8B8 by their high byte, as Chromium reduces them (samples are in
// machine order, blue first for colour, gray before alpha).
bool ReduceByHighByte(TImageData& Image) {
  int32_t Channels = 0;
  bool HasAlpha = false, Gray = false;
  switch (Image.Format) {
  case TImageFormat::Gray16: Channels = 1; Gray = true; break;
  case TImageFormat::A16Gray16: Channels = 2; Gray = true; HasAlpha = true; break;
  case TImageFormat::R16G16B16: Channels = 3; break;
  case TImageFormat::A16R16G16B16: Channels = 4; HasAlpha = true; break;
  default: return false;
  }
  TImageData Out{};
  if (!CreateImageData(Image.Width, Image.Height, TImageFormat::A8R8G8B8, Out))
    RaiseImagingError("Cannot create a frame of %d x %d pixels.", {Image.Width, Image.Height});
  const auto* Src = static_cast<const uint16_t*>(Image.Bits);
  auto* Dst = static_cast<uint8_t*>(Out.Bits);
  for (int64_t P = 0, Count = int64_t(Image.Width) * Image.Height; P < Count; ++P, Src += Channels, Dst += 4) {
    if (Gray) {
      Dst[0] = Dst[1] = Dst[2] = uint8_t(Src[0] >> 8);
      Dst[3] = HasAlpha ? uint8_t(Src[1] >> 8) : 255;
    } else {
      for (int32_t C = 0; C < 3; ++C) Dst[C] = uint8_t(Src[C] >> 8);
      Dst[3] = HasAlpha ? uint8_t(Src[3] >> 8) : 255;
    }
  }
  ReleaseImageData(Image);
  Image = Out;
  return true;
}

// One 8-bit sample to a float of 0..1, and back rounding half to even, as Chromium's pipeline
// converts them (a multiplication by the float nearest 1/255, and a vector rounding).
float FromByte(uint8_t Value) { return float(Value) * (1.0f / 255.0f); }
uint8_t ToByte(float Value) { return uint8_t(std::nearbyint(std::clamp(Value, 0.0f, 1.0f) * 255.0f)); }

// Frame drawn "over" the canvas at (X, Y), both A8R8G8B8 with straight alpha, in the arithmetic
// Chromium blends APNG frames with: single-precision floats, both colours premultiplied, the
// canvas scaled by one minus the frame's alpha in one fused multiply-add, the sum divided by the
// new alpha through its reciprocal. Measured to match it in every channel of 262,144 random
// pairs; the fused step matters (a separate multiply and add differ in 10 of them).
void BlendOverAsChromium(const TImageData& Frame, TImageData& Canvas, int32_t X, int32_t Y, int32_t Rows) {
  const int32_t Width = std::min(Frame.Width, Canvas.Width - X);
  const int32_t Height = std::min({Frame.Height, Canvas.Height - Y, Rows});
  for (int32_t Row = 0; Row < Height; ++Row) {
    const auto* Src = static_cast<const uint8_t*>(Frame.Bits) + size_t(Row) * size_t(Frame.Width) * 4;
    auto* Dst = static_cast<uint8_t*>(Canvas.Bits) + (size_t(Y + Row) * size_t(Canvas.Width) + size_t(X)) * 4;
    for (int32_t Col = 0; Col < Width; ++Col, Src += 4, Dst += 4) {
      // These shortcuts give what the arithmetic below gives (checked over every value).
      if (Src[3] == 0) continue;
      if (Src[3] == 255 || Dst[3] == 0) {
        std::memcpy(Dst, Src, 4);
        continue;
      }
      const float SrcAlpha = FromByte(Src[3]), DstAlpha = FromByte(Dst[3]);
      const float Remaining = 1.0f - SrcAlpha;
      const float Alpha = std::fma(DstAlpha, Remaining, SrcAlpha);
      const float Unpremultiply = 1.0f / Alpha;
      for (int32_t C = 0; C < 3; ++C) {
        const float Premultiplied = std::fma(FromByte(Dst[C]) * DstAlpha, Remaining, FromByte(Src[C]) * SrcAlpha);
        Dst[C] = ToByte(Premultiplied * Unpremultiply);
      }
      Dst[3] = ToByte(Alpha);
    }
  }
}

} // namespace

void TPngFrameStream::TState::KeepShownFrames() {
  auto& Frames = Loader.Frames;
  // Without a frame of the animation (the default image left out when it has no fcTL) there is
  // nothing to show.
  const size_t Hidden = Animated && Loader.acTL.NumFrames > 0 && Frames[0]->fcTL.Width == 0;
  if (!Loader.BrowserFault.empty() && Loader.BrowserStop <= Hidden)
    RaiseImagingError("Browsers show nothing of the file: %s.", {Loader.BrowserFault});
  if (!Loader.BrowserFault.empty() && Loader.BrowserStopShownInPart && Loader.BrowserStop < Frames.size()) {
    // The walk ended in the frame's data: Chromium shows what it decodes of it, and no more.
    Problems.push_back({int32_t(Loader.BrowserStop), TProblemKind::CutShort, "is shown in part, and no frame after it: " + Loader.BrowserFault});
    Frames.resize(Loader.BrowserStop + 1);
    PartFrame = Loader.BrowserStop;
  } else if (!Loader.BrowserFault.empty()) {
    // The walk ended at the fault: what follows was not read.
    Problems.push_back({int32_t(Loader.BrowserStop), TProblemKind::BadData, "and any frame after it are not shown: " + Loader.BrowserFault});
    Frames.resize(std::min(Frames.size(), Loader.BrowserStop));
  }
  // A frame without data before another frame: Chromium shows the canvas it starts from, and
  // ends the animation there.
  for (size_t I = Hidden + 1; I + 1 < Frames.size(); ++I)
    if (!Frames[I]->HasImageData()) {
      Problems.push_back({int32_t(I), TProblemKind::BadData, "is shown without its pixels, and no frame after it: it has no image data (fdAT)"});
      Frames.resize(I + 1);
      PartFrame = I;
      break;
    }
  // A file cut off after a frame's fcTL leaves that frame without data: Chromium shows the
  // frames before it. When a fault in a later chunk ended the walk, it shows the frame as the
  // canvas it starts from.
  if (Frames.size() > 1 && !Frames.back()->HasImageData() && !Loader.BrowserFault.empty() && !Loader.BrowserCut &&
      PartFrame == SIZE_MAX) {
    PartFrame = Frames.size() - 1;
    Problems.push_back({int32_t(PartFrame), TProblemKind::BadData, "is shown without its pixels: it has no image data (fdAT)"});
  }
  if (Frames.size() > 1 && !Frames.back()->HasImageData() && PartFrame != Frames.size() - 1) {
    Problems.push_back({int32_t(Frames.size() - 1), TProblemKind::CutShort, "is not shown: it has no image data (fdAT)"});
    Frames.pop_back();
  }
  // A file that ends right after a frame's image data leaves Chromium unsure that frame is whole:
  // it shows it only after a whole one.
  const size_t Read = Frames.size();
  const auto RefuseLoneFrameAtEnd = [&] {
    if (Loader.BrowserDataAtEnd && Frames.size() == Read && Frames.size() - First == 1)
      RaiseImagingError("Browsers show nothing of the file: it ends right after the image data of its only frame.", {});
  };
  if (!Animated) {
    RefuseLoneFrameAtEnd();
    // A still shows whole images only.
    if (PartFrame != SIZE_MAX) Frames.resize(PartFrame);
    PartFrame = SIZE_MAX;
    return;
  }
  if (Loader.acTL.NumFrames == 0) {
    RefuseLoneFrameAtEnd();
    PartFrame = SIZE_MAX;
    if (Frames.size() > 1)
      Problems.push_back({1, TProblemKind::Unsupported, FormatText("and the %d after it are not shown: the file announces no animation frames",
                                        {int32_t(Frames.size() - 2)})});
    Frames.resize(1);
    Animated = false;
    return;
  }
  if (Hidden && Frames.size() == 1)
    RaiseImagingError("Browsers show nothing of the file: it has no animation frame, and its default image is not part "
                      "of the animation (it has no fcTL).", {});
  First = Frames.size() > 1 && Frames[0]->fcTL.Width == 0 ? 1 : 0;
  const size_t Held = Frames.size() - First;
  if (Loader.acTL.NumFrames < Held) {
    Problems.push_back({int32_t(First + Loader.acTL.NumFrames), TProblemKind::BadData,
                        FormatText("and the %d after it are not shown: the file announces %u frames and holds %d",
                                   {int32_t(Held - Loader.acTL.NumFrames - 1), Loader.acTL.NumFrames, int32_t(Held)})});
    Frames.resize(First + Loader.acTL.NumFrames);
  }
  RefuseLoneFrameAtEnd();
  if (PartFrame >= Frames.size()) PartFrame = SIZE_MAX;
}

int64_t TPngFrameStream::TState::RequiredFrame(size_t Index) const {
  // As Chromium's decoder (Skia's) works it out, frame by frame from the first one shown.
  const TRect Screen{0, 0, Width, Height};
  const TFrameInfo& Header = Info(First);
  const bool ReportsAlpha = Header.IHDR.ColorType == ColorTypeGrayAlpha || Header.IHDR.ColorType == ColorTypeRGBA ||
                            !Header.Transparency.empty();
  std::vector<int64_t> Required(Index + 1, -1);
  const auto Rect = [&](size_t I) {
    const TRect R = FramePlacement(Info(I), Width, Height);
    return R.Width() > 0 && R.Height() > 0 ? R : TRect{};
  };
  const auto Contains = [](const TRect& Outer, const TRect& Inner) {
    return Inner.Width() <= 0 || Inner.Height() <= 0 ||
           (Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Outer.Right >= Inner.Right && Outer.Bottom >= Inner.Bottom);
  };
  for (size_t I = First + 1; I <= Index; ++I) {
    const TRect Own = Rect(I);
    const bool Over = ReportsAlpha && Info(I).fcTL.BlendOp == BlendOver;
    int64_t& Result = Required[I - First];
    if (!Over && Own == Screen) continue;
    size_t Previous = I - 1;
    bool None = false;
    while (Info(Previous).fcTL.DisposeOp == DisposePrevious) {
      if (Previous == First) {
        None = true;
        break;
      }
      --Previous;
    }
    if (None) continue;
    TRect PreviousRect = Rect(Previous);
    if (Info(Previous).fcTL.DisposeOp == DisposeBackground &&
        (PreviousRect == Screen || Required[Previous - First] < 0))
      continue;
    if (!Over) {
      while (Contains(Own, PreviousRect)) {
        const int64_t Further = Required[Previous - First];
        if (Further < 0) {
          None = true;
          break;
        }
        Previous = size_t(Further);
        PreviousRect = Rect(Previous);
      }
      if (None) continue;
    }
    Result = int64_t(Previous);
  }
  return Required[Index - First];
}

void TPngFrameStream::TState::Recompose(size_t Through) {
  const uint32_t Transparent = 0;
  FillImageRect(Canvas, 0, 0, Width, Height, &Transparent);
  for (size_t I = First; I <= Through; ++I) {
    DecodeFrame(*Loader.Frames[I]);
    if (I > First) Dispose(Info(I - 1));
    Draw(Info(I));
  }
  Dispose(Info(Through));
}

void TPngFrameStream::TState::DrawPart(const TFrameInfo& Info) {
  const int64_t Base = RequiredFrame(PartFrame);
  if (Base < 0) {
    const uint32_t Transparent = 0;
    FillImageRect(Canvas, 0, 0, Width, Height, &Transparent);
  } else if (size_t(Base) + 1 < PartFrame) {
    // The frame's own pixels are set aside while the canvas is composed again.
    TImageData Own = Frame;
    Frame = TImageData{};
    try {
      Recompose(size_t(Base));
    } catch (...) {
      ReleaseImageData(Own);
      throw;
    }
    ReleaseImageData(Frame);
    Frame = Own;
  }
  const TRect Place = FramePlacement(Info, Width, Height);
  const int32_t Rows = std::min(PartRows, Frame.Height);
  if (Rows <= 0) return;
  if (Info.fcTL.BlendOp == BlendSource)
    CopyImageRect(Frame, 0, 0, Frame.Width, Rows, Canvas, Place.Left, Place.Top);
  else
    BlendOverAsChromium(Frame, Canvas, Place.Left, Place.Top, Rows);
}

TPngFrameStream::TPngFrameStream(const TIOTable& IO, TIOHandle Handle, bool BrowserRules)
    : F(std::make_unique<TState>()) {
  F->IO = IO;
  F->Handle = Handle;
  F->Browser = BrowserRules;
  if (!F->Loader.ScanFile(IO, Handle, BrowserRules) || (F->Loader.FileType != ngPNG && F->Loader.FileType != ngAPNG))
    RaiseImagingError("The data is not a PNG file.", {});
  if (F->Loader.Frames.empty())
    RaiseImagingError("The PNG has no image header (IHDR).", {});
  F->Animated = F->Loader.FileType == ngAPNG;
  F->First = F->Animated ? TAPNGAnimator::FirstAnimationFrame(F->Loader.acTL, F->Loader.Frames) : 0;
  if (BrowserRules) F->KeepShownFrames();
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

const std::vector<TFrameStreamProblem>& TPngFrameStream::Problems() const { return F->Problems; }

int64_t TPngFrameStream::DecodedPixels() const {
  int64_t Total = 0;
  for (size_t I = F->First; I < F->Loader.Frames.size(); ++I)
    Total += int64_t(F->Info(I).FrameWidth) * F->Info(I).FrameHeight;
  return Total;
}

void TPngFrameStream::TState::DecodeFrame(TFrameInfo& Info) {
  // Only this frame's compressed data is in memory, and only while it is decoded.
  Loader.ReadFrameData(Handle, Info);
  const size_t Index = size_t(Info.Index);
  try {
    Loader.LoadImageFromPNGFrame(Info, Frame, Index == PartFrame ? &PartRows : nullptr);
  } catch (const EZDecompressionError& E) {
    Info.IDATMemory = {};
    if (!Browser || !Animated || Index <= First || PartFrame != SIZE_MAX) {
      // zlib's own words ("buffer error") do not say what is wrong with the file.
      if (E.Message().find("buffer error") != std::string::npos)
        RaiseImagingError("The image data of frame %d ends before its last row: the file is cut short or its "
                          "image data chunks are out of place.",
                          {Info.Index});
      RaiseImagingError("The image data of frame %d is damaged (%s).", {Info.Index, E.Message()});
    }
    // Image data that breaks off where the chunks go on: Chromium shows the canvas the frame
    // starts from, none of its rows, and no frame after it.
    PartFrame = Index;
    Loader.Frames.resize(Index + 1);
    Problems.push_back({int32_t(Index), TProblemKind::BadData,
                        FormatText("is shown without its pixels, and no frame after it: its image data is damaged or "
                                   "ends before its last row (%s)", {E.Message()})});
    Loader.LoadImageFromPNGFrame(Info, Frame, &PartRows); // no data: an empty frame of its size
  } catch (...) {
    Info.IDATMemory = {};
    throw;
  }
  Info.IDATMemory = {};
  Loader.ApplyFrameSettings(Info, Frame);
  if (Browser && GetFormatInfo(Frame.Format) && GetFormatInfo(Frame.Format)->IsIndexed && Info.PaletteEntries() > 0) {
    // Chromium gives indexes past the palette its last colour.
    const int32_t Entries = GetFormatInfo(Frame.Format)->PaletteEntries;
    for (int32_t I = Info.PaletteEntries(); I < Entries; ++I) Frame.Palette[I] = Frame.Palette[Info.PaletteEntries() - 1];
  }
  if (Browser && ReduceByHighByte(Frame)) return;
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
  } else if (Info.fcTL.BlendOp == BlendOver && Browser) {
    BlendOverAsChromium(Frame, Canvas, Place.Left, Place.Top, Frame.Height);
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
  if (S.Next == S.PartFrame)
    S.DrawPart(Info);
  else
    S.Draw(Info);
  ReleaseImageData(S.Frame);
  ++S.Next;
  ++S.FramesRead;
  Frame = &S.Canvas;
  return true;
}

int32_t TPngFrameStream::FramesRead() const { return F->FramesRead; }
