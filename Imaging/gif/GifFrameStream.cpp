// The GIF frame stream: the scan of the block structure, then one frame decoded at a time and
// composed by the canvas of the chosen rule set.
#include <algorithm>
#include <cstring>
#include <set>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "gif/GifComposition.h"
#include "gif/GifLzw.h"
#include "gif/GifScan.h"
#include "gif/ImagingGif.h"

struct TGifFrameStream::TState {
  TIOTable IO;
  TIOHandle Handle;
  TGifScan Scan;
  size_t Next = 0; // the next record of Scan.Frames to decode
  int32_t FramesRead = 0;
  bool AnyPixelDecoded = false;
  // Library rules: the delay of a dropped last frame, which no later frame takes over.
  int32_t DroppedLastDelay = -1;
  std::function<void(int32_t, const TFrameInfo&)> Check;
  std::function<void(TImageData&)> Rewrite;
  std::vector<TGifFrameProblem> Problems;
  TImageData Indices{};
  TGifDataBlocks Blocks;
  std::unique_ptr<TGifCanvas> Canvas;

  ~TState() { ReleaseImageData(Indices); }

  // Decodes the next frame that can be shown into Indices; false after the last one.
  bool DecodeNext(TFrameInfo& Info);
  // Library rules: a frame whose data is broken leaves the animation.
  void Drop(size_t Record, const std::string& Why);
};

namespace {

std::string PixelCount(int64_t Value) { return FormatText("%.0n", {double(Value)}); }

} // namespace

void TGifFrameStream::TState::Drop(size_t Record, const std::string& Why) {
  const TGifFrameRecord Dropped = Scan.Frames[Record];
  Problems.push_back({Dropped.BlockIndex, "was dropped: " + Why});
  Scan.Frames.erase(Scan.Frames.begin() + ptrdiff_t(Record));
  // The library notes a frame's delay before decoding it, in the place the next frame then takes.
  if (Record < Scan.Frames.size()) {
    if (Scan.Frames[Record].Delay < 0) Scan.Frames[Record].Delay = Dropped.Delay;
  } else {
    DroppedLastDelay = Dropped.Delay;
  }
}

bool TGifFrameStream::TState::DecodeNext(TFrameInfo& Info) {
  const bool Browser = Scan.Rules == TGifRules::Browser;
  while (Next < Scan.Frames.size()) {
    const TGifFrameRecord& Record = Scan.Frames[Next];
    Info = Record.Info;
    if (Check) Check(FramesRead, Info);
    // The buffer of the previous frame serves again when the size is the same (it is all zeros
    // where the decoder does not write, see below).
    if (IsImageDataValid(Indices) && (Indices.Width != Info.Width || Indices.Height != Info.Height))
      ReleaseImageData(Indices);
    if (Info.Width > 0 && Info.Height > 0 && !IsImageDataValid(Indices) &&
        !CreateImageData(Info.Width, Info.Height, TImageFormat::Index8, Indices))
      RaiseImagingError("Could not create GIF frame %d.", {Record.BlockIndex});
    if (!IsImageDataValid(Indices)) {
      // Browser rules keep a frame without pixels as a pause with its delay.
      ++Next;
      return true;
    }
    ReadGifFramePalette(IO, Handle, Scan, Record, Indices.Palette);
    Blocks.clear();
    CollectImageDataBlocks(IO, Handle, Blocks);
    const int64_t Total = int64_t(Info.Width) * Info.Height;
    auto* Pixels = static_cast<uint8_t*>(Indices.Bits);
    const TLzwDecodeResult Result = DecodeLzwPixels(Blocks, Info.Width, Info.Height, Info.Interlaced, Pixels,
                                                    Browser ? BrowserCodeSizes : LibraryCodeSizes);
    // Pixels the data did not reach are 0, as in a new frame (the decoder writes every row of an
    // interlaced frame, zeros included).
    if (Result.Decoded < Total && !Info.Interlaced) std::memset(Pixels + Result.Decoded, 0, size_t(Total - Result.Decoded));
    const std::string Reached = PixelCount(Result.Decoded) + " of " + PixelCount(Total) + " pixels decoded";
    if (Browser) {
      if (Result.CodeSizeRejected)
        Problems.push_back({Record.BlockIndex, FormatText("has an LZW code size of %d, which no decoder reads: ",
                                                          {int32_t(Blocks[0])}) + Reached});
      else if (Result.Decoded < Total)
        Problems.push_back({Record.BlockIndex, "ends early: " + Reached});
      Info.DecodedPixels = Result.Decoded;
      AnyPixelDecoded |= Result.Decoded > 0;
    } else {
      const bool Complete = Result.Decoded == Total || Result.EndedByEndCode;
      if (Result.CodeSizeRejected) {
        Drop(Next, FormatText("its LZW code size of %d is not supported", {int32_t(Blocks[0])}));
        continue;
      }
      if (!Complete) {
        Drop(Next, "its data ends early (" + Reached + ")");
        continue;
      }
      AnyPixelDecoded = true;
    }
    ++Next;
    return true;
  }
  return false;
}

