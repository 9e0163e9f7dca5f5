// The GIF frame stream: the scan of the block structure, then one frame decoded at a time and
// composed by the canvas of the chosen rule set.
#include <algorithm>
#include <cstring>
#include <set>

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "GifComposition.h"
#include "GifLzw.h"
#include "GifScan.h"
#include "gif/ImagingGif.h"

namespace {

// What Chromium's decoder knows of a frame: the earlier frame whose picture it starts from (-1: a
// transparent canvas) and whether its data filled it. A frame that starts from one shown only
// in part, directly or through others, cannot be decoded there and is not shown.
struct TChainFrame {
  TFrameInfo Info;
  int32_t BlockIndex = 0;
  int32_t Required = -1;
  bool Complete = true;
  bool Shown = true;
};

// The frame's rectangle cut to the canvas: x, y, right, bottom.
struct TScreenRect {
  int32_t L = 0, T = 0, R = 0, B = 0;
  TScreenRect(const TFrameInfo& Info, int32_t Width, int32_t Height)
      : L(std::min(Info.Left, Width)), T(std::min(Info.Top, Height)),
        R(int32_t(std::min<int64_t>(int64_t(Info.Left) + Info.Width, Width))),
        B(int32_t(std::min<int64_t>(int64_t(Info.Top) + Info.Height, Height))) {}
  bool Empty() const { return L >= R || T >= B; }
  bool operator==(const TScreenRect& O) const {
    return (Empty() && O.Empty()) || (L == O.L && T == O.T && R == O.R && B == O.B);
  }
  bool Contains(const TScreenRect& O) const { return O.Empty() || (L <= O.L && T <= O.T && R >= O.R && B >= O.B); }
};

// The frame Chain.back() starts from, as Chromium's decoder works it out: none for the first frame
// and for one that covers the canvas without transparency; otherwise the frame before, passing
// over "restore previous" frames, and none after one that cleared the canvas; an opaque frame
// passes over the frames it covers.
int32_t RequiredFrame(const std::vector<TChainFrame>& Chain, int32_t Width, int32_t Height) {
  const int32_t Index = int32_t(Chain.size()) - 1;
  const TFrameInfo& Info = Chain.back().Info;
  const TScreenRect Screen(TFrameInfo{0, 0, Width, Height}, Width, Height);
  const TScreenRect Rect(Info, Width, Height);
  if (Index == 0) return -1;
  if (!Info.HasTransparency && Rect == Screen) return -1;
  int32_t Previous = Index - 1;
  while (Chain[size_t(Previous)].Info.Disposal == dmRestorePrevious) {
    if (Previous == 0) return -1;
    --Previous;
  }
  TScreenRect PreviousRect(Chain[size_t(Previous)].Info, Width, Height);
  if (Chain[size_t(Previous)].Info.Disposal == dmRestoreBackground &&
      (PreviousRect == Screen || Chain[size_t(Previous)].Required < 0))
    return -1;
  if (Info.HasTransparency) return Previous;
  while (Rect.Contains(PreviousRect)) {
    const int32_t Further = Chain[size_t(Previous)].Required;
    if (Further < 0) return -1;
    Previous = Further;
    PreviousRect = TScreenRect(Chain[size_t(Previous)].Info, Width, Height);
  }
  return Previous;
}

} // namespace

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
  TColor32Rec Palette[256] = {}; // for frames without pixels
  std::unique_ptr<TGifCanvas> Canvas;
  // Browser rules: every frame met so far, in file order, and whether the file shows nothing.
  std::vector<TChainFrame> Chain;
  bool ShowsNothing = false;

  ~TState() { ReleaseImageData(Indices); }

  // Decodes the next frame that can be shown into Indices; false after the last one.
  bool DecodeNext(TFrameInfo& Info);
  // A frame that leaves the animation: under library rules one whose data is broken, under
  // browser rules one that builds on a frame shown only in part.
  void Drop(size_t Record, const std::string& Why, TProblemKind Kind = TProblemKind::BadData);
  // Browser rules: the frame's place in the chain, before it is decoded.
  TChainFrame& Link(const TGifFrameRecord& Record);
  // Browser rules, after a frame whose code size no browser reads: the frames after it go.
  void DropTheRest(const TGifFrameRecord& Record);
  // Browser rules: whether a frame before the last one linked was shown only in part.
  bool AnyIncompleteBefore() const {
    return std::any_of(Chain.begin(), Chain.end() - 1, [](const TChainFrame& Frame) { return !Frame.Complete; });
  }
  // Browser rules: whether a frame before the last one linked was shown whole.
  bool AnyWholeBefore() const {
    return std::any_of(Chain.begin(), Chain.end() - 1,
                       [](const TChainFrame& Frame) { return Frame.Complete && Frame.Shown; });
  }
};

