/*
 * Streams PNG and APNG frames from a file opened through the file IO table; the constructor copies
 * the stream's size, frame count, delays, loops, decoding work and problems into FInfo.
 */
#include "PngFrameSource.h"

TPngFrameSource::TPngFrameSource(const std::string& FileName, TGifRules Rules) {
  UseFileIO();
  FIO = CurrentIO();
  FHandle = FIO.Open(FileName.c_str(), OpenRead);
  try {
    FStream = std::make_unique<TPngFrameStream>(FIO, FHandle, Rules == TGifRules::Browser);
  } catch (...) {
    // A constructor that throws runs no destructor, so the handle opened above is closed here.
    FIO.Close(FHandle);
    throw;
  }
  FInfo.FormatName = "Portable Network Graphics";
  FInfo.FormatExt = "png";
  FInfo.Width = FStream->Width();
  FInfo.Height = FStream->Height();
  FInfo.FrameCount = FStream->FrameCount();
  for (int32_t I = 0; I < FInfo.FrameCount; ++I) FInfo.Delays.push_back(FStream->FrameDelay(I));
  FInfo.LoopCount = FStream->LoopCount();
  FInfo.StoredPixels = FStream->DecodedPixels();
  for (const auto& [Frame, What] : FStream->Problems()) FInfo.Problems.push_back({Frame, What});
}

TPngFrameSource::~TPngFrameSource() {
  // The stream, built on FHandle, goes before the handle is closed.
  FStream.reset();
  FIO.Close(FHandle);
}

bool TPngFrameSource::NextFrame(const TImageData*& Frame) {
  if (!FStream->NextFrame(Frame)) return false;
  ++FFramesRead;
  return true;
}
