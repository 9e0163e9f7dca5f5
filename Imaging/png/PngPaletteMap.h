// The palette of an indexed PNG written from A8R8G8B8 pixels: its order in the file and the
// lookup from a pixel's colour to its index.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ImagingNetworkGraphics {

class TPngPaletteMap {
public:
  // Colours: 1 to 256 distinct A8R8G8B8 values, in any order. Colours that are not opaque come
  // first, so tRNS (which must list every entry up to the last non-opaque one) is as short as
  // it can be.
  explicit TPngPaletteMap(const std::vector<uint32_t>& Colors);

  const std::vector<uint32_t>& Entries() const { return FEntries; }
  // PLTE and tRNS data; tRNS is empty when every entry is opaque.
  std::vector<uint8_t> PlteData() const;
  std::vector<uint8_t> TrnsData() const;

  // Writes the index of each of Count pixels; false when a colour is not in the palette.
  bool MapRow(const uint8_t* Bgra, int32_t Count, uint8_t* Indexes) const;
  // The index of Color, or -1.
  int32_t IndexOf(uint32_t Color) const;

private:
  // Open addressing over four times as many slots as entries keeps probes short.
  static constexpr uint32_t SlotBits = 10;
  static uint32_t Slot(uint32_t Color) { return (Color * 0x9E3779B1u) >> (32 - SlotBits); }
  std::vector<uint32_t> FEntries;
  std::array<uint32_t, 1u << SlotBits> FKeys{};
  std::array<int16_t, 1u << SlotBits> FValues{};
};

} // namespace ImagingNetworkGraphics
