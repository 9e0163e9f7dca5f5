#include "GifFrameSource.h"

#include "GifSheetIndexes.h"
#include "ImagingErrors.h"

TGifFrameSource::TGifFrameSource(const std::string& FileName, TGifRules Rules) : FFileName(FileName), FRules(Rules) {
  UseFileIO();
  FIO = CurrentIO();
  FHandle = FIO.Open(FileName.c_str(), OpenRead);
  try {
    FStream = std::make_unique<TGifFrameStream>(FIO, FHandle, Rules);
  } catch (...) {
    FIO.Close(FHandle);
    throw;
  }
  FInfo.FormatName = "Graphics Interchange Format";
  FInfo.FormatExt = "gif";
  FInfo.Width = FStream->Width();
  FInfo.Height = FStream->Height();
  uint16_t Repeats = 0;
  // Plays: the stored repeats after the first play, counted unsigned (0: forever).
  if (FStream->StoredRepeats(Repeats)) FInfo.LoopCount = Repeats == 0 ? 0 : int32_t(Repeats) + 1;
  FInfo.StoredPixels = FStream->DecodedPixels();
  FollowStream();
}

TGifFrameSource::~TGifFrameSource() {
  FStream.reset();
  FIO.Close(FHandle);
}

void TGifFrameSource::FollowStream() {
  FInfo.FrameCount = FStream->FrameCount();
  FInfo.Delays.clear();
  for (int32_t I = 0; I < FInfo.FrameCount; ++I) FInfo.Delays.push_back(FStream->FrameDelay(I));
  FInfo.Problems.clear();
  for (const TGifFrameProblem& Problem : FStream->Problems()) FInfo.Problems.push_back({Problem.Frame, Problem.What});
}

bool TGifFrameSource::NextFrame(const TImageData*& Frame) {
  const bool Got = FStream->NextFrame(Frame);
  const bool Changed = FStream->FrameCount() != FInfo.FrameCount || FStream->Problems().size() != FInfo.Problems.size();
  if (Changed) FollowStream();
  if (Got) ++FFramesRead;
  // A file whose frames all broke down (a cut-off download, a corrupt file) is no animation;
  // told at the last frame, since a reader need not ask past it. Browsers show an animation
  // of such frames as a blank canvas, and so do their rules (with the frames' warnings), but
  // nothing of a still picture shown only in part.
  const bool Exhausted = !Got || FStream->FramesRead() == FStream->FrameCount();
  const std::string Why = FInfo.Problems.empty() ? "" : ": " + FrameProblemText(FInfo.Problems.front(), FFileName);
  const bool Browser = FRules == TGifRules::Browser;
  if (Exhausted && !FStream->AnyPixelDecoded() && (!Browser || FStream->ShowsNothing()))
    RaiseImagingError("No frame of the file could be decoded%s.", {Why});
  if (Browser && FStream->ShowsNothing())
    RaiseImagingError("Browsers show nothing of a picture whose only frame is incomplete%s.", {Why});
  return Got;
}

bool TGifFrameSource::PossibleColors(std::vector<uint32_t>& Colors) const {
  if (FStream->PossibleColors(Colors, MaxPaletteColors)) return true;
  if (FRules != TGifRules::Browser) return false;
  // Tables of many colours of which the pixels use few (a full table shared by frames that each
  // show part of it) are common; more than a palette holds is an answer too.
  Colors = UsedGifColors(FFileName, MaxPaletteColors);
  return true;
}

bool TGifFrameSource::ComposeSheetIndexes(const std::vector<uint32_t>& Palette) {
  if (FRules != TGifRules::Browser) return false;
  FStream->SetPaletteRewrite(TSheetIndexRewrite(Palette));
  return true;
}
