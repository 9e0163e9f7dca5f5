// Composition of GIF animation frames, in place on one canvas: frame i is drawn onto the canvas
// that shows frame i - 1 after that frame's disposal. The only rule that needs more than the
// canvas is "restore previous": browsers give back the area the frame covered as it was before,
// so that area is saved; the library's rules rebuild the canvas as a replay of the earlier frames
// over the next frame's background colour, so the replay's result is kept up to date as frames
// go by, with a mask of the pixels the background colour fills.
#include "GifComposition.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "ImagingUtility.h"
#include "GifLzw.h"

namespace {

// A frame's palette as 32-bit colours; alpha 0 marks the transparent index and the entries
// beyond the file's colour table, which are never drawn.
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

// A frame's rectangle cut to the canvas. A frame wholly outside it (or of no size) gives the
// empty rectangle at the origin, so no pixel address is ever formed outside the canvas.
struct TCanvasRect {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  TCanvasRect(const TFrameInfo& Info, const TImageData& Canvas) {
    const int32_t ClippedWidth = std::max(0, std::min(Info.Width, Canvas.Width - Info.Left));
    const int32_t ClippedHeight = std::max(0, std::min(Info.Height, Canvas.Height - Info.Top));
    if (ClippedWidth == 0 || ClippedHeight == 0) return;
    Left = Info.Left;
    Top = Info.Top;
    Width = ClippedWidth;
    Height = ClippedHeight;
  }
  bool Empty() const { return Width == 0 || Height == 0; }
};

uint32_t* PixelAt(const TImageData& Image, int32_t X, int32_t Y) {
  return static_cast<uint32_t*>(Image.Bits) + size_t(Y) * size_t(Image.Width) + size_t(X);
}

void FillRect(TImageData& Image, const TCanvasRect& Rect, uint32_t Color) {
  for (int32_t Y = Rect.Top; Y < Rect.Top + Rect.Height; ++Y)
    std::fill_n(PixelAt(Image, Rect.Left, Y), Rect.Width, Color);
}

// The library's rules (the canvas is the screen grown to hold every frame, so frames always fit).
class TLibraryCanvas : public TGifCanvas {
public:
  TLibraryCanvas(int32_t Width, int32_t Height, bool KeepReplay) : TGifCanvas(Width, Height) {
    if (!KeepReplay) return;
    if (!CreateImageData(Width, Height, TImageFormat::A8R8G8B8, FReplay))
      RaiseImagingError("Cannot create a GIF canvas of %d x %d pixels.", {Width, Height});
    FReplayBackground.assign(size_t(Width) * size_t(Height), 1);
  }
  ~TLibraryCanvas() override { ReleaseImageData(FReplay); }

  void Compose(const TImageData& Frame, const TFrameInfo& Info) override {
    TColor32Rec Background = Frame.Palette[Info.BackIndex & 0xFF];
    if (FHasPrevious && FPrevious.Disposal != dmRestorePrevious) {
      if (FPrevious.Disposal == dmRestoreBackground)
        FillRect(FImage, TCanvasRect(FPrevious, FImage),
                 FPrevious.HasTransparency ? FPreviousTransColor.Color : Background.Color);
    } else {
      // The first frame, or the one after a "restore previous" frame: the earlier frames
      // replayed over this frame's background (its transparent colour when it has one).
      if (Info.HasTransparency) Background = Frame.Palette[Info.TransIndex & 0xFF];
      RestoreReplay(Background.Color);
    }
    PasteOpaquePixels(FImage, Frame, Info.Left, Info.Top);
    if (IsImageDataValid(FReplay)) AddToReplay(Frame, Info);
    FPrevious = Info;
    FPreviousTransColor = Frame.Palette[Info.TransIndex & 0xFF];
    FHasPrevious = true;
  }

private:
  void RestoreReplay(uint32_t Background) {
    if (!IsImageDataValid(FReplay)) {
      FillDWords(FImage.Bits, FImage.Size, Background);
      return;
    }
    const auto* Replay = static_cast<const uint32_t*>(FReplay.Bits);
    auto* Out = static_cast<uint32_t*>(FImage.Bits);
    for (size_t P = 0; P < FReplayBackground.size(); ++P) Out[P] = FReplayBackground[P] ? Background : Replay[P];
  }

