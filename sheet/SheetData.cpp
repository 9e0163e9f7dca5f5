#include "SheetData.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "FrameSource.h"
#include "SheetDataCss.h"
#include "SheetDataGodot.h"
#include "SheetDataJson.h"
#include "SheetDataPhaser.h"
#include "SheetDataPixi.h"

namespace {

// Frames up to this side are taken for pixel art (sprites, icons, tiles), which a browser
// blurs when a HiDPI screen or a zoom enlarges it; larger ones are mostly video and photos,
// which look better smoothed.
constexpr int32_t PixelArtSide = 256;

std::string NumberedName(const std::string& Name, size_t Index) {
  const std::filesystem::path Path(Name);
  return (Path.parent_path() / (Path.stem().string() + "-" + std::to_string(Index) + Path.extension().string()))
      .string();
}

} // namespace

TSheetDescription DescribeSheet(const TSheetResult& Sheet, const std::string& SourceName,
                                const std::vector<std::string>& ImageNames, const std::string& FrameNameFormat,
                                const std::vector<int32_t>& PlayingOrder, int32_t Scale) {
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
  D.Pixelated = Scale > 1 || (Sheet.Info.Width <= PixelArtSide && Sheet.Info.Height <= PixelArtSide);
  D.Warnings = FrameProblemTexts(Sheet.Info, SourceName);
  for (const TSheetWarning& Warning : Sheet.Warnings) D.Warnings.push_back(SheetWarningText(Warning) + ".");

  // The placement of each animation frame on the sheets; a frame played twice is stored once.
  std::vector<const TPlacedFrame*> Played;
  if (PlayingOrder.empty()) {
    for (const TPlacedFrame& P : Sheet.Placements) Played.push_back(&P);
  } else {
    std::map<int32_t, const TPlacedFrame*> ByFrame;
    for (const TPlacedFrame& P : Sheet.Placements) ByFrame[P.Frame] = &P;
    for (int32_t Frame : PlayingOrder)
      if (const auto Found = ByFrame.find(Frame); Found != ByFrame.end()) Played.push_back(Found->second);
  }
  for (size_t Index = 0; Index < Played.size(); ++Index) {
    const TPlacedFrame& P = *Played[Index];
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
    F.SourceFrame = P.Frame;
    D.Frames.push_back(F);
  }
  return D;
}

std::vector<TSheetDataAnimation> SheetAnimations(const TSheetDescription& Sheet) {
  if (!Sheet.Animations.empty()) return Sheet.Animations;
  return {{Sheet.Title, 0, int32_t(Sheet.Frames.size()), Sheet.Plays}};
}

std::string MakeSheetData(const TSheetDescription& Sheet, TSheetDataFormat Format) {
  switch (Format) {
    case TSheetDataFormat::JsonHash: return MakeSheetJson(Sheet, true);
    case TSheetDataFormat::Godot: return MakeGodotSpriteFrames(Sheet);
    case TSheetDataFormat::Css: return MakeSheetCss(Sheet);
    case TSheetDataFormat::Phaser: return MakePhaserAtlas(Sheet);
    case TSheetDataFormat::Pixi: return MakePixiSheet(Sheet, 0, {});
    case TSheetDataFormat::JsonArray: break;
  }
  return MakeSheetJson(Sheet, false);
}

std::vector<TSheetDataFile> MakeSheetDataFiles(const TSheetDescription& Sheet, TSheetDataFormat Format,
                                               const std::string& DataName) {
  if (Format == TSheetDataFormat::Phaser)
    return {{DataName, MakePhaserAtlas(Sheet)},
            {PhaserAnimationsName(DataName), MakePhaserAnimations(Sheet)}};
  if (Format != TSheetDataFormat::Pixi) return {{DataName, MakeSheetData(Sheet, Format)}};
  // The first page is the one loaded; it names the others as seen from itself.
  std::vector<std::string> Others;
  for (size_t Page = 1; Page < Sheet.Images.size(); ++Page) Others.push_back(NumberedName(DataName, Page));
  std::vector<std::string> Related;
  for (const std::string& Other : Others) Related.push_back(std::filesystem::path(Other).filename().string());
  std::vector<TSheetDataFile> Files = {{DataName, MakePixiSheet(Sheet, 0, Related)}};
  for (size_t Page = 1; Page < Sheet.Images.size(); ++Page)
    Files.push_back({Others[Page - 1], MakePixiSheet(Sheet, int32_t(Page), {})});
  return Files;
}

bool SheetDataTakesFrameNames(TSheetDataFormat Format) {
  return Format == TSheetDataFormat::Phaser || Format == TSheetDataFormat::Pixi;
}

const char* SheetDataExtension(TSheetDataFormat Format) {
  switch (Format) {
    case TSheetDataFormat::Godot: return ".tres";
    case TSheetDataFormat::Css: return ".css";
    default: return ".json";
  }
}
