/*
 * Rebuilds each frame of an animation from its sheet rectangle onto one canvas and passes it to a
 * callback. AnimationCanvas first bounds the frame count and sizes the canvas to the largest full
 * frame within the pixel limit. RebuildFrames then goes through the frames in playing order: it
 * fetches the sheet through TSheetImages, which loads each sheet once on first use, checks the
 * rectangle, clears the canvas and draws the frame. Every frame reuses the same canvas, so Emit
 * must copy what it keeps.
 */
#include "FrameRebuild.h"

#include <algorithm>
#include <cstring>

#include "FrameSource.h"
#include "ImagingErrors.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"

namespace {

// More frames than this in one animation (18 minutes at 60 frames a second) is no sprite
// animation; the bound keeps what each frame costs besides its pixels (a GIF frame's palette)
// small whatever the data lists.
constexpr size_t MaxAnimationFrames = 65536;

std::string FrameWhere(const TAnimationFrame& F) { return "frame \"" + F.Name + "\""; }

// Refuses a frame that does not fit its image or its full frame; sums stay in 64 bits.
void CheckFrame(const TAnimationFrame& F, const TAnimationImage& Source, const TImageData& Image) {
  // A rotated frame covers Height x Width on the sheet: a 30 x 20 frame rotated at X = 100 needs a
  // sheet at least 120 wide.
  const int64_t OnImageWidth = F.Rotated ? F.Height : F.Width, OnImageHeight = F.Rotated ? F.Width : F.Height;
  if (int64_t(F.X) + OnImageWidth > Image.Width || int64_t(F.Y) + OnImageHeight > Image.Height)
    throw EImagingError(FormatText("%s: its rectangle (%d, %d, %d x %d%s) lies outside \"%s\" (%d x %d).",
                                   {FrameWhere(F), F.X, F.Y, OnImageWidth, OnImageHeight,
                                    F.Rotated ? std::string(", rotated") : std::string(), Source.Name, Image.Width,
                                    Image.Height}));
  // Placement in the full frame uses the unrotated size.
  if (int64_t(F.SourceX) + F.Width > F.SourceWidth || int64_t(F.SourceY) + F.Height > F.SourceHeight)
    throw EImagingError(FormatText("%s: its %d x %d pixels placed at (%d, %d) reach past its full size of %d x %d.",
                                   {FrameWhere(F), F.Width, F.Height, F.SourceX, F.SourceY, F.SourceWidth,
                                    F.SourceHeight}));
}

const uint32_t* ImageRow(const TImageData& Image, int32_t Y) {
  // Rows are taken as packed, Width 32-bit pixels each.
  return static_cast<const uint32_t*>(Image.Bits) + size_t(Y) * size_t(Image.Width);
}

void DrawFrame(const TAnimationFrame& F, const TImageData& Image, TImageData& Canvas) {
  uint32_t* Out = static_cast<uint32_t*>(Canvas.Bits);
  const size_t Stride = size_t(Canvas.Width);
  for (int32_t Y = 0; Y < F.Height; ++Y) {
    // CheckFrame has kept SourceX + Width and SourceY + Height within the full frame, and the
    // canvas is at least that large.
    uint32_t* Row = Out + size_t(F.SourceY + Y) * Stride + size_t(F.SourceX);
    if (!F.Rotated) {
      std::memcpy(Row, ImageRow(Image, F.Y + Y) + F.X, size_t(F.Width) * 4);
      continue;
    }
    // Turned a quarter clockwise onto the sheet: the frame's row Y is the sheet's column
    // X + Height - 1 - Y, read downwards.
    const int32_t Column = F.X + F.Height - 1 - Y;
    // For a 3 x 2 frame at X = 10, row 0 reads column 11 and row 1 column 10, each from sheet rows
    // Y to Y + 2.
    for (int32_t X = 0; X < F.Width; ++X) Row[X] = ImageRow(Image, F.Y + X)[Column];
  }
}

} // namespace

TOwnedImage::~TOwnedImage() { ReleaseImageData(FData); }

