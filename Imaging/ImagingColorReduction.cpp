// Median-cut colour reduction. Distinct (masked) colours are counted in a histogram; the colour
// space is then split, box by box, at the middle of the widest weighted channel range until
// there are enough boxes; each box's average colour becomes a palette entry.
//
// Nothing in the result depends on the order in which colours are stored: box bounds, totals
// and averages are sums and extremes over a box's colours. That leaves the storage free to be
// fast: an open-addressing hash table for counting, and boxes that are contiguous ranges of one
// colour array, split by partitioning in place.
#include "ImagingColorReduction.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "ImagingConversion.h"
#include "ImagingErrors.h"

namespace {

constexpr int32_t MaxBoxes = 4096;

// One distinct masked colour and how many pixels had it.
struct TColorCount {
  uint8_t B, G, R, A;
  int64_t Count;
};

struct TColorBox {
  int32_t AMin, AMax, RMin, RMax, GMin, GMax, BMin, BMax;
  int64_t Total;
  TColor32Rec Color;
  size_t First, Last; // the box's colours: Colors[First, Last)
};

// Histogram of masked colours (keys 0xAARRGGBB). A count of 0 marks a free slot; the table is
// kept at most half full so probe runs stay short.
class THistogram {
public:
  void Clear() {
    FKeys = {};
    FCounts = {};
    FUsed = 0;
  }

  void Add(uint32_t Key) {
    if (FKeys.empty() || 2 * (FUsed + 1) > FKeys.size()) Grow();
    size_t Slot = SlotOf(Key);
    while (FCounts[Slot] != 0 && FKeys[Slot] != Key) Slot = (Slot + 1) & (FKeys.size() - 1);
    if (FCounts[Slot] == 0) {
      FKeys[Slot] = Key;
      ++FUsed;
    }
    ++FCounts[Slot];
  }

  // Moves every counted colour out; the histogram is empty afterwards.
  std::vector<TColorCount> TakeColors() {
    std::vector<TColorCount> Colors;
    Colors.reserve(FUsed);
    for (size_t I = 0; I < FKeys.size(); ++I)
      if (FCounts[I] != 0) {
        TColor32Rec C;
        C.Color = FKeys[I];
        Colors.push_back({C.B, C.G, C.R, C.A, FCounts[I]});
      }
    Clear();
    return Colors;
  }

private:
  size_t SlotOf(uint32_t Key) const {
    // Fibonacci hashing spreads the correlated channel values of neighbouring colours.
    return size_t((uint64_t(Key) * 0x9E3779B97F4A7C15ull) >> (64 - FBits));
  }

  void Grow() {
    std::vector<uint32_t> OldKeys = std::move(FKeys);
    std::vector<int64_t> OldCounts = std::move(FCounts);
    FBits = OldKeys.empty() ? 12 : FBits + 1;
    FKeys.assign(size_t(1) << FBits, 0);
    FCounts.assign(size_t(1) << FBits, 0);
    for (size_t I = 0; I < OldKeys.size(); ++I)
      if (OldCounts[I] != 0) {
        size_t Slot = SlotOf(OldKeys[I]);
        while (FCounts[Slot] != 0) Slot = (Slot + 1) & (FKeys.size() - 1);
        FKeys[Slot] = OldKeys[I];
        FCounts[Slot] = OldCounts[I];
      }
  }

