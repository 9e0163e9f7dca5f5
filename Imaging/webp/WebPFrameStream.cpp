// Frame-by-frame composition of WebP files (TWebPFrameStream): libwebp's demuxer reads the
// container, its animation decoder decodes and composes each frame.
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ImagingErrors.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "webp/ImagingWebP.h"
#include "WebPContainer.h"

namespace {

// These let unique_ptr free the demuxer and the decoder through libwebp's own delete functions.
struct TDemuxDeleter {
  void operator()(WebPDemuxer* Demuxer) const { WebPDemuxDelete(Demuxer); }
};
struct TAnimDecoderDeleter {
  void operator()(WebPAnimDecoder* Decoder) const { WebPAnimDecoderDelete(Decoder); }
};
using TDemuxer = std::unique_ptr<WebPDemuxer, TDemuxDeleter>;
using TAnimDecoder = std::unique_ptr<WebPAnimDecoder, TAnimDecoderDeleter>;

// What the container says of one frame, before it is decoded.
struct TWebPFrame {
  int32_t Width = 0, Height = 0;
  int32_t Duration = 0;
};

// The whole content at Handle, from its current position to its end.
std::vector<uint8_t> ReadAll(const TIOTable& IO, TIOHandle Handle) {
  std::vector<uint8_t> Bytes;
  // Reads 64 KiB at a time, appending each block and trimming to the count read; a short or
  // negative read ends the loop. A 150000-byte file reads 65536, 65536, then 18928 and stops.
  constexpr int32_t Block = 1 << 16;
  for (;;) {
    const size_t Had = Bytes.size();
    Bytes.resize(Had + Block);
    const int32_t Got = IO.Read(Handle, Bytes.data() + Had, Block);
    Bytes.resize(Had + size_t(std::max(Got, 0)));
    if (Got < Block) return Bytes;
  }
}

} // namespace

struct TWebPFrameStream::TState {
  // Members are destroyed in reverse order, so Decoder, declared below, goes before the bytes it
  // points into.
  std::vector<uint8_t> Bytes; // what libwebp reads; it keeps pointers into it
  int32_t Width = 0, Height = 0;
  bool Animated = false;
  // Stays -1 unless an animated file gives its loop count.
  int32_t LoopCount = -1;
  // Only frames the container holds whole, in order from the first; NextFrame shortens it when a
  // frame fails to decode.
  std::vector<TWebPFrame> Frames;
  std::vector<TFrameStreamProblem> Problems;
  TAnimDecoder Decoder; // created for the first frame: it allocates two canvases
  TImageData Canvas{};
  // Frames handed out by NextFrame so far, which is also the index of the next one.
  int32_t FramesRead = 0;

  ~TState() { ReleaseImageData(Canvas); }

  // The container's structure; a file cut short keeps its whole frames.
  void ReadStructure();
  void StartDecoding();
};