namespace {

constexpr uint32_t OpaqueBlack = 0xFF000000; // A8R8G8B8

std::string PixelCount(int64_t Value) { return FormatText("%.0n", {double(Value)}); }

// Whether any of the Count decoded pixels (in stored order; interlaced frames are placed already,
// so all their rows are looked at) names an entry at or past TableSize, other than the
// transparent one.
bool UsesIndexFrom(const uint8_t* Pixels, int64_t Count, int32_t TableSize, const TFrameInfo& Info) {
  if (Count == 0) return false;
  if (Info.Interlaced) Count = int64_t(Info.Width) * Info.Height;
  const int32_t Transparent = Info.HasTransparency ? Info.TransIndex : -1;
  for (int64_t I = 0; I < Count; ++I)
    if (Pixels[I] >= TableSize && Pixels[I] != Transparent) return true;
  return false;
}

} // namespace

void TGifFrameStream::TState::Drop(size_t Record, const std::string& Why, TProblemKind Kind) {
  const TGifFrameRecord Dropped = Scan.Frames[Record];
  Problems.push_back({Dropped.BlockIndex, Kind, "was dropped: " + Why});
  Scan.Frames.erase(Scan.Frames.begin() + ptrdiff_t(Record));
  if (Scan.Rules == TGifRules::Browser) return;
  // The library notes a frame's delay before decoding it, in the place the next frame then takes.
  if (Record < Scan.Frames.size()) {
    if (Scan.Frames[Record].Delay < 0) Scan.Frames[Record].Delay = Dropped.Delay;
  } else {
    DroppedLastDelay = Dropped.Delay;
  }
}

TChainFrame& TGifFrameStream::TState::Link(const TGifFrameRecord& Record) {
  Chain.push_back({Record.Info, Record.BlockIndex});
  TChainFrame& Frame = Chain.back();
  Frame.Required = RequiredFrame(Chain, Scan.Width, Scan.Height);
  if (Frame.Required >= 0) {
    const TChainFrame& Base = Chain[size_t(Frame.Required)];
    Frame.Shown = Base.Shown && Base.Complete;
  }
  return Frame;
}

void TGifFrameStream::TState::DropTheRest(const TGifFrameRecord& Record) {
  const size_t Later = Scan.Frames.size() - Next - 1;
  if (Later == 0) return;
  Scan.Frames.erase(Scan.Frames.begin() + ptrdiff_t(Next) + 1, Scan.Frames.end());
  Problems.push_back({Record.BlockIndex, TProblemKind::Unsupported, FormatText("ends the file for browsers: %d frames after it dropped",
                                                    {int32_t(Later)})});
}

