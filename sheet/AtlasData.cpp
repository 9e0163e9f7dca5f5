/*
 * Builds an atlas description from the plain sheet description. The sheet's frames are grouped
 * into one animation for each input part, clipped to that part's own size, and named again.
 */
#include "AtlasData.h"

#include <algorithm>
#include <filesystem>

TSheetDescription DescribeAtlas(const TSheetResult& Sheet, const std::vector<TAtlasPart>& Parts,
                                const std::vector<int32_t>& Missing, const std::string& AtlasName,
                                const std::vector<std::string>& ImageNames, const std::string& FrameNameFormat,
                                bool NamedFrames, int32_t Scale) {
  // The default name format is used here because each frame is given its final name below.
  TSheetDescription D = DescribeSheet(Sheet, AtlasName, ImageNames, DefaultFrameNameFormat, {}, Scale);
  std::vector<TSheetDataFrame> Frames;
  for (const TAtlasPart& Part : Parts) {
    TSheetDataAnimation Animation;
    Animation.Name = Part.Input.Name;
    Animation.First = int32_t(Frames.size());
    // A GIF without a looping extension plays once.
    Animation.Plays = Part.Info.LoopCount >= 0 ? Part.Info.LoopCount : 1;
    const std::string Extension = std::filesystem::path(Part.Input.File).extension().string();
    // F is a copy, so D.Frames stays as it was until it is replaced at the end.
    for (TSheetDataFrame F : D.Frames) {
      // A frame belongs to the part only if it lies in the part's range and is not listed in
      // Missing. For example, a part with FirstFrame 10 and 5 frames takes source frames 10 to 14.
      if (F.SourceFrame < Part.FirstFrame || F.SourceFrame >= Part.FirstFrame + Part.Info.FrameCount ||
          std::count(Missing.begin(), Missing.end(), F.SourceFrame))
        continue;
      // Every input was drawn at the top left of the largest one's frame: its own frame is the
      // part of that, and its pixels never reach past it.
      F.SourceWidth = Part.Info.Width * Scale;
      F.SourceHeight = Part.Info.Height * Scale;
      // Example: at scale 1, a 100 x 80 input on a 200 x 200 canvas has a frame with SourceX 10
      // and Width 120; that frame is cut to a width of 90.
      F.Width = std::min(F.Width, F.SourceWidth - F.SourceX);
      F.Height = std::min(F.Height, F.SourceHeight - F.SourceY);
      F.Trimmed = F.Width < F.SourceWidth || F.Height < F.SourceHeight;
      // Frame numbers in names start again at zero for each animation, while the plain numbers
      // count across all parts.
      F.Name = NamedFrames ? FormatFrameName(FrameNameFormat, Part.Input.Name, Extension.empty() ? "" : Extension.substr(1),
                                             int32_t(Frames.size()) - Animation.First)
                           : std::to_string(Frames.size());
      Frames.push_back(F);
    }
    Animation.Count = int32_t(Frames.size()) - Animation.First;
    if (Animation.Count > 0) D.Animations.push_back(Animation);
  }
  D.Frames = Frames;
  return D;
}
