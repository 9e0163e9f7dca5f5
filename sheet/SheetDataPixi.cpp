/*
 * Writes one PixiJS sheet file for the image numbered Page, listing only the frames on that image.
 * Only page 0 carries the animations map and the warnings, so a reader starts from the first file
 * and reaches the others through related_multi_packs.
 */
#include "SheetDataPixi.h"

#include <sstream>

#include "SheetDataJson.h"

std::string MakePixiSheet(const TSheetDescription& Sheet, int32_t Page, const std::vector<std::string>& Related) {
  std::ostringstream J;
  J << "{\n  \"frames\": {";
  bool First = true;
  for (const TSheetDataFrame& F : Sheet.Frames) {
    if (F.Image != Page) continue;
    J << (First ? "\n" : ",\n") << "    " << JsonString(F.Name) << ": {\n" << JsonFrameMembers(F, "      ") << "    }";
    First = false;
  }
  // A page with no frames still gets an empty "frames" object.
  J << (First ? "},\n" : "\n  },\n");
  if (Page == 0) {
    J << "  \"animations\": " << JsonAnimationsMap(Sheet, "  ") << ",\n";
  }
  const TSheetDataImage& Image = Sheet.Images[size_t(Page)];
  J << "  \"meta\": {\n"
    << JsonAppMembers("    ") << "    \"image\": " << JsonString(Image.Name) << ",\n"
    << "    \"format\": \"RGBA8888\",\n"
    << "    \"size\": " << JsonSize(Image.Width, Image.Height) << ",\n";
  if (!Related.empty()) J << "    \"related_multi_packs\": " << JsonStringArray(Related) << ",\n";
  if (Page == 0 && !Sheet.Warnings.empty()) J << "    \"warnings\": " << JsonStringArray(Sheet.Warnings) << ",\n";
  J << "    \"scale\": \"1\"\n  }\n}\n";
  return J.str();
}
