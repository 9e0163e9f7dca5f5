/*
 * Warns only when a sheet side is strictly above CommonTextureSizeLimit, and words that warning as
 * text for a front end to show.
 */
#include "SheetWarning.h"

#include "ImagingErrors.h"

std::optional<TSheetWarning> OversizedSheetWarning(const TSheetSize& Size) {
  if (Size.Width <= CommonTextureSizeLimit && Size.Height <= CommonTextureSizeLimit) return std::nullopt;
  return TSheetWarning{TProblemKind::OverLimit, Size, CommonTextureSizeLimit};
}

std::string SheetWarningText(const TSheetWarning& Warning) {
  return FormatText("The sheet is %d x %d pixels: many GPUs cannot load a texture with a side over %d pixels",
                    {Warning.Size.Width, Warning.Size.Height, Warning.SideLimit});
}
