// Composition of GIF animation frames.
//
// Normally frame i starts as a copy of composed frame i - 1, with frame i - 1's rectangle reset
// when its disposal asks for that, and frame i pasted on top: one copy, at most one fill and
// one paste, done row by row in a single pass so each output row is written while it is in
// the cache. Only the first frame and a frame after a "restore previous" frame are rebuilt by
// replaying earlier frames, starting at the last full-size frame that restores the background
// (everything before it is wiped out by it).
#include "gif/GifComposition.h"

#include <algorithm>
#include <cstring>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "ImagingUtility.h"

namespace {

// A frame's palette as 32-bit colours; alpha 0 marks the transparent index and the entries
// beyond the file's colour table, which are never pasted.
struct TPasteColors {
  uint32_t Colors[256];
  explicit TPasteColors(const TImageData& Frame) {
    for (int32_t I = 0; I < 256; ++I) Colors[I] = Frame.Palette[I].Color;
  }
  void PasteRow(uint32_t* Dest, const uint8_t* Src, int32_t Count) const {
    for (int32_t X = 0; X < Count; ++X) {
      const uint32_t Color = Colors[Src[X]];
      if (Color >> 24) Dest[X] = Color;
    }
  }
};

// An uninitialised A8R8G8B8 image: every pixel is written by the caller right away, so the
// zero fill of CreateImageData would be a wasted pass over the largest buffers of a load.
void AllocateComposedFrame(int32_t Width, int32_t Height, TImageData& Image) {
  size_t Size = 0;
  if (!CheckedMul(size_t(Width) * size_t(Height), sizeof(uint32_t), Size) || Size > size_t(INT32_MAX))
    RaiseImagingError("GIF composition of %d x %d pixels is too large.", {Width, Height});
  Image = TImageData{};
  Image.Bits = AllocMem(Size);
  Image.Width = Width;
  Image.Height = Height;
  Image.Format = TImageFormat::A8R8G8B8;
  Image.Size = int32_t(Size);
}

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
  void BuildFromPrevious(TImageData& Out, const TImageData& Previous, const TFrameInfo* Restore,
                         TColor32Rec RestoreColor, size_t I);
  void Replay(TImageData& Out, size_t I, TColor32Rec Background);

  const TDynImageDataArray& FFrames;
  const TFrameInfoList& FInfos;
  int32_t FWidth;
  int32_t FHeight;
  // Composed frame i - 1 doubles as the cache of the previous result: it is not changed after
  // it was built, so frame i can start from it directly without a second copy.
  TDynImageDataArray& FOutput;
};

void TGifComposer::BuildAnimationFrame(size_t I) {
  TImageData& Out = FOutput[I];
  const TFrameInfo& Info = FInfos[I];
  TColor32Rec Background = PaletteEntry(I, Info.BackIndex);
  const bool FromPrevious = I >= 1 && FInfos[I - 1].Disposal != dmRestorePrevious &&
                            IsImageDataValid(FOutput[I - 1]);
  if (FromPrevious) {
    const TFrameInfo& Previous = FInfos[I - 1];
    const bool Restore = Previous.Disposal == dmRestoreBackground;
    const TColor32Rec RestoreColor =
        Previous.HasTransparency ? PaletteEntry(I - 1, Previous.TransIndex) : Background;
    BuildFromPrevious(Out, FOutput[I - 1], Restore ? &Previous : nullptr, RestoreColor, I);
    return;
  }
  if (Info.HasTransparency) Background = PaletteEntry(I, Info.TransIndex);
  AllocateComposedFrame(FWidth, FHeight, Out);
  FillDWords(Out.Bits, Out.Size, Background.Color);
  Replay(Out, I, Background);
  PasteOpaquePixels(Out, FFrames[I], Info.Left, Info.Top);
}

// Out = Previous, with the rectangle of Restore (if any) filled with RestoreColor and frame I
// pasted on top, row by row.
void TGifComposer::BuildFromPrevious(TImageData& Out, const TImageData& Previous,
                                     const TFrameInfo* Restore, TColor32Rec RestoreColor, size_t I) {
  AllocateComposedFrame(FWidth, FHeight, Out);
  const TImageData& Frame = FFrames[I];
  const TFrameInfo& Info = FInfos[I];
  ImagingAssert(Info.Left >= 0 && Info.Top >= 0 && Info.Left + Frame.Width <= FWidth &&
                Info.Top + Frame.Height <= FHeight);
  ImagingAssert(!Restore || (Restore->Left >= 0 && Restore->Top >= 0 &&
                             Restore->Left + Restore->Width <= FWidth &&
                             Restore->Top + Restore->Height <= FHeight));
  const TPasteColors Colors(Frame);
  const size_t RowPixels = size_t(FWidth);
  const auto* Source = static_cast<const uint32_t*>(Previous.Bits);
  auto* Dest = static_cast<uint32_t*>(Out.Bits);
  const auto* FrameRows = static_cast<const uint8_t*>(Frame.Bits);
  for (int32_t Y = 0; Y < FHeight; ++Y, Source += RowPixels, Dest += RowPixels) {
    std::memcpy(Dest, Source, RowPixels * sizeof(uint32_t));
    if (Restore && Y >= Restore->Top && Y < Restore->Top + Restore->Height)
      std::fill_n(Dest + Restore->Left, Restore->Width, RestoreColor.Color);
    if (Y >= Info.Top && Y < Info.Top + Frame.Height)
      Colors.PasteRow(Dest + Info.Left, FrameRows + size_t(Y - Info.Top) * size_t(Frame.Width), Frame.Width);
  }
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
  const TPasteColors Colors(Src);
  const auto* SrcRow = static_cast<const uint8_t*>(Src.Bits);
  auto* DestRow = static_cast<uint32_t*>(Dest.Bits) + size_t(Y) * size_t(Dest.Width) + size_t(X);
  for (int32_t Row = 0; Row < Src.Height; ++Row) {
    Colors.PasteRow(DestRow, SrcRow, Src.Width);
    SrcRow += Src.Width;
    DestRow += Dest.Width;
  }
}

void BuildAnimationFrames(TDynImageDataArray& Frames, const TFrameInfoList& Infos,
                          int32_t CompositionWidth, int32_t CompositionHeight) {
  ImagingAssert(Infos.size() >= Frames.size());
  if (Frames.empty()) return;
  CheckPixelCountLimit(CompositionWidth, CompositionHeight, "GIF composition");
  // Every composed frame is a whole composition, however small the raw frame: a long run of
  // tiny frames must not claim memory far beyond what the limit allows for one image. (The
  // product fits: the composition is within the limit, which is a 32-bit value.)
  const int64_t TotalPixels = int64_t(CompositionWidth) * CompositionHeight * int64_t(Frames.size());
  if (TotalPixels > MaxPixelCount)
    RaiseImagingError("GIF animation of %d frames of %d x %d pixels exceeds the pixel-count limit of %.0n "
                      "pixels (option MaxPixelCount).",
                      {Frames.size(), CompositionWidth, CompositionHeight, double(MaxPixelCount)});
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
