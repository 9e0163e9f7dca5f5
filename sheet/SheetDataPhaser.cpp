/*
 * Builds Phaser's two files. MakePhaserAtlas groups the frames under the image each one lies on,
 * and MakePhaserAnimations refers to those frames by name under the texture key Sheet.Title. Both
 * must therefore be made from the same description and loaded together.
 */
#include "SheetDataPhaser.h"

#include <filesystem>
#include <sstream>

#include "SheetDataJson.h"

std::string MakePhaserAtlas(const TSheetDescription& Sheet) {
  std::ostringstream J;
  J << "{\n  \"textures\": [\n";
  for (size_t Image = 0; Image < Sheet.Images.size(); ++Image) {
    const TSheetDataImage& I = Sheet.Images[Image];
    J << "    {\n"
      << "      \"image\": " << JsonString(I.Name) << ",\n"
      << "      \"format\": \"RGBA8888\",\n"
      << "      \"size\": " << JsonSize(I.Width, I.Height) << ",\n"
      << "      \"scale\": 1,\n"
      << "      \"frames\": [";
    // First decides whether a comma goes before the entry; an image holding no frames gets
    // "frames": [] on one line.
    bool First = true;
    for (const TSheetDataFrame& F : Sheet.Frames) {
      if (F.Image != int32_t(Image)) continue;
      J << (First ? "\n" : ",\n") << "        {\n"
        << "          \"filename\": " << JsonString(F.Name) << ",\n"
        << JsonFrameMembers(F, "          ") << "        }";
      First = false;
    }
    J << (First ? "]\n" : "\n      ]\n") << "    }" << (Image + 1 < Sheet.Images.size() ? "," : "") << "\n";
  }
  J << "  ],\n  \"meta\": {\n" << JsonAppMembers("    ");
  if (!Sheet.Warnings.empty()) J << "    \"warnings\": " << JsonStringArray(Sheet.Warnings) << ",\n";
  J << "    \"scale\": \"1\"\n  }\n}\n";
  return J.str();
}

std::string MakePhaserAnimations(const TSheetDescription& Sheet) {
  const std::vector<TSheetDataAnimation> Animations = SheetAnimations(Sheet);
  std::ostringstream J;
  J << "{\n  \"anims\": [\n";
  for (size_t A = 0; A < Animations.size(); ++A) {
    const TSheetDataAnimation& Animation = Animations[A];
    int64_t Total = 0;
    J << "    {\n"
      << "      \"key\": " << JsonString(Animation.Name) << ",\n"
      << "      \"type\": \"frame\",\n"
      << "      \"frames\": [\n";
    for (int32_t I = 0; I < Animation.Count; ++I) {
      const TSheetDataFrame& F = Sheet.Frames[size_t(Animation.First + I)];
      // Summed in 64 bits because the file also states the animation's total length: three frames
      // of 100 ms give 300.
      Total += F.DurationMs;
      // Every frame names the same texture key, the sheet's title, which is the key the atlas must
      // be loaded under.
      J << "        { \"key\": " << JsonString(Sheet.Title) << ", \"frame\": " << JsonString(F.Name)
        << ", \"duration\": " << F.DurationMs << " }" << (I + 1 < Animation.Count ? "," : "") << "\n";
    }
    // Phaser's repeat counts the plays after the first; -1 repeats for ever.
    J << "      ],\n"
      << "      \"duration\": " << Total << ",\n"
      << "      \"repeat\": " << (Animation.Plays == 0 ? -1 : Animation.Plays - 1) << "\n"
      << "    }" << (A + 1 < Animations.size() ? "," : "") << "\n";
  }
  J << "  ]\n}\n";
  return J.str();
}

// Only the last extension is replaced, so "out/walk.json" becomes "out/walk.anims.json", and a
// name without an extension just gains ".anims.json".
std::string PhaserAnimationsName(const std::string& DataName) {
  return std::filesystem::path(DataName).replace_extension(".anims.json").string();
}
