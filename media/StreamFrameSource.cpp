#include "StreamFrameSource.h"

#include "ImagingErrors.h"
#include "SheetIndexRewrite.h"

TStreamFrameSource::TStreamFrameSource(std::shared_ptr<TFileContent> Content,
                                       std::unique_ptr<TAnimationFrameStream> Stream, TCompositionRules Rules,
                                       const std::string& FileName, const std::string& FormatName,
                                       const std::string& FormatExt)
    : FContent(std::move(Content)), FStream(std::move(Stream)), FRules(Rules), FFileName(FileName) {
  FInfo.FormatName = FormatName;
  FInfo.FormatExt = FormatExt;
  FInfo.Width = FStream->Width();
  FInfo.Height = FStream->Height();
  FInfo.LoopCount = FStream->LoopCount();
  FInfo.StoredPixels = FStream->DecodedPixels();
  FInfo.FileBytes = int64_t(FContent->Bytes().size());
  FollowStream();
}

void TStreamFrameSource::FollowStream() {
  FInfo.FrameCount = FStream->FrameCount();
  FInfo.Delays.clear();
  for (int32_t I = 0; I < FInfo.FrameCount; ++I) FInfo.Delays.push_back(FStream->FrameDelay(I));
  FInfo.Problems.clear();
  for (const TFrameStreamProblem& Problem : FStream->Problems())
    FInfo.Problems.push_back({Problem.Frame, Problem.What, Problem.Kind});
}

bool TStreamFrameSource::NextFrame(const TImageData*& Frame) {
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
  const bool Browser = FRules == TCompositionRules::Browser;
  if (Exhausted && !FStream->AnyPixelDecoded() && (!Browser || FStream->ShowsNothing()))
    RaiseImagingError("No frame of the file could be decoded%s.", {Why});
  if (Browser && FStream->ShowsNothing())
    RaiseImagingError("Browsers show nothing of a picture whose only frame is incomplete%s.", {Why});
  return Got;
}

bool TStreamFrameSource::PossibleColors(std::vector<uint32_t>& Colors) const {
  if (FStream->PossibleColors(Colors, MaxPaletteColors)) return true;
  // Tables of many colours of which the pixels use few (a full table shared by frames that each
  // show part of it) are common; more than a palette holds is an answer too.
  return FStream->UsedColors(TFileContent::IO(), FContent->NewHandle(), MaxPaletteColors, Colors);
}

bool TStreamFrameSource::ComposeSheetIndexes(const std::vector<uint32_t>& Palette) {
  return FStream->SetPaletteRewrite(TSheetIndexRewrite(Palette));
}
