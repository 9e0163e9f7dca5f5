// Turning raw GIF frames into the pictures an animation shows: one A8R8G8B8 image of the
// composition size per frame, with every earlier frame's disposal method applied.
#pragma once

#include <cstdint>

#include "ImagingTypes.h"
#include "gif/GifTypes.h"

// Replaces the raw Index8 Frames, index for index, by composed frames of CompositionWidth x
// CompositionHeight. Infos holds the frames' records; every frame lies inside the composition
// size. When the composed frames together would exceed MaxPixelCount pixels, the error is
// raised before anything is allocated. On failure Frames is left as it was.
void BuildAnimationFrames(TDynImageDataArray& Frames, const TFrameInfoList& Infos,
                          int32_t CompositionWidth, int32_t CompositionHeight);

// Copies the Index8 image Src onto the A8R8G8B8 image Dest at (X, Y): each pixel whose palette
// entry has a non-zero alpha overwrites the destination with that entry; the others leave it.
// Src must lie inside Dest (checked by assertion).
void PasteOpaquePixels(TImageData& Dest, const TImageData& Src, int32_t X, int32_t Y);
