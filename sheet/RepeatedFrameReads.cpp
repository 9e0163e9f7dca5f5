// Candidate repeats confirmed against the frames themselves, read again: the sheets keep no frame,
// so the earlier frame of a pair is copied when it comes by and compared when the later one does.
#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>

#include "ImagingErrors.h"
#include "SheetRendering.h"

// Returns, for each pair, whether the later frame has the same box and pixels as the earlier one.
// Frame numbers are positions in Frames and Boxes. Pairs are handled in batches that each hold
// copies of at most Budget bytes of earlier frames, and every batch costs one fresh read of the
// source.
std::vector<bool> ComparePairsByReading(const TFrameSourceOpener& Reopen, const std::vector<int32_t>& Frames,
                                        const std::vector<TPixelRect>& Boxes, const std::vector<TFramePair>& Pairs,
                                        size_t Budget, const TSheetOptions& Options) {
  TSheetOptions Comparing = Options;
  Comparing.AfterFrame = Options.AfterMeasuredFrame;
  auto BytesOf = [&](int32_t Frame) {
    const TPixelRect& Box = Boxes[size_t(Frame)];
    return size_t(Box.Width) * size_t(Box.Height) * 4;
  };
  std::vector<size_t> Order(Pairs.size());
  std::iota(Order.begin(), Order.end(), size_t(0));
  // Sorting by the earlier frame keeps pairs that share it together, so each copy is counted once.
  std::stable_sort(Order.begin(), Order.end(),
                   [&](size_t A, size_t B) { return Pairs[A].Earlier < Pairs[B].Earlier; });
  std::vector<bool> Same(Pairs.size(), false);
  for (size_t Start = 0; Start < Order.size();) {
    std::map<int32_t, int32_t> Waiting;                  // earlier frame: pairs of it still to compare
    std::map<int32_t, std::vector<size_t>> PairsOfLater; // later frame: its pairs
    size_t Held = 0, End = Start;
    int32_t LastLater = 0;
    for (; End < Order.size(); ++End) {
      const TFramePair& Pair = Pairs[Order[End]];
      if (!Waiting.count(Pair.Earlier)) {
        // The first pair of a batch is always admitted, so every batch makes progress. Example:
        // with a budget of 100 and two earlier frames of 60 bytes each, the second would raise
        // Held to 120, so it starts the next batch.
        if (End > Start && Held + BytesOf(Pair.Earlier) > Budget) break;
        Held += BytesOf(Pair.Earlier);
      }
      ++Waiting[Pair.Earlier];
      PairsOfLater[Pair.Later].push_back(Order[End]);
      LastLater = std::max(LastLater, Pair.Later);
    }
    std::map<int32_t, std::vector<uint8_t>> Pixels; // of the earlier frames read
    int32_t Next = 0;                               // the next frame of Frames
    ForEachSelectedFrame(*Reopen(), Frames, Comparing, [&](int32_t, const TImageData& Frame) {
      const int32_t Current = Next++;
      const TPixelRect& Box = Boxes[size_t(Current)];
      const TPixelView View = ViewOf(Frame).Crop(Box.X, Box.Y, Box.Width, Box.Height);
      if (Waiting.count(Current)) {
        std::vector<uint8_t>& Copy = Pixels[Current];
        // The copy is packed with a stride of Width*4, matching the view built for the comparison
        // below.
        Copy.resize(BytesOf(Current));
        for (int32_t Y = 0; Y < Box.Height; ++Y)
          std::memcpy(Copy.data() + size_t(Y) * size_t(Box.Width) * 4, View.Bits + size_t(Y) * View.Stride,
                      size_t(Box.Width) * 4);
      }
      if (const auto Later = PairsOfLater.find(Current); Later != PairsOfLater.end())
        for (size_t Pair : Later->second) {
          const int32_t Earlier = Pairs[Pair].Earlier;
          const TPixelRect& EarlierBox = Boxes[size_t(Earlier)];
          const TPixelView Kept{Pixels[Earlier].data(), size_t(EarlierBox.Width) * 4, EarlierBox.Width,
                                EarlierBox.Height};
          // Comparing the boxes first means SamePixels only ever sees two views of equal size.
          Same[Pair] = EarlierBox == Box && SamePixels(Kept, View);
          // A copy is released after its last pair, so memory falls as the read goes on.
          if (--Waiting[Earlier] == 0) Pixels.erase(Earlier);
        }
      // Reading stops after the batch's last later frame.
      return Current < LastLater;
    });
    // A source that ends before that frame leaves pairs unchecked, so it raises.
    if (Next <= LastLater) RaiseImagingError("The frames could not be read again as they were measured.", {});
    // The next batch starts from the first pair not admitted, with a new read from the first
    // frame.
    Start = End;
  }
  return Same;
}
