/*
 * Counts the distinct 32-bit colours of frames and picks a sheet palette from them. TColorCounter
 * gathers colours into a set until there are more than MaxPaletteColors. ChooseSheetPalette then
 * returns the sorted colours, an empty palette for RGBA, or raises for Indexed.
 */
#include "SheetPalette.h"

#include <algorithm>
#include <cstring>

#include "ImagingErrors.h"

bool TColorCounter::Add(const TPixelView& View) {
  // Fits() in the loop condition stops reading rows once the set has grown past the limit, so the
  // count ends at one above it.
  for (int32_t Y = 0; Y < View.Height && Fits(); ++Y) {
    const uint8_t* Row = View.Bits + size_t(Y) * View.Stride;
    // Runs of one colour are common in sprites: a set lookup only when the colour changes.
    uint32_t Last = 0;
    bool HaveLast = false;
    for (int32_t X = 0; X < View.Width; ++X) {
      uint32_t Color;
      std::memcpy(&Color, Row + size_t(X) * 4, 4);
      if (HaveLast && Color == Last) continue;
      Last = Color;
      HaveLast = true;
      FColors.insert(Color);
      if (!Fits()) break;
    }
  }
  return Fits();
}

std::vector<uint32_t> ChooseSheetPalette(TSheetColorMode Mode, bool Known, std::vector<uint32_t> Colors) {
  if (Mode == TSheetColorMode::Rgba) return {};
  if (!Known) {
    if (Mode == TSheetColorMode::Indexed)
      RaiseImagingError("The colours of these frames cannot be counted before the sheet is written; use the "
                        "colour mode auto or rgba.", {});
    return {};
  }
  Colors.push_back(0);
  std::sort(Colors.begin(), Colors.end());
  // Removes duplicates, including the added zero: {5, 0, 5} plus 0 becomes {0, 5}.
  Colors.erase(std::unique(Colors.begin(), Colors.end()), Colors.end());
  // Transparent black counts toward the limit, so 256 opaque colours make 257. Auto then gets
  // RGBA, and Indexed is refused.
  if (Colors.size() <= MaxPaletteColors) return Colors;
  if (Mode == TSheetColorMode::Indexed)
    RaiseImagingError("The frames have more than 256 colours (transparent included), more than an indexed PNG "
                      "holds; use the colour mode auto or rgba.", {});
  return {};
}