  // The replay of the frames so far: kept frames are drawn, background-restoring ones leave
  // their area to the background, and the last full-size one before the newest frame wipes out
  // everything before it. "Restore previous" and reserved disposals leave no trace.
  void AddToReplay(const TImageData& Frame, const TFrameInfo& Info) {
    switch (Info.Disposal) {
    case dmNoRemoval:
    case dmLeave: {
      // Drawn like the canvas, and every pixel drawn no longer shows the background.
      const TPasteColors Colors(Frame);
      const auto* Src = static_cast<const uint8_t*>(Frame.Bits);
      for (int32_t Y = 0; Y < Frame.Height; ++Y, Src += Frame.Width) {
        const size_t Row = size_t(Info.Top + Y) * size_t(FImage.Width) + size_t(Info.Left);
        uint32_t* Replay = static_cast<uint32_t*>(FReplay.Bits) + Row;
        uint8_t* Mask = &FReplayBackground[Row];
        for (int32_t X = 0; X < Frame.Width; ++X)
          if (const uint32_t Color = Colors.Colors[Src[X]]; Color >> 24) {
            Replay[X] = Color;
            Mask[X] = 0;
          }
      }
      break;
    }
    case dmRestoreBackground:
      if (Info.Width == FImage.Width && Info.Height == FImage.Height) {
        std::fill(FReplayBackground.begin(), FReplayBackground.end(), 1);
      } else {
        for (int32_t Y = Info.Top; Y < Info.Top + Info.Height; ++Y)
          std::fill_n(&FReplayBackground[size_t(Y) * size_t(FImage.Width) + size_t(Info.Left)], Info.Width, 1);
      }
      break;
    default:
      break;
    }
  }

  bool FHasPrevious = false;
  TFrameInfo FPrevious;
  TColor32Rec FPreviousTransColor{};
  TImageData FReplay{};
  std::vector<uint8_t> FReplayBackground; // 1 where the replay shows the background colour
};

// The browsers' rules: the canvas starts transparent, frames are clipped to it, disposal 2
// clears to transparent and disposal 3 gives back exactly what the frame covered.
class TBrowserCanvas : public TGifCanvas {
public:
  TBrowserCanvas(int32_t Width, int32_t Height) : TGifCanvas(Width, Height) {}

  void Compose(const TImageData& Frame, const TFrameInfo& Info) override {
    if (FHasPrevious) {
      const TCanvasRect Previous(FPrevious, FImage);
      if (FPrevious.Disposal == dmRestoreBackground) FillRect(FImage, Previous, 0);
      if (FPrevious.Disposal == dmRestorePrevious) RestoreSaved(Previous);
    }
    const TCanvasRect Rect(Info, FImage);
    if (Info.Disposal == dmRestorePrevious) Save(Rect);
    if (Info.StartsBlank) FillDWords(FImage.Bits, FImage.Size, 0);
    PasteDecodedRows(Frame, Info, Rect, !FHasPrevious && !Info.HasTransparency);
    FPrevious = Info;
    FHasPrevious = true;
  }

private:
  void Save(const TCanvasRect& Rect) {
    FSaved.resize(size_t(Rect.Width) * size_t(Rect.Height));
    if (Rect.Empty()) return;
    for (int32_t Y = 0; Y < Rect.Height; ++Y)
      std::memcpy(&FSaved[size_t(Y) * size_t(Rect.Width)], PixelAt(FImage, Rect.Left, Rect.Top + Y),
                  size_t(Rect.Width) * sizeof(uint32_t));
  }
  void RestoreSaved(const TCanvasRect& Rect) {
    if (Rect.Empty()) return;
    for (int32_t Y = 0; Y < Rect.Height; ++Y)
      std::memcpy(PixelAt(FImage, Rect.Left, Rect.Top + Y), &FSaved[size_t(Y) * size_t(Rect.Width)],
                  size_t(Rect.Width) * sizeof(uint32_t));
  }

  // Draws the rows the data reached, in the order it stores them; a frame cut short shows the
  // canvas beneath the rest. Fill: the frame is the first of the file and has no transparent
  // index; interlaced and cut short, it then shows each complete row also in the rows below it
  // that later passes would have filled, as Chromium draws it (later frames, and frames with a
  // transparent index, it does not).
  void PasteDecodedRows(const TImageData& Frame, const TFrameInfo& Info, const TCanvasRect& Rect, bool Fill) {
    if (Rect.Empty()) return;
    const TPasteColors Colors(Frame);
    const int64_t Total = int64_t(Frame.Width) * Frame.Height;
    int64_t Remaining = Info.DecodedPixels < 0 ? Total : std::min(Info.DecodedPixels, Total);
    const auto* Rows = static_cast<const uint8_t*>(Frame.Bits);
    if (Info.Interlaced && Remaining < Total && Fill) {
      const std::vector<int32_t> Source = ProgressiveRows(Frame.Width, Frame.Height, Remaining);
      for (int32_t Row = 0; Row < Rect.Height; ++Row)
        if (Source[size_t(Row)] >= 0)
          Colors.PasteRow(PixelAt(FImage, Rect.Left, Rect.Top + Row),
                          Rows + size_t(Source[size_t(Row)]) * size_t(Frame.Width), Rect.Width);
      Remaining %= Frame.Width; // the row the data ended in, drawn as far as it got
      if (Remaining == 0) return;
      int32_t Row = 0, Pass = 0;
      for (int64_t Whole = Info.DecodedPixels / Frame.Width; Whole > 0; --Whole)
        Row = AdvanceInterlacedRow(Row, Frame.Height, Pass);
      if (Row < Rect.Height)
        Colors.PasteRow(PixelAt(FImage, Rect.Left, Rect.Top + Row), Rows + size_t(Row) * size_t(Frame.Width),
                        std::min(int32_t(Remaining), Rect.Width));
      return;
    }
    int32_t Row = 0;
    int32_t Pass = 0;
    while (Remaining > 0 && Row < Frame.Height) {
      const int32_t Count = int32_t(std::min<int64_t>(Frame.Width, Remaining));
      Remaining -= Count;
      if (Row < Rect.Height)
        Colors.PasteRow(PixelAt(FImage, Rect.Left, Rect.Top + Row), Rows + size_t(Row) * size_t(Frame.Width),
                        std::min(Count, Rect.Width));
      Row = Info.Interlaced ? AdvanceInterlacedRow(Row, Frame.Height, Pass) : Row + 1;
    }
  }

