// Whether a sheet is written as an 8-bit palette PNG, and with which colours. A palette PNG holds
// exactly the same pixels as RGBA when the sheet has at most 256 colours (counting alpha), in a
// quarter of the bytes to filter and compress, and ends up about as small as ImageMagick's.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "CellPainter.h"
#include "FrameSource.h"

enum class TSheetColorMode {
  Auto,    // a palette when the colours fit, RGBA otherwise
  Rgba,    // always 32-bit RGBA
  Indexed, // always a palette; refused when the colours do not fit
};

// Colours seen in frames, counted until they no longer fit a palette.
class TColorCounter {
public:
  // Adds the colours of View; false once more than MaxPaletteColors were seen (counting stops).
  bool Add(const TPixelView& View);
  bool Fits() const { return FColors.size() <= MaxPaletteColors; }
  std::vector<uint32_t> Colors() const { return {FColors.begin(), FColors.end()}; }

private:
  std::unordered_set<uint32_t> FColors;
};

// The palette for a sheet whose frames take Colors (A8R8G8B8; duplicates allowed), or empty
// for RGBA. Transparent black is always added: spacing, margins and empty cells are made of it.
// Known: false when the colours could not be learnt (Colors is then ignored). Raises
// EImagingError when Mode is Indexed and the colours are unknown or more than 256.
std::vector<uint32_t> ChooseSheetPalette(TSheetColorMode Mode, bool Known, std::vector<uint32_t> Colors);