void TWebPFrameStream::TState::ReadStructure() {
  WebPData Data{Bytes.data(), Bytes.size()};
  WebPDemuxState State = WEBP_DEMUX_PARSE_ERROR;
  // WebPDemuxPartial accepts data that ends early and reports in State how far parsing got.
  TDemuxer Demuxer(WebPDemuxPartial(&Data, &State));
  if (!Demuxer || State == WEBP_DEMUX_PARSE_ERROR) RaiseImagingError("The data is not a valid WebP file.", {});
  if (State == WEBP_DEMUX_PARSING_HEADER) RaiseImagingError("The WebP file ends inside its header.", {});
  Width = int32_t(WebPDemuxGetI(Demuxer.get(), WEBP_FF_CANVAS_WIDTH));
  Height = int32_t(WebPDemuxGetI(Demuxer.get(), WEBP_FF_CANVAS_HEIGHT));
  Animated = (WebPDemuxGetI(Demuxer.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) != 0;
  CheckPixelCountLimit(Width, Height, Animated ? "WebP canvas" : "WebP image");
  if (Width <= 0 || Height <= 0) RaiseImagingError("Invalid WebP image size %dx%d.", {Width, Height});
  if (Animated) LoopCount = int32_t(WebPDemuxGetI(Demuxer.get(), WEBP_FF_LOOP_COUNT));

  WebPIterator Frame;
  // Frames are numbered from 1. The walk stops at the first incomplete frame, so Frames is an
  // unbroken run from the start.
  if (WebPDemuxGetFrame(Demuxer.get(), 1, &Frame)) {
    do {
      if (!Frame.complete) break;
      Frames.push_back({Frame.width, Frame.height, Frame.duration});
    } while (WebPDemuxNextFrame(&Frame));
    WebPDemuxReleaseIterator(&Frame);
  }
  // DONE means the whole file parsed: nothing was cut.
  if (State == WEBP_DEMUX_DONE) return;

  const int32_t Whole = int32_t(Frames.size());
  if (Whole == 0)
    RaiseImagingError("The WebP file ends before its first %s is whole (%d bytes).",
                      {std::string(Animated ? "frame" : "image"), int32_t(Bytes.size())});
  // The problem sits at the first missing frame's index: three whole frames put it at 3.
  Problems.push_back({Whole, TProblemKind::CutShort, "and any after it are missing: the file is cut short"});
  // The animation decoder reads complete files only: give it the whole frames as one.
  Bytes = ImagingWebP::WholeFramesPrefix(Bytes.data(), Bytes.size(), Whole);
  Data = {Bytes.data(), Bytes.size()};
  // The temporary demuxer only checks that the trimmed bytes now parse as a complete file; it is
  // freed at once.
  if (Bytes.empty() || !TDemuxer(WebPDemux(&Data)))
    RaiseImagingError("The WebP file ends early and its whole frames cannot be told apart.", {});
}

// Called from the first NextFrame, so opening a stream and asking its size or frame list allocates
// no decoder.
void TWebPFrameStream::TState::StartDecoding() {
  WebPAnimDecoderOptions Options;
  if (!WebPAnimDecoderOptionsInit(&Options)) RaiseImagingError("libwebp's animation decoder is of another version.", {});
  // Straight alpha, blue first in memory: A8R8G8B8 on a little-endian machine.
  Options.color_mode = MODE_BGRA;
  Options.use_threads = 0;
  const WebPData Data{Bytes.data(), Bytes.size()};
  Decoder.reset(WebPAnimDecoderNew(&Data, &Options));
  if (!Decoder) RaiseImagingError("libwebp cannot decode the WebP file.", {});
  // The canvas matches the decoder's output, the whole Width x Height canvas at 4 bytes a pixel,
  // which NextFrame copies in one piece.
  if (!CreateImageData(Width, Height, TImageFormat::A8R8G8B8, Canvas))
    RaiseImagingError("Cannot create a canvas of %d x %d pixels.", {Width, Height});
}

TWebPFrameStream::TWebPFrameStream(const TIOTable& IO, TIOHandle Handle) : F(std::make_unique<TState>()) {
  F->Bytes = ReadAll(IO, Handle);
  F->ReadStructure();
  // Each frame's own rectangle is checked against the limit as well as the canvas.
  for (const TWebPFrame& Frame : F->Frames) CheckPixelCountLimit(Frame.Width, Frame.Height, "WebP frame");
}

TWebPFrameStream::~TWebPFrameStream() = default;

int32_t TWebPFrameStream::Width() const { return F->Width; }
int32_t TWebPFrameStream::Height() const { return F->Height; }
bool TWebPFrameStream::IsAnimated() const { return F->Animated; }
int32_t TWebPFrameStream::FrameCount() const { return int32_t(F->Frames.size()); }

int32_t TWebPFrameStream::FrameDelay(int32_t Index) const {
  // -1 for a still image or an index out of range.
  if (!F->Animated || Index < 0 || Index >= FrameCount()) return -1;
  return F->Frames[size_t(Index)].Duration;
}

int32_t TWebPFrameStream::LoopCount() const { return F->LoopCount; }

int64_t TWebPFrameStream::DecodedPixels() const {
  int64_t Pixels = 0;
  // Sums each frame's own rectangle, not the canvas: frames of 10 x 10 and 4 x 5 give 120.
  for (const TWebPFrame& Frame : F->Frames) Pixels += int64_t(Frame.Width) * Frame.Height;
  return Pixels;
}

const std::vector<TFrameStreamProblem>& TWebPFrameStream::Problems() const { return F->Problems; }

bool TWebPFrameStream::NextFrame(const TImageData*& Frame) {
  // After the last frame, or once a failure has shrunk Frames, every later call returns false.
  if (F->FramesRead >= FrameCount()) return false;
  if (!F->Decoder) F->StartDecoding();
  uint8_t* Pixels = nullptr;
  int Timestamp = 0;
  if (!WebPAnimDecoderGetNext(F->Decoder.get(), &Pixels, &Timestamp)) {
    // The decoder cannot go past a frame it failed on: the animation ends before it.
    F->Problems.push_back({F->FramesRead, TProblemKind::BadData,
                           "cannot be decoded (libwebp rejects its image data); the animation ends before it"});
    // Shrinking Frames makes FrameCount equal FramesRead, so the test at the top ends the stream
    // from here on.
    F->Frames.resize(size_t(F->FramesRead));
    return false;
  }
  std::memcpy(F->Canvas.Bits, Pixels, size_t(F->Canvas.Size));
  ++F->FramesRead;
  // Frame points at the shared canvas, overwritten by the next call; callers copy what they keep.
  Frame = &F->Canvas;
  return true;
}

int32_t TWebPFrameStream::FramesRead() const { return F->FramesRead; }
bool TWebPFrameStream::AnyPixelDecoded() const { return F->FramesRead > 0; }