bool TGifFrameStream::TState::DecodeNext(TFrameInfo& Info) {
  const bool Browser = Scan.Rules == TGifRules::Browser;
  while (Next < Scan.Frames.size()) {
    const TGifFrameRecord& Record = Scan.Frames[Next];
    Info = Record.Info;
    TChainFrame* Link = Browser ? &this->Link(Record) : nullptr;
    if (Link && !Link->Shown) {
      const int32_t Base = Chain[size_t(Link->Required)].BlockIndex;
      Drop(Next, FormatText("it builds on frame %d, which browsers cannot show whole", {Base}));
      continue;
    }
    if (Check) Check(FramesRead, Info);
    // The buffer of the previous frame serves again when the size is the same (it is all zeros
    // where the decoder does not write, see below).
    if (IsImageDataValid(Indices) && (Indices.Width != Info.Width || Indices.Height != Info.Height))
      ReleaseImageData(Indices);
    if (Info.Width > 0 && Info.Height > 0 && !IsImageDataValid(Indices) &&
        !CreateImageData(Info.Width, Info.Height, TImageFormat::Index8, Indices))
      RaiseImagingError("Could not create GIF frame %d.", {Record.BlockIndex});
    if (!IsImageDataValid(Indices)) {
      // Browser rules keep a frame without pixels as a pause with its delay; Chromium still reads
      // its code size, and no further when it cannot decode it.
      Problems.push_back({Record.BlockIndex, TProblemKind::BadData, FormatText("has no pixels (%d x %d)", {Info.Width, Info.Height})});
      uint8_t CodeSize = 0;
      ReadGifFramePalette(IO, Handle, Scan, Record, Palette);
      // With no pixels to decode, the code sizes browsers do not decode (9 to 11) are no
      // different from those no decoder reads.
      if (IO.Read(Handle, &CodeSize, 1) == 1 && CodeSize > BrowserLargestDecodedCodeSize) {
        const bool Read = CodeSize >= BrowserCodeSizes.Smallest && CodeSize <= BrowserCodeSizes.Largest;
        Problems.push_back({Record.BlockIndex, TProblemKind::BadData, FormatText(Read ? "has an LZW code size of %d, which browsers do not read"
                                                                                      : "has an LZW code size of %d, which no decoder reads",
                                                                                 {int32_t(CodeSize)})});
        DropTheRest(Record);
        if (Link) Link->Complete = false;
        if (Chain.size() == 1) ShowsNothing = true;
        if (AnyIncompleteBefore() || (Chain.size() > 1 && !AnyWholeBefore())) {
          Drop(Next, "browsers stop before it, at its LZW code size");
          continue;
        }
      }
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
        Problems.push_back({Record.BlockIndex, TProblemKind::BadData, FormatText("has an LZW code size of %d, which no decoder reads: ",
                                                          {int32_t(Blocks[0])}) + Reached});
      else if (Result.InvalidCode)
        Problems.push_back({Record.BlockIndex, TProblemKind::BadData, "has an LZW code its table does not hold: " + Reached});
      else if (Result.Decoded < Total)
        Problems.push_back({Record.BlockIndex, TProblemKind::CutShort, "ends early: " + Reached});
      if (!Result.CodeSizeRejected && !Blocks.empty() && Blocks[0] > 8)
        Problems.push_back({Record.BlockIndex, TProblemKind::Unsupported, FormatText("has an LZW code size of %d, which browsers do not decode",
                                                          {int32_t(Blocks[0])})});
      // Chromium reads no further than a code size it cannot decode (and after a frame shown only
      // in part, not even that frame), and starts a frame that does not build on the canvas from
      // a transparent one, which shows where it breaks off.
      if (Result.CodeSizeRejected) {
        DropTheRest(Record);
        if (AnyIncompleteBefore()) {
          Drop(Next, "browsers stop before it, at its LZW code size");
          continue;
        }
      }
      Link->Complete = !Result.CodeSizeRejected && Result.Decoded == Total;
      Info.StartsBlank = !Link->Complete && Link->Required < 0;
      // Chromium gives up on the last frame of a file when it is cut short and no frame before it
      // was shown whole: a still picture cut short is not shown at all.
      if (!Link->Complete && Next + 1 == Scan.Frames.size() && !AnyWholeBefore()) {
        if (Chain.size() == 1) {
          ShowsNothing = true;
        } else {
          Drop(Next, "browsers show no frame that ends early at the end of a file without a whole frame");
          continue;
        }
      }
      const int32_t TableSize = GifFrameTableSize(Scan, Record);
      if (TableSize < 256 && UsesIndexFrom(Pixels, Result.Decoded, TableSize, Info))
        Problems.push_back({Record.BlockIndex, TProblemKind::BadData, TableSize == 0 ? std::string("has no colour table: its pixels show black")
                                                              : FormatText("uses colours past its table of %d: they show black",
                                                                           {TableSize})});
      Info.DecodedPixels = Result.Decoded;
      AnyPixelDecoded |= Result.Decoded > 0;
    } else {
      const bool Complete = Result.Decoded == Total || Result.EndedByEndCode;
      if (Result.CodeSizeRejected) {
        Drop(Next, FormatText("its LZW code size of %d is not supported", {int32_t(Blocks[0])}), TProblemKind::Unsupported);
        continue;
      }
      if (!Complete) {
        Drop(Next, "its data ends early (" + Reached + ")", TProblemKind::CutShort);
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

int32_t TGifFrameStream::LoopCount() const {
  if (!F->Scan.HasLoopCount) return -1;
  return F->Scan.StoredRepeats == 0 ? 0 : int32_t(F->Scan.StoredRepeats) + 1;
}

int64_t TGifFrameStream::DecodedPixels() const {
  int64_t Pixels = 0;
  for (const TGifFrameRecord& Frame : F->Scan.Frames) Pixels += int64_t(Frame.Info.Width) * Frame.Info.Height;
  return Pixels;
}

bool TGifFrameStream::PossibleColors(std::vector<uint32_t>& Colors, size_t MaxColors) const {
  std::set<uint32_t> Found;
  const bool Browser = F->Scan.Rules == TGifRules::Browser;
  // Browsers start from a transparent canvas and paint indexes past a table black; the library's
  // background and transparent colours come from the frames' own tables.
  if (Browser) Found.insert(0);
  TColor32Rec Palette[256];
  const int32_t Position = F->IO.Tell(F->Handle);
  for (const TGifFrameRecord& Frame : F->Scan.Frames) {
    ReadGifFramePalette(F->IO, F->Handle, F->Scan, Frame, Palette);
    const int32_t Entries = Browser ? GifFrameTableSize(F->Scan, Frame)
                                    : Frame.Info.HasLocalPal ? Frame.LocalTableSize : F->Scan.GlobalTableSize;
    for (int32_t I = 0; I < Entries; ++I)
      if (Palette[I].A != 0) Found.insert(Palette[I].Color);
    if (Browser && Entries < 256) Found.insert(OpaqueBlack);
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

bool TGifFrameStream::SetPaletteRewrite(std::function<void(TImageData&)> Rewrite) {
  if (F->Scan.Rules != TGifRules::Browser) return false;
  F->Rewrite = std::move(Rewrite);
  return true;
}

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
bool TGifFrameStream::ShowsNothing() const { return F->ShowsNothing; }
const std::vector<TGifFrameProblem>& TGifFrameStream::Problems() const { return F->Problems; }

bool TGifFrameStream::UsedColors(const TIOTable& IO, TIOHandle Handle, size_t MaxColors,
                                 std::vector<uint32_t>& Colors) const {
  Colors.clear();
  if (F->Scan.Rules != TGifRules::Browser) return false;
  TGifFrameStream Stream(IO, Handle, TGifRules::Browser);
  std::set<uint32_t> Found{0};
  TImageData Frame{};
  TFrameInfo Info;
  try {
    while (Found.size() <= MaxColors && Stream.NextRawFrame(Frame, Info)) {
      if (!IsImageDataValid(Frame)) continue;
      // Every pixel of the frame counts, those its data did not reach too: a palette rewrite
      // checks the same pixels the colours were learnt from.
      bool Used[256] = {};
      const auto* Pixels = static_cast<const uint8_t*>(Frame.Bits);
      for (size_t I = 0; I < size_t(Frame.Size); ++I) Used[Pixels[I]] = true;
      for (int32_t I = 0; I < 256; ++I)
        if (Used[I] && Frame.Palette[I].A != 0) Found.insert(Frame.Palette[I].Color);
    }
  } catch (...) {
    ReleaseImageData(Frame);
    throw;
  }
  ReleaseImageData(Frame);
  Colors.assign(Found.begin(), Found.end());
  return true;
}
