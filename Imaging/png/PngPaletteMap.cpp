/*
 * Builds the palette's file order and a colour-to-index hash table once, in the constructor.
 * PlteData and TrnsData read the ordered entries, while IndexOf and MapRow probe the table, which
 * nothing changes afterwards.
 */
#include "png/PngPaletteMap.h"

#include <algorithm>
#include <cstring>

#include "ImagingErrors.h"

namespace ImagingNetworkGraphics {

TPngPaletteMap::TPngPaletteMap(const std::vector<uint32_t>& Colors) : FEntries(Colors) {
  // Sorting puts equal colours next to each other, so adjacent_find finds duplicates. Within each
  // group of the partition below, the sorted order is kept.
  std::sort(FEntries.begin(), FEntries.end());
  if (FEntries.empty() || FEntries.size() > 256 ||
      std::adjacent_find(FEntries.begin(), FEntries.end()) != FEntries.end())
    RaiseImagingError("A PNG palette holds 1 to 256 distinct colours, not %d.", {int32_t(Colors.size())});
  // Non-opaque entries come first and keep their sorted order. TrnsData therefore stops at the
  // first opaque entry.
  std::stable_partition(FEntries.begin(), FEntries.end(), [](uint32_t C) { return (C >> 24) != 0xFF; });
  // A value of -1 marks an empty slot. At most 256 entries share 1024 slots, so at least 768 slots
  // stay empty and every probe loop here and in IndexOf ends.
  FValues.fill(-1);
  for (size_t I = 0; I < FEntries.size(); ++I) {
    uint32_t S = Slot(FEntries[I]);
    while (FValues[S] >= 0) S = (S + 1) & ((1u << SlotBits) - 1);
    FKeys[S] = FEntries[I];
    FValues[S] = int16_t(I);
  }
}

std::vector<uint8_t> TPngPaletteMap::PlteData() const {
  std::vector<uint8_t> Data;
  for (uint32_t C : FEntries) Data.insert(Data.end(), {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C)});
  return Data;
}

std::vector<uint8_t> TPngPaletteMap::TrnsData() const {
  std::vector<uint8_t> Data;
  for (uint32_t C : FEntries) {
    if ((C >> 24) == 0xFF) break;
    Data.push_back(uint8_t(C >> 24));
  }
  return Data;
}

int32_t TPngPaletteMap::IndexOf(uint32_t Color) const {
  for (uint32_t S = Slot(Color);; S = (S + 1) & ((1u << SlotBits) - 1)) {
    if (FValues[S] < 0) return -1;
    if (FKeys[S] == Color) return FValues[S];
  }
}

bool TPngPaletteMap::MapRow(const uint8_t* Bgra, int32_t Count, uint8_t* Indexes) const {
  // Sprite rows run in long stretches of one colour: the last lookup is kept.
  uint32_t Last = 0;
  // Seeding with colour 0 means a row that begins with transparent black already in the palette
  // needs no lookup. When 0 is absent, LastIndex is -1 and the check below forces a lookup for the
  // first pixel.
  int32_t LastIndex = IndexOf(0);
  for (int32_t I = 0; I < Count; ++I) {
    uint32_t Color;
    std::memcpy(&Color, Bgra + size_t(I) * 4, 4); // B, G, R, A in memory: A8R8G8B8 on little-endian hosts
    if (Color != Last || LastIndex < 0) {
      Last = Color;
      LastIndex = IndexOf(Color);
      if (LastIndex < 0) return false;
    }
    Indexes[I] = uint8_t(LastIndex);
  }
  return true;
}

} // namespace ImagingNetworkGraphics
