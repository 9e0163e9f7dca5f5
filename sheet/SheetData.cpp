#include "SheetData.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "FrameSource.h"

#ifndef TESSARY_VERSION
#define TESSARY_VERSION "1.0.0"
#endif

std::string JsonString(const std::string& Text) {
  std::string Out = "\"";
  for (unsigned char C : Text) {
    switch (C) {
      case '"': Out += "\\\""; break;
      case '\\': Out += "\\\\"; break;
      case '\n': Out += "\\n"; break;
      case '\r': Out += "\\r"; break;
      case '\t': Out += "\\t"; break;
      default:
        if (C < 0x20) {
          char Escape[8];
          std::snprintf(Escape, sizeof(Escape), "\\u%04x", C);
          Out += Escape;
        } else {
          Out += char(C);
        }
    }
  }
  return Out + "\"";
}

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

} // namespace

std::string MakeSheetDataJson(const TSheetResult& Sheet, const std::string& SourceName,
                              const std::vector<std::string>& ImageNames) {
  const TSheetLayout& L = Sheet.Layout;
  const std::filesystem::path Source = std::filesystem::path(SourceName).filename();
  const std::string Stem = Source.stem().string();
  const std::string Ext = Source.extension().string();
  const int32_t Count = int32_t(Sheet.PlacedFrames.size());

  std::ostringstream J;
  J << "{\n  \"frames\": [\n";
  for (int32_t Index = 0; Index < Count; ++Index) {
    const TPlacedFrame& P = Sheet.Placements[size_t(Index)];
    J << "    {\n"
      << "      \"filename\": " << JsonString(Stem + " " + std::to_string(P.Frame) + Ext) << ",\n";
    if (ImageNames.size() > 1) J << "      \"image\": " << JsonString(ImageNames[size_t(P.Sheet)]) << ",\n";
    J << "      \"frame\": " << Rect(P.X, P.Y, P.Width, P.Height) << ",\n"
      << "      \"rotated\": false,\n"
      << "      \"trimmed\": " << (P.Trimmed ? "true" : "false") << ",\n"
      << "      \"spriteSourceSize\": " << Rect(P.SourceX, P.SourceY, P.Width, P.Height) << ",\n"
      << "      \"sourceSize\": " << Size(P.SourceWidth, P.SourceHeight) << ",\n"
      << "      \"duration\": " << FrameDurationMs(Sheet.Info, P.Frame) << "\n"
      << "    }" << (Index + 1 < Count ? "," : "") << "\n";
  }
  // A GIF without a looping extension plays once.
  const int32_t Loop = Sheet.Info.LoopCount >= 0 ? Sheet.Info.LoopCount : 1;
  J << "  ],\n"
    << "  \"meta\": {\n"
    << "    \"app\": \"Tessary\",\n"
    << "    \"version\": " << JsonString(TESSARY_VERSION) << ",\n"
    << "    \"image\": " << JsonString(ImageNames.front()) << ",\n"
    << "    \"format\": \"RGBA8888\",\n"
    << "    \"size\": " << Size(L.SheetWidth, L.SheetHeight) << ",\n"
    << "    \"scale\": \"1\",\n"
    << "    \"frameTags\": [\n"
    << "      { \"name\": " << JsonString(Stem) << ", \"from\": 0, \"to\": " << Count - 1
    << ", \"direction\": \"forward\" }\n"
    << "    ],\n"
    << "    \"grid\": {\n"
    << "      \"frameWidth\": " << L.CellWidth << ",\n"
    << "      \"frameHeight\": " << L.CellHeight << ",\n"
    << "      \"columns\": " << L.Columns << ",\n"
    << "      \"rows\": " << L.Rows << ",\n"
    << "      \"frameCount\": " << Count << ",\n"
    << "      \"margin\": " << L.GridMargin() << ",\n"
    << "      \"spacing\": " << L.GridSpacing() << ",\n"
    << "      \"loop\": " << Loop << "\n"
    << "    }\n"
    << "  }\n"
    << "}\n";
  return J.str();
}