  std::vector<uint32_t> FKeys;
  std::vector<int64_t> FCounts;
  size_t FUsed = 0;
  int FBits = 0;
};

// Kept between calls so that several images can be counted before one palette is built.
// Thread-local: a reduction on another thread can never see a half-built histogram.
struct TReductionState {
  THistogram Histogram;
  std::vector<TColorCount> Colors;
  std::vector<TColorBox> Boxes;
  int32_t BoxCount = 0;
};

thread_local TReductionState State;

void CountColors(int64_t PixelCount, const uint8_t* Src, const TImageFormatInfo& SrcInfo, uint8_t Mask) {
  const uint32_t KeyMask = uint32_t(Mask) * 0x01010101u;
  for (int64_t I = 0; I < PixelCount; ++I, Src += SrcInfo.BytesPerPixel)
    State.Histogram.Add(GenericGetPixel32(Src, &SrcInfo, nullptr).Color & KeyMask);
}

// Recomputes bounds and total of a box from its colours.
void MeasureBox(TColorBox& Box) {
  Box.AMin = Box.RMin = Box.GMin = Box.BMin = 256;
  Box.AMax = Box.RMax = Box.GMax = Box.BMax = -1;
  Box.Total = 0;
  for (size_t I = Box.First; I < Box.Last; ++I) {
    const TColorCount& C = State.Colors[I];
    Box.AMin = std::min<int32_t>(Box.AMin, C.A);
    Box.AMax = std::max<int32_t>(Box.AMax, C.A);
    Box.RMin = std::min<int32_t>(Box.RMin, C.R);
    Box.RMax = std::max<int32_t>(Box.RMax, C.R);
    Box.GMin = std::min<int32_t>(Box.GMin, C.G);
    Box.GMax = std::max<int32_t>(Box.GMax, C.G);
    Box.BMin = std::min<int32_t>(Box.BMin, C.B);
    Box.BMax = std::max<int32_t>(Box.BMax, C.B);
    Box.Total += C.Count;
  }
}

// The weights favour the channels the eye separates best (alpha most, then green, red, blue).
int64_t BoxExtent(const TColorBox& Box) {
  return std::max({int64_t(Box.AMax - Box.AMin) * 1024, int64_t(Box.RMax - Box.RMin) * 612,
                   int64_t(Box.GMax - Box.GMin) * 1202, int64_t(Box.BMax - Box.BMin) * 234});
}

uint8_t ChannelOf(const TColorCount& C, int32_t Channel) {
  switch (Channel) {
  case 0: return C.A;
  case 1: return C.R;
  case 2: return C.G;
  default: return C.B;
  }
}

// Splits a box at the middle of its widest weighted channel; the upper part becomes box
// BoxCount.
void SplitBox(int32_t BoxIndex) {
  TColorBox& Box = State.Boxes[size_t(BoxIndex)];
  const int64_t Extent = BoxExtent(Box);
  // Split channel: the first of A, R, G, B whose weighted range is the extent.
  const int32_t Channel = int64_t(Box.AMax - Box.AMin) * 1024 == Extent  ? 0
                          : int64_t(Box.RMax - Box.RMin) * 612 == Extent ? 1
                          : int64_t(Box.GMax - Box.GMin) * 1202 == Extent ? 2
                                                                          : 3;
  const int32_t Min[4] = {Box.AMin, Box.RMin, Box.GMin, Box.BMin};
  const int32_t Max[4] = {Box.AMax, Box.RMax, Box.GMax, Box.BMax};
  const int32_t SplitValue = (Min[Channel] + Max[Channel]) / 2;

  const auto Begin = State.Colors.begin();
  const auto Middle = std::partition(Begin + ptrdiff_t(Box.First), Begin + ptrdiff_t(Box.Last),
                                     [&](const TColorCount& C) { return ChannelOf(C, Channel) <= SplitValue; });
  TColorBox& Upper = State.Boxes[size_t(State.BoxCount)];
  Upper.First = size_t(Middle - Begin);
  Upper.Last = Box.Last;
  Box.Last = Upper.First;
  MeasureBox(Box);
  MeasureBox(Upper);
  ++State.BoxCount;
}

void BuildPalette(int32_t MaxColors, uint8_t Mask, PPalette32 DstPalette) {
  State.Colors = State.Histogram.TakeColors();
  State.Boxes.assign(size_t(MaxBoxes), TColorBox{});
  State.BoxCount = 1;
  State.Boxes[0].First = 0;
  State.Boxes[0].Last = State.Colors.size();
  MeasureBox(State.Boxes[0]);

  // With no colours counted there is nothing to split.
  if (!State.Colors.empty()) {
    while (State.BoxCount < MaxColors) {
      int32_t Widest = 0;
      int64_t WidestExtent = -1;
      for (int32_t I = 0; I < State.BoxCount; ++I) {
        const int64_t Extent = BoxExtent(State.Boxes[size_t(I)]);
        if (Extent > WidestExtent) {
          WidestExtent = Extent;
          Widest = I;
        }
      }
      if (WidestExtent <= 0) break;
      SplitBox(Widest);
    }
  }

  for (int32_t I = 0; I < State.BoxCount; ++I) {
    TColorBox& Box = State.Boxes[size_t(I)];
    if (Box.Total > 0) {
      int64_t Sum[4] = {0, 0, 0, 0};
      for (size_t C = Box.First; C < Box.Last; ++C) {
        const TColorCount& N = State.Colors[C];
        Sum[0] += N.Count * N.B;
        Sum[1] += N.Count * N.G;
        Sum[2] += N.Count * N.R;
        Sum[3] += N.Count * N.A;
      }
      Box.Color.B = uint8_t(Sum[0] / Box.Total);
      Box.Color.G = uint8_t(Sum[1] / Box.Total);
      Box.Color.R = uint8_t(Sum[2] / Box.Total);
      Box.Color.A = uint8_t(Sum[3] / Box.Total);
    } else {
      // Nothing was counted: the palette has no colour to offer, so entry 0 is opaque black
      // like every unused entry.
      Box.Color.Color = 0xFF000000;
    }
    // Widen the bounds to everything the mask merged into the box, so unmasked pixels fall
    // into the box their masked colour was counted in.
    const int32_t Spread = 255 - Mask;
    Box.AMin &= Mask, Box.RMin &= Mask, Box.GMin &= Mask, Box.BMin &= Mask;
    Box.AMax = (Box.AMax & Mask) + Spread;
    Box.RMax = (Box.RMax & Mask) + Spread;
    Box.GMax = (Box.GMax & Mask) + Spread;
    Box.BMax = (Box.BMax & Mask) + Spread;
  }
  State.Colors = {};

  // Most used colours first (a selection sort that keeps the first of equal totals).
  for (int32_t J = 0; J + 1 < State.BoxCount; ++J) {
    int32_t Largest = J;
    for (int32_t I = J + 1; I < State.BoxCount; ++I)
      if (State.Boxes[size_t(I)].Total > State.Boxes[size_t(Largest)].Total) Largest = I;
    if (Largest != J) std::swap(State.Boxes[size_t(J)], State.Boxes[size_t(Largest)]);
  }

  for (int32_t I = 0; I < MaxColors; ++I) {
    if (I < State.BoxCount)
      DstPalette[I] = State.Boxes[size_t(I)].Color;
    else
      DstPalette[I].Color = 0xFF000000;
  }
}

// For every channel and value, the set of boxes whose range on that channel contains the
// value, as a bit set over box indices. A colour's candidate boxes are the intersection of its
// four sets, and the lowest set bit is the first box in order that contains it: exactly the
// linear search through the boxes, at a few word operations per pixel.
class TBoxLookup {
public:
  TBoxLookup() : FWords((size_t(State.BoxCount) + 63) / 64) {
    for (auto& Channel : FSets) Channel.assign(256 * FWords, 0);
    for (int32_t Box = 0; Box < State.BoxCount; ++Box) {
      const TColorBox& B = State.Boxes[size_t(Box)];
      Mark(0, B.BMin, B.BMax, Box);
      Mark(1, B.GMin, B.GMax, Box);
      Mark(2, B.RMin, B.RMax, Box);
      Mark(3, B.AMin, B.AMax, Box);
    }
  }

