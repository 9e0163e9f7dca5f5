// Median-cut colour reduction. Distinct (masked) colours are counted in a hashed histogram;
// the colour space is then split, box by box, at the middle of the widest weighted channel
// range until there are enough boxes; each box's average colour becomes a palette entry.
#include "ImagingColorReduction.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "ImagingConversion.h"
#include "ImagingErrors.h"

namespace {

constexpr int32_t BucketCount = 32768;
constexpr int32_t MaxBoxes = 4096;
constexpr int32_t NoNode = -1;

// One distinct masked colour. Nodes live in a pool and are chained by index, first within a
// histogram bucket and later within the box that owns them.
struct THistogramNode {
  uint8_t B, G, R, A;
  int32_t Count;
  int32_t Next;
};

struct TColorBox {
  int32_t AMin, AMax, RMin, RMax, GMin, GMax, BMin, BMax;
  int64_t Total;
  TColor32Rec Color;
  int32_t FirstNode;
};

// Kept between calls so that several images can be counted before one palette is built.
// Thread-local: a reduction on another thread can never see a half-built histogram.
struct TReductionState {
  std::vector<int32_t> Buckets = std::vector<int32_t>(BucketCount, NoNode);
  std::vector<THistogramNode> Nodes;
  std::vector<TColorBox> Boxes;
  int32_t BoxCount = 0;
};

thread_local TReductionState State;

int32_t BucketOf(uint8_t B, uint8_t G, uint8_t R, uint8_t A) { return (A + 11 * B + 59 * R + 119 * G) & 0x7FFF; }

void CountColors(int64_t PixelCount, const uint8_t* Src, const TImageFormatInfo& SrcInfo, uint8_t Mask) {
  for (int64_t I = 0; I < PixelCount; ++I, Src += SrcInfo.BytesPerPixel) {
    const TColor32Rec C = GenericGetPixel32(Src, &SrcInfo, nullptr);
    const uint8_t B = C.B & Mask, G = C.G & Mask, R = C.R & Mask, A = C.A & Mask;
    int32_t& Head = State.Buckets[size_t(BucketOf(B, G, R, A))];
    int32_t Node = Head;
    while (Node != NoNode) {
      THistogramNode& N = State.Nodes[size_t(Node)];
      if (N.B == B && N.G == G && N.R == R && N.A == A) break;
      Node = N.Next;
    }
    if (Node != NoNode) {
      ++State.Nodes[size_t(Node)].Count;
    } else {
      State.Nodes.push_back({B, G, R, A, 1, Head});
      Head = int32_t(State.Nodes.size() - 1);
    }
  }
}

TColorBox EmptyBox() { return {256, -1, 256, -1, 256, -1, 256, -1, 0, {}, NoNode}; }

void AddToBox(TColorBox& Box, int32_t NodeIndex) {
  THistogramNode& N = State.Nodes[size_t(NodeIndex)];
  Box.AMin = std::min<int32_t>(Box.AMin, N.A);
  Box.AMax = std::max<int32_t>(Box.AMax, N.A);
  Box.RMin = std::min<int32_t>(Box.RMin, N.R);
  Box.RMax = std::max<int32_t>(Box.RMax, N.R);
  Box.GMin = std::min<int32_t>(Box.GMin, N.G);
  Box.GMax = std::max<int32_t>(Box.GMax, N.G);
  Box.BMin = std::min<int32_t>(Box.BMin, N.B);
  Box.BMax = std::max<int32_t>(Box.BMax, N.B);
  Box.Total += N.Count;
  N.Next = Box.FirstNode;
  Box.FirstNode = NodeIndex;
}

// The weights favour the channels the eye separates best (alpha most, then green, red, blue).
int64_t BoxExtent(const TColorBox& Box) {
  return std::max({int64_t(Box.AMax - Box.AMin) * 1024, int64_t(Box.RMax - Box.RMin) * 612,
                   int64_t(Box.GMax - Box.GMin) * 1202, int64_t(Box.BMax - Box.BMin) * 234});
}

uint8_t NodeChannel(const THistogramNode& N, int32_t Channel) {
  switch (Channel) {
  case 0: return N.A;
  case 1: return N.R;
  case 2: return N.G;
  default: return N.B;
  }
}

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

  int32_t Node = Box.FirstNode;
  TColorBox Low = EmptyBox(), High = EmptyBox();
  while (Node != NoNode) {
    const int32_t Next = State.Nodes[size_t(Node)].Next;
    AddToBox(NodeChannel(State.Nodes[size_t(Node)], Channel) <= SplitValue ? Low : High, Node);
    Node = Next;
  }
  State.Boxes[size_t(BoxIndex)] = Low;
  State.Boxes[size_t(State.BoxCount)] = High;
  ++State.BoxCount;
}

