#include "png/PngFileHandler.h"

#include <cmath>

#include "ImagingOptions.h"

namespace ImagingNetworkGraphics {

void TFrameInfo::AssignSharedProps(const TFrameInfo& Source) {
  IHDR = Source.IHDR;
  JHDR = Source.JHDR;
  Palette = Source.Palette;
  Transparency = Source.Transparency;
}

void TNGFileHandler::Clear() {
  Frames.clear();
  GlobalPalette.clear();
  GlobalTransparency.clear();
}

TFrameInfo* TNGFileHandler::GetLastFrame() { return Frames.empty() ? nullptr : Frames.back().get(); }

TFrameInfo& TNGFileHandler::AddFrameInfo() {
  Frames.push_back(std::make_unique<TFrameInfo>(int32_t(Frames.size())));
  return *Frames.back();
}

void TNGFileHandler::LoadMetaData(TMetadata& Metadata) const {
  if (FileType == ngAPNG)
    Metadata.SetMetaItem("AnimationLoops", acTL.NumPlay);
  for (const auto& Frame : Frames) {
    const TpHYs& P = Frame->pHYs;
    // A zero density would mean an infinitely large pixel; such a chunk says nothing usable.
    if (P.UnitSpecifier == 1 && P.PixelsPerUnitX != 0 && P.PixelsPerUnitY != 0)
      Metadata.SetPhysicalPixelSize(ruDpm, float(P.PixelsPerUnitX), float(P.PixelsPerUnitY));
  }
  if (FileType == ngAPNG) {
    for (const auto& Frame : Frames) {
      const double Denominator = Frame->fcTL.DelayDenom != 0 ? Frame->fcTL.DelayDenom : 100.0;
      // nearbyint rounds halves to even under the default rounding mode.
      const double Delay = std::nearbyint(Frame->fcTL.DelayNumer / Denominator * 1000.0);
      Metadata.SetMetaItem("FrameDelay", int32_t(Delay), Frame->Index);
    }
  }
}

} // namespace ImagingNetworkGraphics
