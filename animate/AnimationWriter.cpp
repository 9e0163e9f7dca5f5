/*
 * Picks an animation format from an output name's extension and builds the matching writer through
 * that format's own factory.
 */
#include "AnimationWriter.h"

#include <algorithm>
#include <filesystem>

bool AnimationFormatOfName(const std::string& Name, TAnimationFileFormat& Format) {
  std::string Extension = std::filesystem::path(Name).extension().string();
  // Lowercased so "A.WEBP" matches. extension() keeps the dot and takes only the last one, so
  // "x.tar.gif" means GIF.
  std::transform(Extension.begin(), Extension.end(), Extension.begin(),
                 [](unsigned char C) { return char(std::tolower(C)); });
  if (Extension == ".gif") Format = TAnimationFileFormat::Gif;
  else if (Extension == ".png" || Extension == ".apng") Format = TAnimationFileFormat::Apng;
  else if (Extension == ".webp") Format = TAnimationFileFormat::WebP;
  else return false;
  return true;
}

std::unique_ptr<TAnimationWriter> MakeAnimationWriter(TAnimationFileFormat Format, int32_t Width, int32_t Height,
                                                      int32_t Plays) {
  switch (Format) {
  case TAnimationFileFormat::Gif: return MakeGifAnimationWriter(Width, Height, Plays);
  case TAnimationFileFormat::Apng: return MakeApngAnimationWriter(Width, Height, Plays);
  // WebP breaks out to the return below, which any value outside the three cases reaches too.
  case TAnimationFileFormat::WebP: break;
  }
  return MakeWebPAnimationWriter(Width, Height, Plays);
}
