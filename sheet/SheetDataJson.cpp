/*
 * Writes the sheet data as JSON text, built by hand in string streams. MakeSheetJson emits the
 * frames (a list, or an object keyed by frame name), then the animations map, then the meta block,
 * in that order. WriteFrames and WriteAnimations each end their member with a comma and WriteMeta
 * ends without one, so meta must stay last. JsonFrameMembers, JsonAppMembers, JsonSize and
 * JsonAnimationsMap are also used by the other writers, so changing their text changes every
 * format that shares them.
 */
#include "SheetDataJson.h"

#include <sstream>

#ifndef TESSARY_VERSION
#define TESSARY_VERSION "1.0.0"
#endif

namespace {

std::string Rect(int32_t X, int32_t Y, int32_t W, int32_t H) {
  std::ostringstream S;
  S << "{ \"x\": " << X << ", \"y\": " << Y << ", \"w\": " << W << ", \"h\": " << H << " }";
  return S.str();
}

std::string Size(int32_t W, int32_t H) {
  std::ostringstream S;
  S << "{ \"w\": " << W << ", \"h\": " << H << " }";
  return S.str();
}

// The members of one frame entry, each line indented by Indent.
void WriteFrameMembers(std::ostringstream& J, const TSheetDescription& Sheet, const TSheetDataFrame& F,
                       const std::string& Indent, bool WithName) {
  // The array shape needs the name inside each entry; the hash shape already has it as the key.
  if (WithName) J << Indent << "\"filename\": " << JsonString(F.Name) << ",\n";
  // Only a sheet split over several images names the image of each frame.
  if (Sheet.Images.size() > 1) J << Indent << "\"image\": " << JsonString(Sheet.Images[size_t(F.Image)].Name) << ",\n";
  J << JsonFrameMembers(F, Indent);
}

void WriteFrames(std::ostringstream& J, const TSheetDescription& Sheet, bool KeyedByName) {
  const size_t Count = Sheet.Frames.size();
  J << "  \"frames\": " << (KeyedByName ? "{" : "[") << "\n";
  for (size_t I = 0; I < Count; ++I) {
    const TSheetDataFrame& F = Sheet.Frames[I];
    J << "    " << (KeyedByName ? JsonString(F.Name) + ": {\n" : "{\n");
    WriteFrameMembers(J, Sheet, F, "      ", !KeyedByName);
    // The last entry takes no comma, since JSON allows no trailing comma.
    J << "    }" << (I + 1 < Count ? "," : "") << "\n";
  }
  J << "  " << (KeyedByName ? "}" : "]") << ",\n";
}

void WriteAnimations(std::ostringstream& J, const TSheetDescription& Sheet) {
  J << "  \"animations\": " << JsonAnimationsMap(Sheet, "  ") << ",\n";
}

void WriteMeta(std::ostringstream& J, const TSheetDescription& Sheet) {
  const TSheetLayout& L = Sheet.Grid;
  // Sheet.Images must not be empty here. The first image fills the top-level image and size, which
  // is what readers of a single sheet look at.
  const TSheetDataImage& First = Sheet.Images.front();
  J << "  \"meta\": {\n"
    << JsonAppMembers("    ")
    << "    \"image\": " << JsonString(First.Name) << ",\n"
    << "    \"format\": \"RGBA8888\",\n"
    << "    \"size\": " << Size(First.Width, First.Height) << ",\n";
  if (Sheet.Images.size() > 1) {
    J << "    \"images\": [\n";
    for (size_t I = 0; I < Sheet.Images.size(); ++I)
      J << "      { \"image\": " << JsonString(Sheet.Images[I].Name)
        << ", \"size\": " << Size(Sheet.Images[I].Width, Sheet.Images[I].Height) << " }"
        << (I + 1 < Sheet.Images.size() ? "," : "") << "\n";
    J << "    ],\n";
  }
  if (!Sheet.Warnings.empty()) J << "    \"warnings\": " << JsonStringArray(Sheet.Warnings) << ",\n";
  J << "    \"scale\": \"1\",\n"
    << "    \"frameTags\": [\n";
  const std::vector<TSheetDataAnimation> Animations = SheetAnimations(Sheet);
  // "to" is inclusive and is widened to 64 bits so First + Count cannot overflow: an animation of
  // 8 frames starting at 0 gives from 0, to 7.
  for (size_t I = 0; I < Animations.size(); ++I)
    J << "      { \"name\": " << JsonString(Animations[I].Name) << ", \"from\": " << Animations[I].First
      << ", \"to\": " << int64_t(Animations[I].First) + Animations[I].Count - 1 << ", \"direction\": \"forward\" }"
      << (I + 1 < Animations.size() ? "," : "") << "\n";
  J << "    ],\n"
    << "    \"grid\": {\n"
    << "      \"frameWidth\": " << L.CellWidth << ",\n"
    << "      \"frameHeight\": " << L.CellHeight << ",\n"
    << "      \"columns\": " << L.Columns << ",\n"
    << "      \"rows\": " << L.Rows << ",\n"
    << "      \"frameCount\": " << Sheet.Frames.size() << ",\n"
    << "      \"margin\": " << L.GridMargin() << ",\n"
    << "      \"spacing\": " << L.GridSpacing() << ",\n"
    << "      \"loop\": " << Sheet.Plays << "\n"
    << "    }\n"
    << "  }\n";
}

} // namespace

