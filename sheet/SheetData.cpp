#include "SheetData.h"

#include <cstdio>
#include <filesystem>

#include "FrameSource.h"
#include "SheetDataCss.h"
#include "SheetDataGodot.h"
#include "SheetDataJson.h"

TSheetDescription DescribeSheet(const TSheetResult& Sheet, const std::string& SourceName,
                                const std::vector<std::string>& ImageNames, const std::string& FrameNameFormat) {
  const std::filesystem::path Source = std::filesystem::path(SourceName).filename();
  TSheetDescription D;
  D.Title = Source.stem().string();
  D.Extension = Source.extension().string();
  if (!D.Extension.empty()) D.Extension.erase(0, 1);
  for (size_t I = 0; I < ImageNames.size() && I < Sheet.Sheets.size(); ++I)
    D.Images.push_back({ImageNames[I], Sheet.Sheets[I].Width, Sheet.Sheets[I].Height});
  D.Grid = Sheet.Layout;
  // A GIF without a looping extension plays once.
  D.Plays = Sheet.Info.LoopCount >= 0 ? Sheet.Info.LoopCount : 1;
  D.Warnings = FrameProblemTexts(Sheet.Info, SourceName);
  D.Warnings.insert(D.Warnings.end(), Sheet.Warnings.begin(), Sheet.Warnings.end());

  for (size_t Index = 0; Index < Sheet.Placements.size(); ++Index) {
    const TPlacedFrame& P = Sheet.Placements[Index];
    TSheetDataFrame F;
    // Names count the frames as the data lists them, the numbering frame tags use, so that
    // engines find every frame of a tag by its number also when only some frames were chosen.
    F.Name = FormatFrameName(FrameNameFormat, D.Title, D.Extension, int32_t(Index));
    F.Image = P.Sheet;
    F.X = P.X;
    F.Y = P.Y;
    F.Width = P.Width;
    F.Height = P.Height;
    F.Trimmed = P.Trimmed;
    F.SourceX = P.SourceX;
    F.SourceY = P.SourceY;
    F.SourceWidth = P.SourceWidth;
    F.SourceHeight = P.SourceHeight;
    F.DurationMs = FrameDurationMs(Sheet.Info, P.Frame);
    D.Frames.push_back(F);
  }
  return D;
}

std::string MakeSheetData(const TSheetDescription& Sheet, TSheetDataFormat Format) {
  switch (Format) {
    case TSheetDataFormat::JsonHash: return MakeSheetJson(Sheet, true);
    case TSheetDataFormat::Godot: return MakeGodotSpriteFrames(Sheet);
    case TSheetDataFormat::Css: return MakeSheetCss(Sheet);
    case TSheetDataFormat::JsonArray: break;
  }
  return MakeSheetJson(Sheet, false);
}

const char* SheetDataExtension(TSheetDataFormat Format) {
  switch (Format) {
    case TSheetDataFormat::Godot: return ".tres";
    case TSheetDataFormat::Css: return ".css";
    default: return ".json";
  }
}
