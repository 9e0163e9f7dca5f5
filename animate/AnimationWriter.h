// Writing a rebuilt animation as GIF (the library's GIF writer), APNG (the library's PNG writer)
// or animated WebP (libwebp's animation encoder). APNG and WebP keep every pixel; GIF keeps them
// when each frame's colours fit its palette (at most 256, every pixel opaque or fully
// transparent) and otherwise says in a warning what it reduced.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ImagingTypes.h"

class TStream;

enum class TAnimationFileFormat { Gif, Apng, WebP };

// The format an output name asks for by its extension (.gif, .png, .apng, .webp; case ignored);
// false for any other.
bool AnimationFormatOfName(const std::string& Name, TAnimationFileFormat& Format);

class TAnimationWriter {
public:
  virtual ~TAnimationWriter() = default;
  // A frame of the animation's canvas size (A8R8G8B8), shown DurationMs.
  virtual void AddFrame(const TImageData& Frame, int32_t DurationMs) = 0;
  // Writes the file onto Out.
  virtual void Finish(TStream& Out) = 0;
  // What the file could not keep exactly, one sentence each.
  const std::vector<std::string>& Warnings() const { return FWarnings; }

protected:
  std::vector<std::string> FWarnings;
};

// Plays: 0 for endless. Raises EImagingError for a canvas the format cannot store.
std::unique_ptr<TAnimationWriter> MakeAnimationWriter(TAnimationFileFormat Format, int32_t Width, int32_t Height,
                                                      int32_t Plays);

// Each writer, in its own file.
std::unique_ptr<TAnimationWriter> MakeGifAnimationWriter(int32_t Width, int32_t Height, int32_t Plays);
std::unique_ptr<TAnimationWriter> MakeApngAnimationWriter(int32_t Width, int32_t Height, int32_t Plays);
std::unique_ptr<TAnimationWriter> MakeWebPAnimationWriter(int32_t Width, int32_t Height, int32_t Plays);
