/*
 * Treats a list of still image files as one animation. The constructor opens each file once to
 * learn its size, decoding work, byte count and format, rejects animations and sizes the canvas to
 * the largest width and height. NextFrame then reopens the files in order, checks each size
 * against the recorded one, passes on the file's problems under its name and puts smaller frames
 * on the shared canvas. Every frame gets DelayMs, and each gap becomes a problem of the frame at
 * Gap.Before.
 */
#include "SequenceFrameSource.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "ImagingErrors.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"

namespace {

std::string FileNameOf(const std::string& Path) { return std::filesystem::path(Path).filename().string(); }

std::string GapText(const TSequenceGap& Gap) {
  if (Gap.First == Gap.Last) return "follows a gap: " + Gap.FirstName + " is missing";
  return "follows a gap: " + Gap.FirstName + " to " + Gap.LastName + " are missing";
}

} // namespace

TSequenceFrameSource::TSequenceFrameSource(TFrameSequence Sequence, int32_t DelayMs, TGifRules Rules)
    : FSequence(std::move(Sequence)), FRules(Rules) {
  std::set<std::string> Formats;
  FInfo.FileBytes = 0;
  for (const std::string& File : FSequence.Files) {
    // This source lives only for this pass; the file is opened again in NextFrame.
    const std::unique_ptr<TFrameSource> Source = OpenFrameSource(File, Rules);
    const TAnimationInfo& Info = Source->Info();
    if (Info.FrameCount > 1)
      RaiseImagingError("\"%s\" is an animation of %d frames; a frame sequence takes still images (make a sheet "
                        "of the animation on its own).",
                        {File, Info.FrameCount});
    FSizes.emplace_back(Info.Width, Info.Height);
    FInfo.Width = std::max(FInfo.Width, Info.Width);
    FInfo.Height = std::max(FInfo.Height, Info.Height);
    // A source that reports no decoding work counts its canvas instead: a 64 x 32 image adds 2048.
    FInfo.StoredPixels += Info.StoredPixels > 0 ? Info.StoredPixels : int64_t(Info.Width) * Info.Height;
    std::error_code Error;
    const uintmax_t Bytes = std::filesystem::file_size(File, Error);
    // The source's own byte count wins; otherwise the size on disk, or 0 when that cannot be read.
    FInfo.FileBytes += Info.FileBytes >= 0 ? Info.FileBytes : Error ? 0 : int64_t(Bytes);
    std::string Short;
    // ASCII upper case only, so "png" becomes "PNG"; the set sorts the names and drops duplicates,
    // giving for instance "GIF, PNG, WebP" below.
    for (char C : Info.FormatExt) Short += char(C >= 'a' && C <= 'z' ? C - 'a' + 'A' : C);
    Formats.insert(Short == "WEBP" ? "WebP" : Short);
  }
  CheckPixelCountLimit(FInfo.Width, FInfo.Height, "The canvas of the frames");
  std::string Kinds;
  for (const std::string& Format : Formats) Kinds += (Kinds.empty() ? "" : ", ") + Format;
  FInfo.FormatName = "Frame sequence of " + Kinds + " images";
  FInfo.FormatExt.clear(); // no one format
  FInfo.FrameCount = int32_t(FSequence.Files.size());
  FInfo.Delays.assign(FSequence.Files.size(), DelayMs);
  // Frames exported one by one are mostly a cycle (a walk, an idle) and store no count.
  FInfo.LoopCount = 0;
  for (const TSequenceGap& Gap : FSequence.Gaps)
    FInfo.Problems.push_back({int32_t(Gap.Before), GapText(Gap), TProblemKind::BadData});
}

TSequenceFrameSource::~TSequenceFrameSource() { ReleaseImageData(FCanvas); }

bool TSequenceFrameSource::NextFrame(const TImageData*& Frame) {
  if (FFramesRead >= FInfo.FrameCount) return false;
  const size_t Index = size_t(FFramesRead);
  const std::string& File = FSequence.Files[Index];
  // Resetting first means at most one file's decoder is alive at a time.
  FCurrent.reset(); // the file before goes before the next is read
  FCurrent = OpenFrameSource(File, FRules);
  const TImageData* Decoded = nullptr;
  if (!FCurrent->NextFrame(Decoded)) RaiseImagingError("\"%s\" holds no image.", {File});
  // The size must match the one the constructor recorded, since the canvas and FInfo were sized
  // from it.
  if (std::make_pair(Decoded->Width, Decoded->Height) != FSizes[Index])
    RaiseImagingError("\"%s\" changed while it was read.", {File});
  for (const TFrameProblem& Problem : FCurrent->Info().Problems)
    FInfo.Problems.push_back({FFramesRead, "(" + FileNameOf(File) + ") " + Problem.What, Problem.Kind});
  Frame = Decoded->Width == FInfo.Width && Decoded->Height == FInfo.Height ? Decoded : OnCanvas(*Decoded);
  ++FFramesRead;
  return true;
}

const TImageData* TSequenceFrameSource::OnCanvas(const TImageData& Frame) {
  if (FCanvas.Bits == nullptr && !CreateImageData(FInfo.Width, FInfo.Height, TImageFormat::A8R8G8B8, FCanvas))
    RaiseImagingError("No memory for a canvas of %d x %d pixels.", {FInfo.Width, FInfo.Height});
  // Cleared every time, since the previous frame may have been larger and its pixels would
  // otherwise show through.
  std::memset(FCanvas.Bits, 0, size_t(FCanvas.Size));
  // Four bytes a pixel: a 10-pixel-wide frame on a 16-pixel-wide canvas copies 40 bytes per row
  // into canvas rows 64 bytes apart.
  const size_t Row = size_t(Frame.Width) * 4;
  for (int32_t Y = 0; Y < Frame.Height; ++Y)
    std::memcpy(static_cast<uint8_t*>(FCanvas.Bits) + size_t(Y) * size_t(FInfo.Width) * 4,
                static_cast<const uint8_t*>(Frame.Bits) + size_t(Y) * Row, Row);
  return &FCanvas;
}
