/*
 * Keeps the chunk data of each frame of a PNG-family file and turns it into metadata. For APNG
 * files that is the loop count and each frame's delay in milliseconds; pixel density is taken from
 * any frame's pHYs chunk given per metre.
 */
#include "PngFileHandler.h"

#include <cmath>

#include "ImagingOptions.h"

namespace ImagingNetworkGraphics {

// A denominator of 0 stands for hundredths, as in APNG: 5/0 gives 50 ms and 1/30 gives 33.33,
// rounded to 33 ms.
int32_t FrameDelayMilliseconds(const TfcTL& Control) {
  const double Denominator = Control.DelayDenom != 0 ? Control.DelayDenom : 100.0;
  // nearbyint rounds halves to even under the default rounding mode.
  return int32_t(std::nearbyint(Control.DelayNumer / Denominator * 1000.0));
}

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
  // A frame's index is its position in Frames when it is added, so the first frame is 0.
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
    for (const auto& Frame : Frames)
      Metadata.SetMetaItem("FrameDelay", FrameDelayMilliseconds(Frame->fcTL), Frame->Index);
  }
}

} // namespace ImagingNetworkGraphics