const TImageData& TSheetImages::Image(int32_t Index) {
  std::unique_ptr<TOwnedImage>& Slot = FImages[size_t(Index)];
  // A sheet already loaded is returned from its slot without reading the file again.
  if (Slot) return Slot->Data();
  const TAnimationImage& Source = FData.Images[size_t(Index)];
  auto Loaded = std::make_unique<TOwnedImage>();
  try {
    std::unique_ptr<TFrameSource> Frames = OpenFrameSource(Source.Path);
    const TImageData* First = nullptr;
    // Only the file's first frame is used as the sheet.
    if (!Frames->NextFrame(First) || First == nullptr) RaiseImagingError("It holds no image.", {});
    CloneImageData(*First, Loaded->Data());
  } catch (const EPixelLimitExceeded&) {
    // Pixel-limit errors pass through unchanged so callers can still tell them apart.
    throw;
  } catch (const std::exception& E) {
    std::string Reason = E.what();
    // Only the text after the last ExceptionMessageJoin is kept, the innermost reason, before the
    // sheet's name is put in front.
    if (const size_t At = Reason.rfind(ExceptionMessageJoin); At != std::string::npos)
      Reason = Reason.substr(At + std::strlen(ExceptionMessageJoin));
    throw EImagingError(FormatText("The sheet image \"%s\" cannot be read: %s", {Source.Name, Reason}));
  }
  // The slot is filled only after a successful load, so a failed sheet is tried again on the next
  // call.
  Slot = std::move(Loaded);
  return Slot->Data();
}

void AnimationCanvas(const TAnimationData& Data, const TAnimationSequence& Animation, int32_t& Width,
                     int32_t& Height) {
  if (Animation.Frames.empty())
    throw EImagingError(FormatText("The animation \"%s\" has no frames.", {Animation.Name}));
  if (Animation.Frames.size() > MaxAnimationFrames)
    throw EImagingError(FormatText("The animation \"%s\" has %d frames; at most %d are written.",
                                   {Animation.Name, uint64_t(Animation.Frames.size()), uint64_t(MaxAnimationFrames)}));
  Width = Height = 0;
  for (int32_t Index : Animation.Frames) {
    // The canvas is the largest full frame in each direction: frames of 64 x 32 and 48 x 48 give
    // 64 x 48.
    Width = std::max(Width, Data.Frames[size_t(Index)].SourceWidth);
    Height = std::max(Height, Data.Frames[size_t(Index)].SourceHeight);
  }
  CheckPixelCountLimit(Width, Height, "A frame of the animation \"" + Animation.Name + "\"");
  // The product is taken in double so it cannot overflow: 65536 frames of 1000 x 1000 make 6.5e10.
  const double Together = double(Width) * double(Height) * double(Animation.Frames.size());
  if (Together > double(MaxPixelCount))
    RaisePixelLimitExceeded("The animation \"%s\" of %d frames of %d x %d pixels exceeds the pixel-count limit of "
                            "%.0n pixels",
                            {Animation.Name, int64_t(Animation.Frames.size()), Width, Height, double(MaxPixelCount)},
                            Together);
}

void RebuildFrames(const TAnimationData& Data, const TAnimationSequence& Animation, TSheetImages& Images,
                   const std::function<void(const TImageData& Frame, int32_t DurationMs)>& Emit) {
  int32_t Width = 0, Height = 0;
  AnimationCanvas(Data, Animation, Width, Height);
  TOwnedImage Canvas;
  CreateImageData(Width, Height, TImageFormat::A8R8G8B8, Canvas.Data());
  for (int32_t Index : Animation.Frames) {
    const TAnimationFrame& F = Data.Frames[size_t(Index)];
    // The sheet is loaded before CheckFrame, which needs its real size.
    const TImageData& Image = Images.Image(F.Image);
    CheckFrame(F, Data.Images[size_t(F.Image)], Image);
    // The canvas is cleared for every frame because a frame may cover only part of it; the rest
    // stays zero, fully transparent.
    std::memset(Canvas.Data().Bits, 0, size_t(Canvas.Data().Size));
    DrawFrame(F, Image, Canvas.Data());
    Emit(Canvas.Data(), F.DurationMs);
  }
}