void BuildPalette(int32_t MaxColors, uint8_t Mask, PPalette32 DstPalette) {
  State.Boxes.assign(size_t(MaxBoxes), EmptyBox());
  State.BoxCount = 1;
  for (int32_t Bucket = 0; Bucket < BucketCount; ++Bucket) {
    int32_t Node = State.Buckets[size_t(Bucket)];
    while (Node != NoNode) {
      const int32_t Next = State.Nodes[size_t(Node)].Next;
      AddToBox(State.Boxes[0], Node);
      Node = Next;
    }
    State.Buckets[size_t(Bucket)] = NoNode;
  }

  if (State.Boxes[0].FirstNode != NoNode) {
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
      for (int32_t Node = Box.FirstNode; Node != NoNode; Node = State.Nodes[size_t(Node)].Next) {
        const THistogramNode& N = State.Nodes[size_t(Node)];
        Sum[0] += int64_t(N.Count) * N.B;
        Sum[1] += int64_t(N.Count) * N.G;
        Sum[2] += int64_t(N.Count) * N.R;
        Sum[3] += int64_t(N.Count) * N.A;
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
    Box.FirstNode = NoNode;
    // Widen the bounds to everything the mask merged into the box, so unmasked pixels fall
    // into the box their masked colour was counted in.
    const int32_t Spread = 255 - Mask;
    Box.AMin &= Mask, Box.RMin &= Mask, Box.GMin &= Mask, Box.BMin &= Mask;
    Box.AMax = (Box.AMax & Mask) + Spread;
    Box.RMax = (Box.RMax & Mask) + Spread;
    Box.GMax = (Box.GMax & Mask) + Spread;
    Box.BMax = (Box.BMax & Mask) + Spread;
  }
  State.Nodes.clear();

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

bool BoxContains(const TColorBox& Box, TColor32Rec C) {
  return C.A >= Box.AMin && C.A <= Box.AMax && C.R >= Box.RMin && C.R <= Box.RMax && C.G >= Box.GMin &&
         C.G <= Box.GMax && C.B >= Box.BMin && C.B <= Box.BMax;
}

int32_t FindBox(TColor32Rec C) {
  for (int32_t I = 0; I < State.BoxCount; ++I)
    if (BoxContains(State.Boxes[size_t(I)], C)) return I;
  return 0;
}

void MapPixels(int64_t PixelCount, const uint8_t* Src, uint8_t* Dst, const TImageFormatInfo& SrcInfo,
               const TImageFormatInfo& DstInfo) {
  // Images repeat colours heavily; a small direct-mapped cache of recent lookups saves most
  // of the linear box searches without changing any result.
  constexpr uint32_t CacheSize = 4096;
  struct TCacheEntry {
    uint32_t Color;
    int32_t Index;
  };
  std::vector<TCacheEntry> Cache(CacheSize, TCacheEntry{0, -1});
  for (int64_t I = 0; I < PixelCount; ++I, Src += SrcInfo.BytesPerPixel, Dst += DstInfo.BytesPerPixel) {
    const TColor32Rec C = GenericGetPixel32(Src, &SrcInfo, nullptr);
    TCacheEntry& Entry = Cache[(C.Color * 2654435761u) >> 20];
    if (Entry.Index < 0 || Entry.Color != C.Color) Entry = {C.Color, FindBox(C)};
    WriteIndexPixel(Dst, DstInfo, uint32_t(Entry.Index));
  }
}

} // namespace

void MedianCutReduce(int64_t PixelCount, const void* Src, void* Dst, PImageFormatInfo SrcInfo, PImageFormatInfo DstInfo,
                     int32_t MaxColors, uint8_t ChannelMask, PPalette32 DstPalette, TReduceSteps Steps) {
  MaxColors = std::clamp(MaxColors, 2, MaxBoxes);
  if (Steps & (rsCountColors | rsMapPixels)) {
    ImagingAssert(SrcInfo != nullptr && !SrcInfo->IsSpecial && !SrcInfo->IsIndexed);
    ImagingAssert(PixelCount <= 0 || Src != nullptr);
  }
  if (Steps & rsNewHistogram) {
    std::fill(State.Buckets.begin(), State.Buckets.end(), NoNode);
    State.Nodes.clear();
  }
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
  State.Nodes = {};
  State.Boxes = {};
  State.BoxCount = 0;
  std::fill(State.Buckets.begin(), State.Buckets.end(), NoNode);
}