  // The first box containing C, or 0 when none does.
  int32_t Find(TColor32Rec C) const {
    const uint64_t* B = &FSets[0][size_t(C.B) * FWords];
    const uint64_t* G = &FSets[1][size_t(C.G) * FWords];
    const uint64_t* R = &FSets[2][size_t(C.R) * FWords];
    const uint64_t* A = &FSets[3][size_t(C.A) * FWords];
    for (size_t W = 0; W < FWords; ++W)
      if (const uint64_t Hits = B[W] & G[W] & R[W] & A[W]) return int32_t(W * 64 + size_t(std::countr_zero(Hits)));
    return 0;
  }

private:
  void Mark(int32_t Channel, int32_t Min, int32_t Max, int32_t Box) {
    for (int32_t V = std::max(Min, 0); V <= std::min(Max, 255); ++V)
      FSets[size_t(Channel)][size_t(V) * FWords + size_t(Box) / 64] |= uint64_t(1) << (Box % 64);
  }

  size_t FWords;
  std::vector<uint64_t> FSets[4];
};

void MapPixels(int64_t PixelCount, const uint8_t* Src, uint8_t* Dst, const TImageFormatInfo& SrcInfo,
               const TImageFormatInfo& DstInfo) {
  const TBoxLookup Lookup;
  for (int64_t I = 0; I < PixelCount; ++I, Src += SrcInfo.BytesPerPixel, Dst += DstInfo.BytesPerPixel)
    WriteIndexPixel(Dst, DstInfo, uint32_t(Lookup.Find(GenericGetPixel32(Src, &SrcInfo, nullptr))));
}

} // namespace

void MedianCutReduce(int64_t PixelCount, const void* Src, void* Dst, PImageFormatInfo SrcInfo, PImageFormatInfo DstInfo,
                     int32_t MaxColors, uint8_t ChannelMask, PPalette32 DstPalette, TReduceSteps Steps) {
  MaxColors = std::clamp(MaxColors, 2, MaxBoxes);
  if (Steps & (rsCountColors | rsMapPixels)) {
    ImagingAssert(SrcInfo != nullptr && !SrcInfo->IsSpecial && !SrcInfo->IsIndexed);
    ImagingAssert(PixelCount <= 0 || Src != nullptr);
  }
  if (Steps & rsNewHistogram) State.Histogram.Clear();
  if (Steps & rsCountColors) CountColors(PixelCount, static_cast<const uint8_t*>(Src), *SrcInfo, ChannelMask);
  if (Steps & rsBuildPalette) {
    ImagingAssert(DstPalette != nullptr);
    BuildPalette(MaxColors, ChannelMask, DstPalette);
  }
  if (Steps & rsMapPixels) {
    ImagingAssert(DstInfo != nullptr && (PixelCount <= 0 || Dst != nullptr));
    MapPixels(PixelCount, static_cast<const uint8_t*>(Src), static_cast<uint8_t*>(Dst), *SrcInfo, *DstInfo);
  }
}

void FreeColorReductionState() {
  State.Histogram.Clear();
  State.Colors = {};
  State.Boxes = {};
  State.BoxCount = 0;
}