// spriteSourceSize pairs the trim offset (SourceX, SourceY) with the trimmed size, while
// sourceSize is the full frame, so an untrimmed frame shows the same size twice. rotated is
// written false for every frame.
std::string JsonFrameMembers(const TSheetDataFrame& F, const std::string& Indent) {
  std::ostringstream J;
  J << Indent << "\"frame\": " << Rect(F.X, F.Y, F.Width, F.Height) << ",\n"
    << Indent << "\"rotated\": false,\n"
    << Indent << "\"trimmed\": " << (F.Trimmed ? "true" : "false") << ",\n"
    << Indent << "\"spriteSourceSize\": " << Rect(F.SourceX, F.SourceY, F.Width, F.Height) << ",\n"
    << Indent << "\"sourceSize\": " << Size(F.SourceWidth, F.SourceHeight) << ",\n"
    << Indent << "\"duration\": " << F.DurationMs << "\n";
  return J.str();
}

std::string JsonAppMembers(const std::string& Indent) {
  return Indent + "\"app\": \"Tessary\",\n" + Indent + "\"version\": " + JsonString(TESSARY_VERSION) + ",\n";
}

std::string JsonSize(int32_t W, int32_t H) { return Size(W, H); }

std::string JsonAnimationsMap(const TSheetDescription& Sheet, const std::string& Indent) {
  std::ostringstream J;
  const std::vector<TSheetDataAnimation> Animations = SheetAnimations(Sheet);
  J << "{\n";
  // Frames are found by position: animation A plays Frames[First] through Frames[First + Count -
  // 1], and each is listed by its name.
  for (size_t A = 0; A < Animations.size(); ++A) {
    J << Indent << "  " << JsonString(Animations[A].Name) << ": [";
    for (int32_t I = 0; I < Animations[A].Count; ++I)
      J << (I ? ", " : "") << JsonString(Sheet.Frames[size_t(Animations[A].First + I)].Name);
    J << "]" << (A + 1 < Animations.size() ? "," : "") << "\n";
  }
  // The closing brace takes Indent so that it lines up with the member holding the map.
  J << Indent << "}";
  return J.str();
}

std::string MakeSheetJson(const TSheetDescription& Sheet, bool KeyedByName) {
  std::ostringstream J;
  J << "{\n";
  WriteFrames(J, Sheet, KeyedByName);
  WriteAnimations(J, Sheet);
  WriteMeta(J, Sheet);
  J << "}\n";
  return J.str();
}
