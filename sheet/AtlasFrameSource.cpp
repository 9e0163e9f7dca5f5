#include "AtlasFrameSource.h"

#include <algorithm>
#include <cstring>

TAtlasFrameSource::TAtlasFrameSource(const std::vector<TAtlasInput>& Inputs, TGifRules Rules) : FRules(Rules) {
  for (const TAtlasInput& Input : Inputs) {
    TAtlasPart Part;
    Part.Input = Input;
    Part.Info = OpenFrameSource(Input.File, Rules)->Info();
    Part.FirstFrame = FInfo.FrameCount;
    FInfo.Width = std::max(FInfo.Width, Part.Info.Width);
    FInfo.Height = std::max(FInfo.Height, Part.Info.Height);
    FInfo.FrameCount += Part.Info.FrameCount;
    FInfo.StoredPixels += Part.Info.StoredPixels;
    for (int32_t I = 0; I < Part.Info.FrameCount; ++I)
      FInfo.Delays.push_back(I < int32_t(Part.Info.Delays.size()) ? Part.Info.Delays[size_t(I)] : -1);
    FParts.push_back(Part);
  }
  if (!FParts.empty()) {
    FInfo.FormatName = FParts.front().Info.FormatName;
    FInfo.FormatExt = FParts.front().Info.FormatExt;
    FInfo.LoopCount = FParts.front().Info.LoopCount;
  }
  FPixels.resize(size_t(FInfo.Width) * size_t(FInfo.Height));
  FFrame.Width = FInfo.Width;
  FFrame.Height = FInfo.Height;
  FFrame.Format = TImageFormat::A8R8G8B8;
  FFrame.Size = int32_t(FPixels.size() * 4);
  FFrame.Bits = FPixels.data();
}

// Moves on to the next part once the current one has handed out all its frames; false after
// the last.
bool TAtlasFrameSource::NextPart() {
  if (FCurrent) {
    // What the input reported while decoding, counted among all frames.
    for (TFrameProblem Problem : FCurrent->Info().Problems) {
      Problem.Frame += FParts[FPart].FirstFrame;
      FInfo.Problems.push_back(Problem);
    }
    FCurrent.reset();
    ++FPart;
  }
  if (FPart >= FParts.size()) return false;
  FCurrent = OpenFrameSource(FParts[FPart].Input.File, FRules);
  FPartFramesRead = 0;
  return true;
}

bool TAtlasFrameSource::NextFrame(const TImageData*& Frame) {
  while (!FCurrent || FPartFramesRead >= FParts[FPart].Info.FrameCount)
    if (!NextPart()) return false;
  const TImageData* Own = nullptr;
  int32_t Width = 0, Height = 0; // of the frame's own pixels on the canvas
  if (FCurrent->NextFrame(Own)) {
    Width = std::min(Own->Width, FInfo.Width);
    Height = std::min(Own->Height, FInfo.Height);
    for (int32_t Y = 0; Y < Height; ++Y)
      std::memcpy(&FPixels[size_t(Y) * size_t(FInfo.Width)],
                  static_cast<const uint8_t*>(Own->Bits) + size_t(Y) * size_t(Own->Width) * 4, size_t(Width) * 4);
  } else {
    FMissing.push_back(FFramesRead);
  }
  // Only what an earlier frame left beyond this one's pixels is cleared: a small animation's
  // frames on the largest one's canvas cost their own size, not the canvas's.
  for (int32_t Y = 0; Y < FDrawnHeight; ++Y) {
    uint32_t* Row = &FPixels[size_t(Y) * size_t(FInfo.Width)];
    if (Y < Height)
      std::fill(Row + std::min(Width, FDrawnWidth), Row + FDrawnWidth, 0u);
    else
      std::fill(Row, Row + FDrawnWidth, 0u);
  }
  FDrawnWidth = Width;
  FDrawnHeight = Height;
  ++FPartFramesRead;
  ++FFramesRead;
  Frame = &FFrame;
  return true;
}