  // For each row of an interlaced frame of which Decoded pixels arrived, the complete row shown
  // there (-1 for none): a row of the first three passes also stands in for the rows below it
  // up to the next row of its pass (7, 3 and 1 rows), the last one written winning.
  static std::vector<int32_t> ProgressiveRows(int32_t Width, int32_t Height, int64_t Decoded) {
    std::vector<int32_t> Source(size_t(Height), -1);
    static constexpr int32_t Covered[4] = {8, 4, 2, 1};
    int32_t Row = 0, Pass = 0;
    for (int64_t Whole = Decoded / Width; Whole > 0 && Row < Height; --Whole) {
      const int32_t Last = std::min(Row + Covered[std::clamp(Pass, 0, 3)], Height);
      for (int32_t Y = Row; Y < Last; ++Y) Source[size_t(Y)] = Row;
      Row = AdvanceInterlacedRow(Row, Height, Pass);
    }
    return Source;
  }

  bool FHasPrevious = false;
  TFrameInfo FPrevious;
  std::vector<uint32_t> FSaved; // the area of the last "restore previous" frame, before it
};

} // namespace

TGifCanvas::TGifCanvas(int32_t Width, int32_t Height) {
  CheckPixelCountLimit(Width, Height, "GIF composition");
  if (!CreateImageData(Width, Height, TImageFormat::A8R8G8B8, FImage))
    RaiseImagingError("GIF composition of %d x %d pixels is too large.", {Width, Height});
}

TGifCanvas::~TGifCanvas() { ReleaseImageData(FImage); }

std::unique_ptr<TGifCanvas> TGifCanvas::Create(TGifRules Rules, int32_t Width, int32_t Height,
                                               bool AnyRestorePrevious) {
  if (Rules == TGifRules::Browser) return std::make_unique<TBrowserCanvas>(Width, Height);
  return std::make_unique<TLibraryCanvas>(Width, Height, AnyRestorePrevious);
}

void PasteOpaquePixels(TImageData& Dest, const TImageData& Src, int32_t X, int32_t Y) {
  ImagingAssert(Dest.Format == TImageFormat::A8R8G8B8 && Src.Format == TImageFormat::Index8);
  ImagingAssert(X >= 0 && Y >= 0 && int64_t(X) + Src.Width <= Dest.Width &&
                int64_t(Y) + Src.Height <= Dest.Height);
  const TPasteColors Colors(Src);
  const auto* SrcRow = static_cast<const uint8_t*>(Src.Bits);
  auto* DestRow = PixelAt(Dest, X, Y);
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
    RaisePixelLimitExceeded("GIF animation of %d frames of %d x %d pixels exceeds the pixel-count limit of %.0n "
                            "pixels",
                            {Frames.size(), CompositionWidth, CompositionHeight, double(MaxPixelCount)},
                            double(TotalPixels));
  bool AnyRestorePrevious = false;
  for (size_t I = 0; I < Frames.size(); ++I) AnyRestorePrevious |= Infos[I].Disposal == dmRestorePrevious;
  TDynImageDataArray Output(Frames.size());
  try {
    const auto Canvas = TGifCanvas::Create(TGifRules::Library, CompositionWidth, CompositionHeight, AnyRestorePrevious);
    for (size_t I = 0; I < Frames.size(); ++I) {
      Canvas->Compose(Frames[I], Infos[I]);
      if (!CloneImageData(Canvas->Image(), Output[I])) RaiseImagingError("Could not keep GIF frame %d.", {I});
    }
  } catch (...) {
    for (TImageData& Image : Output) ReleaseImageData(Image);
    throw;
  }
  for (size_t I = 0; I < Frames.size(); ++I) {
    ReleaseImageData(Frames[I]);
    Frames[I] = Output[I];
  }
}
