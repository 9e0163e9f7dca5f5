#include "SheetIndexRewrite.h"

#include "ImagingErrors.h"

namespace {

// Which palette entries Frame's pixels use. Every pixel of the frame counts, those its data did
// not reach too: the rewrite checks the same pixels the colours were learnt from.
void FindUsedEntries(const TImageData& Frame, bool (&Used)[256]) {
  const auto* Pixels = static_cast<const uint8_t*>(Frame.Bits);
  for (size_t I = 0; I < size_t(Frame.Size); ++I) Used[Pixels[I]] = true;
}

} // namespace

TSheetIndexRewrite::TSheetIndexRewrite(const std::vector<uint32_t>& SheetPalette) : FMap(SheetPalette) {
  // The canvas starts, and is cleared, as 0: that must read as transparent black.
  if (FMap.IndexOf(0) != 0) RaiseImagingError("The sheet's palette does not start with transparent black.", {});
}

void TSheetIndexRewrite::operator()(TImageData& Frame) const {
  bool Missing = false; // an entry that draws a colour the sheet lacks
  bool Lacking[256] = {};
  for (int32_t I = 0; I < 256; ++I) {
    TColor32Rec& Entry = Frame.Palette[I];
    if (Entry.A == 0) {
      Entry.Color = 0; // never drawn
      continue;
    }
    const int32_t Index = FMap.IndexOf(Entry.Color);
    Lacking[I] = Index < 0;
    Missing |= Index < 0;
    Entry.Color = 0xFF000000u | uint32_t(Index < 0 ? 0 : Index);
  }
  if (!Missing) return;
  // Entries the pixels do not use may lack a sheet colour (the palette holds the colours used).
  bool Used[256] = {};
  FindUsedEntries(Frame, Used);
  for (int32_t I = 0; I < 256; ++I)
    if (Used[I] && Lacking[I]) RaiseImagingError("A frame has a colour that is not in the sheet's palette.", {});
}
