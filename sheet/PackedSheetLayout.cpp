#include "PackedSheetLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "ImagingErrors.h"
#include "MaxRectsPacker.h"

namespace {

constexpr int64_t MaxSide = std::numeric_limits<int32_t>::max();
// Bin widths tried for the smallest sheet: enough to find a near-square packing without making
// long animations slow.
constexpr int32_t WidthCandidates = 24;

// Slots are packed with the spacing added to their right and bottom, in a bin as much larger:
// the spacing after the last column and row then falls outside the sheet.
struct TPackItem {
  size_t Index;
  int64_t Width;
  int64_t Height;
};

struct TTrial {
  bool Fits = false;
  int64_t Width = 0; // of the sheet, margins and rounding included
  int64_t Height = 0;
  std::vector<TPackedSlot> Slots; // per item of the trial
};

class TSheetPacker {
public:
  TSheetPacker(const TPackRequest& Request, int64_t Limit) : FRequest(Request), FLimit(Limit) {}

  int64_t InnerLimit() const {
    return std::min(MaxSide, FLimit - 2 * int64_t(FRequest.Margin) + FRequest.Spacing);
  }

  // Packs Items into a bin BinWidth wide and as tall as the limit allows; Packed (when given)
  // collects the items that fit, else any item that does not fit fails the trial.
  TTrial Pack(const std::vector<TPackItem>& Items, int64_t BinWidth, std::vector<TPackItem>* Packed) const {
    TTrial Trial;
    TMaxRectsPacker Packer{int32_t(BinWidth), int32_t(InnerLimit())};
    int64_t Right = 0;
    int64_t Bottom = 0;
    for (const TPackItem& Item : Items) {
      int32_t X = 0;
      int32_t Y = 0;
      if (!Packer.Insert(int32_t(Item.Width), int32_t(Item.Height), X, Y)) {
        if (Packed) continue;
        return Trial;
      }
      if (Packed) Packed->push_back(Item);
      Trial.Slots.push_back({0, FRequest.Margin + X, FRequest.Margin + Y});
      Right = std::max(Right, X + Item.Width);
      Bottom = std::max(Bottom, Y + Item.Height);
    }
    Trial.Fits = !Trial.Slots.empty();
    Trial.Width = Rounded(2 * int64_t(FRequest.Margin) + Right - FRequest.Spacing);
    Trial.Height = Rounded(2 * int64_t(FRequest.Margin) + Bottom - FRequest.Spacing);
    return Trial;
  }

  // The trial of least area (then of shortest longest side) over a range of bin widths.
  TTrial Smallest(const std::vector<TPackItem>& Items) const {
    int64_t Widest = 0;
    int64_t TotalWidth = 0;
    double Area = 0;
    for (const TPackItem& Item : Items) {
      Widest = std::max(Widest, Item.Width);
      TotalWidth += Item.Width;
      Area += double(Item.Width) * double(Item.Height);
    }
    const int64_t Narrowest = std::max<int64_t>(Widest, int64_t(std::sqrt(Area) / 2));
    const int64_t MaxBinWidth = std::min(TotalWidth, InnerLimit());
    TTrial Best;
    auto Consider = [&](int64_t BinWidth) {
      if (BinWidth < Widest || BinWidth > InnerLimit()) return;
      TTrial Trial = Pack(Items, BinWidth, nullptr);
      if (!Trial.Fits) return;
      const double TrialArea = double(Trial.Width) * double(Trial.Height);
      const double BestArea = double(Best.Width) * double(Best.Height);
      if (!Best.Fits || TrialArea < BestArea ||
          (TrialArea == BestArea && std::max(Trial.Width, Trial.Height) < std::max(Best.Width, Best.Height)))
        Best = std::move(Trial);
    };
    if (Narrowest >= MaxBinWidth) {
      Consider(MaxBinWidth);
    } else {
      for (int32_t I = 0; I <= WidthCandidates; ++I)
        Consider(Narrowest + (MaxBinWidth - Narrowest) * I / WidthCandidates);
    }
    // A full-width bin always holds what fitted one sheet of the limit's size.
    if (!Best.Fits) Consider(InnerLimit());
    return Best;
  }

private:
  int64_t Rounded(int64_t Side) const { return FRequest.PowerOfTwo ? RoundUpToPowerOfTwo(Side) : Side; }

  const TPackRequest& FRequest;
  int64_t FLimit;
};

} // namespace

TPackedSheets PackSheets(const std::vector<TSheetSize>& SlotSizes, const TPackRequest& Request) {
  if (Request.Spacing < 0 || Request.Margin < 0)
    RaiseImagingError("Spacing and margin cannot be negative (spacing %d, margin %d).", {Request.Spacing, Request.Margin});
  if (SlotSizes.empty()) RaiseImagingError("There are no frames to put on the sheet.", {});
  int64_t Limit = Request.MaxSize > 0 ? Request.MaxSize : MaxSide;
  if (Request.PowerOfTwo) {
    int64_t Power = 1;
    while (Power * 2 <= Limit) Power *= 2;
    Limit = Power;
  }
  const TSheetPacker Packer(Request, Limit);

  std::vector<TPackItem> Items;
  for (size_t I = 0; I < SlotSizes.size(); ++I) {
    const TSheetSize& Size = SlotSizes[I];
    TPackItem Item{I, int64_t(Size.Width) + Request.Spacing, int64_t(Size.Height) + Request.Spacing};
    if (Size.Width <= 0 || Size.Height <= 0 || Item.Width > Packer.InnerLimit() || Item.Height > Packer.InnerLimit())
      RaiseImagingError("A frame of %d x %d pixels with its margin and extrusion does not fit a sheet side of at "
                        "most %d pixels.",
                        {Size.Width, Size.Height, Limit});
    Items.push_back(Item);
  }
  // Tall slots first: rows of similar heights waste the least room.
  std::stable_sort(Items.begin(), Items.end(), [](const TPackItem& A, const TPackItem& B) {
    return A.Height != B.Height ? A.Height > B.Height : A.Width > B.Width;
  });

  TPackedSheets Result;
  Result.Slots.resize(SlotSizes.size());
  std::vector<TPackItem> Left = Items;
  while (!Left.empty()) {
    std::vector<TPackItem> OnThisSheet;
    Packer.Pack(Left, Packer.InnerLimit(), &OnThisSheet);
    const TTrial Sheet = Packer.Smallest(OnThisSheet);
    const int32_t SheetIndex = int32_t(Result.Sheets.size());
    for (size_t I = 0; I < OnThisSheet.size(); ++I) {
      TPackedSlot Slot = Sheet.Slots[I];
      Slot.Sheet = SheetIndex;
      Result.Slots[OnThisSheet[I].Index] = Slot;
    }
    Result.Sheets.push_back({int32_t(Sheet.Width), int32_t(Sheet.Height)});
    std::vector<TPackItem> Rest;
    size_t Next = 0;
    for (const TPackItem& Item : Left)
      if (Next < OnThisSheet.size() && OnThisSheet[Next].Index == Item.Index) ++Next;
      else Rest.push_back(Item);
    Left.swap(Rest);
  }
  return Result;
}
