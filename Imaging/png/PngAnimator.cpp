#include "PngAnimator.h"

#include <algorithm>

#include "ImagingCanvases.h"
#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"

namespace ImagingNetworkGraphics {

namespace {

void CopyWholeImage(const TImageData& Source, TImageData& Dest) {
  CopyImageRect(Source, 0, 0, Source.Width, Source.Height, Dest, 0, 0);
}

} // namespace

TRect FramePlacement(const TFrameInfo& Frame, int32_t CanvasWidth, int32_t CanvasHeight) {
  TRect R;
  R.Left = int32_t(std::min<uint32_t>(Frame.fcTL.XOffset, uint32_t(CanvasWidth)));
  R.Top = int32_t(std::min<uint32_t>(Frame.fcTL.YOffset, uint32_t(CanvasHeight)));
  R.Right = int32_t(std::min<int64_t>(int64_t(R.Left) + Frame.FrameWidth, CanvasWidth));
  R.Bottom = int32_t(std::min<int64_t>(int64_t(R.Top) + Frame.FrameHeight, CanvasHeight));
  return R;
}

bool TAPNGAnimator::NeedsComposition(const TacTL& acTL, const std::vector<std::unique_ptr<TFrameInfo>>& Frames) {
  if (Frames.size() != acTL.NumFrames)
    return true;
  for (const auto& Frame : Frames) {
    if (uint32_t(Frame->FrameWidth) != Frame->IHDR.Width || uint32_t(Frame->FrameHeight) != Frame->IHDR.Height)
      return true;
    const uint8_t Dispose = Frame->fcTL.DisposeOp, Blend = Frame->fcTL.BlendOp;
    const bool Plain = (Dispose == DisposeNone && Blend == BlendSource) ||
                       (Dispose == DisposeBackground && (Blend == BlendSource || Blend == BlendOver));
    if (!Plain)
      return true;
  }
  return false;
}

size_t TAPNGAnimator::FirstAnimationFrame(const TacTL& acTL,
                                          const std::vector<std::unique_ptr<TFrameInfo>>& Frames) {
  return (!Frames.empty() && uint64_t(acTL.NumFrames) + 1 == Frames.size() && Frames[0]->fcTL.Width == 0) ? 1 : 0;
}

void TAPNGAnimator::CheckComposedPixels(const TacTL& acTL, const std::vector<std::unique_ptr<TFrameInfo>>& Frames) {
  if (Frames.empty())
    return;
  const size_t OutputCount = Frames.size() - FirstAnimationFrame(acTL, Frames);
  const TIHDR& Header = Frames[0]->IHDR;
  // The frames were checked at their own (fcTL) sizes; the canvas comes from IHDR alone.
  if (Header.Width == 0 || Header.Height == 0)
    RaiseImagingError("Invalid APNG canvas size %dx%d. File may be corrupted.", {Header.Width, Header.Height});
  CheckPixelCountLimit(Header.Width, Header.Height, "APNG canvas");
  // Every composed frame is a whole canvas: a file of many tiny frames on a large canvas must
  // not be able to claim memory far beyond what the limit allows for one image per frame.
  const int64_t TotalPixels = int64_t(Header.Width) * Header.Height * int64_t(OutputCount);
  if (TotalPixels > MaxPixelCount)
    RaisePixelLimitExceeded("APNG animation of %d frames of %d x %d pixels exceeds the pixel-count limit of %.0n "
                            "pixels",
                            {OutputCount, Header.Width, Header.Height, double(MaxPixelCount)}, double(TotalPixels));
}

void TAPNGAnimator::Animate(TDynImageDataArray& Images, const TacTL& acTL,
                            const std::vector<std::unique_ptr<TFrameInfo>>& SrcFrames) {
  const size_t FrameCount = SrcFrames.size();
  if (FrameCount == 0 || Images.size() != FrameCount || !NeedsComposition(acTL, SrcFrames))
    return;
  // A frame that could not be decoded (a JPEG frame) leaves an empty record, for which the
  // framework refuses the whole list; there is nothing to compose it with.
  if (!AllImageDataValid(Images))
    return;
  const size_t FirstSource = FirstAnimationFrame(acTL, SrcFrames);
  const size_t OutputCount = FrameCount - FirstSource;
  CheckComposedPixels(acTL, SrcFrames);
  const TIHDR& Header = SrcFrames[0]->IHDR;
  const int32_t CanvasWidth = int32_t(Header.Width), CanvasHeight = int32_t(Header.Height);

  const TImageFormat CanvasFormat = Images[0].Format;
  TImagingCanvasClass CanvasClass = CanvasClassForImage(Images[0]);
  std::unique_ptr<TImagingCanvas> FrameCanvas = CanvasClass->Create();
  std::unique_ptr<TImagingCanvas> SourceCanvas = CanvasClass->Create();
  TDynImageDataArray Output(OutputCount);
  TImageData SavedCanvas;
  try {
    CreateImageData(CanvasWidth, CanvasHeight, CanvasFormat, SavedCanvas);
    for (size_t I = 0; I < OutputCount; ++I) {
      const size_t K = I + FirstSource;
      const TFrameInfo& Frame = *SrcFrames[K];
      TImageData& Source = Images[K];
      TImageData& Canvas = Output[I];
      CreateImageData(CanvasWidth, CanvasHeight, Source.Format, Canvas);
      if (Source.Palette != nullptr && Canvas.Palette != nullptr)
        std::copy(Source.Palette, Source.Palette + GetFormatInfo(Source.Format)->PaletteEntries, Canvas.Palette);
      FrameCanvas->CreateForData(&Canvas);

      // Start from what the previous frame's disposal left.
      if (I == 0) {
        FrameCanvas->SetFillColor32(0);
        FrameCanvas->Clear();
      } else {
        const TFrameInfo& Previous = *SrcFrames[K - 1];
        switch (Previous.fcTL.DisposeOp) {
        case DisposeNone:
          CopyWholeImage(Output[I - 1], Canvas);
          break;
        case DisposeBackground:
          CopyWholeImage(Output[I - 1], Canvas);
          FrameCanvas->SetFillColor32(0);
          FrameCanvas->FillRect(FramePlacement(Previous, CanvasWidth, CanvasHeight));
          break;
        case DisposePrevious:
          CopyWholeImage(SavedCanvas, Canvas);
          break;
        default:
          break; // an unknown disposal leaves the canvas empty
        }
      }
      // "Previous" means the canvas as it is now, before this frame is drawn, so it is taken
      // after the previous frame's own disposal.
      if (Frame.fcTL.DisposeOp == DisposePrevious)
        CopyWholeImage(Canvas, SavedCanvas);

      const TRect Place = FramePlacement(Frame, CanvasWidth, CanvasHeight);
      if (Frame.fcTL.BlendOp == BlendSource) {
        CopyImageRect(Source, 0, 0, Source.Width, Source.Height, Canvas, Place.Left, Place.Top);
      } else if (Frame.fcTL.BlendOp == BlendOver) {
        SourceCanvas->CreateForData(&Source);
        SourceCanvas->DrawAlpha(SourceCanvas->ClipRect(), *FrameCanvas, Place.Left, Place.Top);
      }
      ReleaseImageData(Source);
    }
  } catch (...) {
    for (TImageData& Image : Output)
      ReleaseImageData(Image);
    ReleaseImageData(SavedCanvas);
    throw;
  }
  ReleaseImageData(SavedCanvas);
  for (size_t K = 0; K < FirstSource; ++K)
    ReleaseImageData(Images[K]);
  Images = std::move(Output);
}

} // namespace ImagingNetworkGraphics
