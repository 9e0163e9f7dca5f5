// Composition of GIF animation frames.
//
// Normally frame i starts as a copy of composed frame i - 1, with frame i - 1's rectangle reset
// when its disposal asks for that, and frame i pasted on top: one clone, at most one fill and
// one paste. Only the first frame and a frame after a "restore previous" frame are rebuilt by
// replaying earlier frames, starting at the last full-size frame that restores the background
// (everything before it is wiped out by it).
#include "gif/GifComposition.h"

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "ImagingUtility.h"

namespace {

class TGifComposer {
public:
  TGifComposer(const TDynImageDataArray& Frames, const TFrameInfoList& Infos, int32_t Width,
               int32_t Height, TDynImageDataArray& Output)
      : FFrames(Frames), FInfos(Infos), FWidth(Width), FHeight(Height), FOutput(Output) {}

  void BuildAnimationFrame(size_t I);

private:
  TColor32Rec PaletteEntry(size_t Frame, int32_t Index) const {
    return FFrames[Frame].Palette[Index & 0xFF];
  }
  void FillFrameRect(TImageData& Out, const TFrameInfo& Info, TColor32Rec Color) {
    FillImageRect(Out, Info.Left, Info.Top, Info.Width, Info.Height, &Color.Color);
  }
  void Replay(TImageData& Out, size_t I, TColor32Rec Background);

  const TDynImageDataArray& FFrames;
  const TFrameInfoList& FInfos;
  int32_t FWidth;
  int32_t FHeight;
  // Composed frame i - 1 doubles as the cache of the previous result: it is not changed after
  // it was built, so frame i can start from it directly.
  TDynImageDataArray& FOutput;
};

void TGifComposer::BuildAnimationFrame(size_t I) {
  TImageData& Out = FOutput[I];
  const TFrameInfo& Info = FInfos[I];
  TColor32Rec Background = PaletteEntry(I, Info.BackIndex);
  const bool FromPrevious = I >= 1 && FInfos[I - 1].Disposal != dmRestorePrevious &&
                            IsImageDataValid(FOutput[I - 1]);
  if (FromPrevious) {
    if (!CloneImageData(FOutput[I - 1], Out)) RaiseImagingError("Could not copy GIF frame %d.", {int32_t(I - 1)});
    const TFrameInfo& Previous = FInfos[I - 1];
    if (Previous.Disposal == dmRestoreBackground)
      FillFrameRect(Out, Previous,
                    Previous.HasTransparency ? PaletteEntry(I - 1, Previous.TransIndex) : Background);
  } else {
    if (Info.HasTransparency) Background = PaletteEntry(I, Info.TransIndex);
    if (!CreateImageData(FWidth, FHeight, TImageFormat::A8R8G8B8, Out))
      RaiseImagingError("Could not create composed GIF frame %d.", {int32_t(I)});
    FillDWords(Out.Bits, Out.Size, Background.Color);
    Replay(Out, I, Background);
  }
  PasteOpaquePixels(Out, FFrames[I], Info.Left, Info.Top);
}

void TGifComposer::Replay(TImageData& Out, size_t I, TColor32Rec Background) {
  size_t Start = 0;
  for (size_t J = I; J-- > 1;) {
    if (FInfos[J].Disposal == dmRestoreBackground && FFrames[J].Width == FWidth &&
        FFrames[J].Height == FHeight) {
      Start = J;
      break;
    }
  }
  for (size_t J = Start; J < I; ++J) {
    const TFrameInfo& Info = FInfos[J];
    switch (Info.Disposal) {
    case dmNoRemoval:
    case dmLeave:
      PasteOpaquePixels(Out, FFrames[J], Info.Left, Info.Top);
      break;
    case dmRestoreBackground:
      // The start frame covers everything with background, which the initial fill already is.
      if (J > Start) FillFrameRect(Out, Info, Background);
      break;
    default:
      // Restore-previous and the reserved values: the frame is gone before the next one.
      break;
    }
  }
}

} // namespace

void PasteOpaquePixels(TImageData& Dest, const TImageData& Src, int32_t X, int32_t Y) {
  ImagingAssert(Dest.Format == TImageFormat::A8R8G8B8 && Src.Format == TImageFormat::Index8);
  ImagingAssert(X >= 0 && Y >= 0 && int64_t(X) + Src.Width <= Dest.Width &&
                int64_t(Y) + Src.Height <= Dest.Height);
  uint32_t Colors[256];
  for (int32_t I = 0; I < 256; ++I) Colors[I] = Src.Palette[I].Color;
  const auto* SrcRow = static_cast<const uint8_t*>(Src.Bits);
  auto* DestRow = static_cast<uint32_t*>(Dest.Bits) + size_t(Y) * size_t(Dest.Width) + size_t(X);
  for (int32_t Row = 0; Row < Src.Height; ++Row) {
    for (int32_t Col = 0; Col < Src.Width; ++Col) {
      const uint32_t Color = Colors[SrcRow[Col]];
      // Alpha 0 marks the transparent index and entries beyond the file's colour table.
      if (Color >> 24) DestRow[Col] = Color;
    }
    SrcRow += Src.Width;
    DestRow += Dest.Width;
  }
}

void BuildAnimationFrames(TDynImageDataArray& Frames, const TFrameInfoList& Infos,
                          int32_t CompositionWidth, int32_t CompositionHeight) {
  ImagingAssert(Infos.size() >= Frames.size());
  if (Frames.empty()) return;
  CheckPixelCountLimit(CompositionWidth, CompositionHeight, "GIF composition");
  TDynImageDataArray Output(Frames.size());
  try {
    TGifComposer Composer(Frames, Infos, CompositionWidth, CompositionHeight, Output);
    for (size_t I = 0; I < Frames.size(); ++I) Composer.BuildAnimationFrame(I);
  } catch (...) {
    for (TImageData& Image : Output) ReleaseImageData(Image);
    throw;
  }
  for (size_t I = 0; I < Frames.size(); ++I) {
    ReleaseImageData(Frames[I]);
    Frames[I] = Output[I];
  }
}