TGifFrameStream::TGifFrameStream(const TIOTable& IO, TIOHandle Handle, TGifRules Rules)
    : F(std::make_unique<TState>()) {
  F->IO = IO;
  F->Handle = Handle;
  ScanGifFile(IO, Handle, Rules, F->Scan);
  F->Problems = F->Scan.Problems;
}

TGifFrameStream::~TGifFrameStream() = default;

int32_t TGifFrameStream::Width() const { return F->Scan.Width; }
int32_t TGifFrameStream::Height() const { return F->Scan.Height; }
int32_t TGifFrameStream::FrameCount() const { return int32_t(F->Scan.Frames.size()); }

int32_t TGifFrameStream::FrameDelay(int32_t Index) const {
  if (size_t(Index) == F->Scan.Frames.size()) return F->DroppedLastDelay;
  if (Index < 0 || size_t(Index) > F->Scan.Frames.size()) return -1;
  return F->Scan.Frames[size_t(Index)].Delay;
}

bool TGifFrameStream::StoredRepeats(uint16_t& Repeats) const {
  Repeats = F->Scan.StoredRepeats;
  return F->Scan.HasLoopCount;
}

int64_t TGifFrameStream::DecodedPixels() const {
  int64_t Pixels = 0;
  for (const TGifFrameRecord& Frame : F->Scan.Frames) Pixels += int64_t(Frame.Info.Width) * Frame.Info.Height;
  return Pixels;
}

bool TGifFrameStream::PossibleColors(std::vector<uint32_t>& Colors, size_t MaxColors) const {
  std::set<uint32_t> Found;
  const bool Browser = F->Scan.Rules == TGifRules::Browser;
  // Browsers start from a transparent canvas; the library's background and transparent colours
  // come from the frames' own tables.
  if (Browser) Found.insert(0);
  TColor32Rec Palette[256];
  const int32_t Position = F->IO.Tell(F->Handle);
  for (const TGifFrameRecord& Frame : F->Scan.Frames) {
    ReadGifFramePalette(F->IO, F->Handle, F->Scan, Frame, Palette);
    const int32_t Entries = Frame.Info.HasLocalPal ? Frame.LocalTableSize : F->Scan.GlobalTableSize;
    for (int32_t I = 0; I < Entries; ++I)
      if (Palette[I].A != 0) Found.insert(Palette[I].Color);
    if (!Browser) {
      Found.insert(Palette[Frame.Info.BackIndex & 0xFF].Color);
      Found.insert(Palette[Frame.Info.TransIndex & 0xFF].Color);
    }
    if (Found.size() > MaxColors) break;
  }
  F->IO.Seek(F->Handle, Position, SeekFromStart);
  Colors.assign(Found.begin(), Found.end());
  return Found.size() <= MaxColors;
}

void TGifFrameStream::SetFrameCheck(std::function<void(int32_t, const TFrameInfo&)> Check) {
  F->Check = std::move(Check);
}

void TGifFrameStream::SetPaletteRewrite(std::function<void(TImageData&)> Rewrite) { F->Rewrite = std::move(Rewrite); }

bool TGifFrameStream::NextFrame(const TImageData*& Frame) {
  if (F->Next >= F->Scan.Frames.size()) return false;
  // Made on first use, not when opening: a caller may check what it will make against the
  // pixel-count limit first, and a tiny file can announce a canvas of gigabytes.
  if (!F->Canvas)
    F->Canvas = TGifCanvas::Create(F->Scan.Rules, F->Scan.Width, F->Scan.Height, F->Scan.AnyRestorePrevious);
  TFrameInfo Info;
  if (!F->DecodeNext(Info)) return false;
  if (F->Rewrite && IsImageDataValid(F->Indices)) F->Rewrite(F->Indices);
  F->Canvas->Compose(F->Indices, Info);
  ++F->FramesRead;
  Frame = &F->Canvas->Image();
  return true;
}

bool TGifFrameStream::NextRawFrame(TImageData& Frame, TFrameInfo& Info) {
  if (!F->DecodeNext(Info)) return false;
  ReleaseImageData(Frame);
  Frame = F->Indices;
  F->Indices = TImageData{};
  ++F->FramesRead;
  return true;
}

int32_t TGifFrameStream::FramesRead() const { return F->FramesRead; }
bool TGifFrameStream::AnyPixelDecoded() const { return F->AnyPixelDecoded; }
const std::vector<TGifFrameProblem>& TGifFrameStream::Problems() const { return F->Problems; }
