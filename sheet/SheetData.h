// The sheet's companion data, told once in terms every data format shares: which sheet image
// holds each frame, where on it, where that rectangle belongs in the full frame, how long the
// frame shows, and how the animation repeats. The writers (SheetDataJson, SheetDataPhaser,
// SheetDataPixi, SheetDataGodot, SheetDataCss) turn it into the files engines and browsers load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FrameNameFormat.h"
#include "JsonText.h"
#include "SheetRenderer.h"

// JsonArray and JsonHash are Aseprite's shapes; Phaser and Pixi the shapes those engines load
// across several sheets (see SheetDataPhaser.h, SheetDataPixi.h).
enum class TSheetDataFormat { JsonArray, JsonHash, Godot, Css, Phaser, Pixi };

struct TSheetDataOptions {
  TSheetDataFormat Format = TSheetDataFormat::JsonArray;
  std::string FrameNameFormat = DefaultFrameNameFormat;
};

struct TSheetDataImage {
  std::string Name; // as seen from the data file
  int32_t Width = 0;
  int32_t Height = 0;
};

// One frame of the animation as the data lists it; frames are listed in playing order.
struct TSheetDataFrame {
  std::string Name;
  int32_t Image = 0; // index into TSheetDescription::Images
  int32_t X = 0;     // the frame's rectangle on that image
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  // Where the rectangle sits in the full frame of SourceWidth x SourceHeight (Aseprite's
  // spriteSourceSize and sourceSize); Trimmed when the rectangle is less than the full frame.
  bool Trimmed = false;
  int32_t SourceX = 0;
  int32_t SourceY = 0;
  int32_t SourceWidth = 0;
  int32_t SourceHeight = 0;
  int32_t DurationMs = 0;
  int32_t SourceFrame = 0; // the frame of the animation (of all the atlas's inputs) it shows
};

// One animation among the frames: Count frames from First on, in playing order.
struct TSheetDataAnimation {
  std::string Name;
  int32_t First = 0;
  int32_t Count = 0;
  int32_t Plays = 1; // 0: endless
};

struct TSheetDescription {
  std::string Title;     // the animation file's name without extension
  std::string Extension; // its extension without the dot
  std::vector<TSheetDataImage> Images;
  std::vector<TSheetDataFrame> Frames;
  TSheetLayout Grid;     // the cell grid, for the grid block of the JSON data (packed: no cells)
  int32_t Plays = 1;     // 0: endless
  // Frames enlarged (--scale) or small enough to be pixel art: a browser should enlarge them
  // further without smoothing.
  bool Pixelated = false;
  // An atlas's animations; empty: one, of every frame, named Title and played Plays times.
  std::vector<TSheetDataAnimation> Animations;
  // Frames dropped or cut short while decoding, and sheets too large for many GPUs.
  std::vector<std::string> Warnings;
};

// SourceName names the animation file; ImageNames the sheets as the data file should refer to
// them (normally their file names without folder, since the files sit side by side).
// FrameNameFormat must pass CheckFrameNameFormat. PlayingOrder lists the animation frames in the
// order they play, repeats included (see FramePlayingOrder); frames not on the sheets (dropped
// while decoding) are left out. Empty: the frames as placed. Scale is the sheet's enlargement.
TSheetDescription DescribeSheet(const TSheetResult& Sheet, const std::string& SourceName,
                                const std::vector<std::string>& ImageNames, const std::string& FrameNameFormat,
                                const std::vector<int32_t>& PlayingOrder = {}, int32_t Scale = 1);

// The animations the data names: Sheet.Animations, or the one animation of every frame.
std::vector<TSheetDataAnimation> SheetAnimations(const TSheetDescription& Sheet);

// The data file's text in the chosen format; for the formats of several files (Phaser, Pixi),
// that of the first.
std::string MakeSheetData(const TSheetDescription& Sheet, TSheetDataFormat Format);

struct TSheetDataFile {
  std::string Name; // beside the data file named first
  std::string Text;
};

// Every file of the data, DataName (the file's name, folder included) first: for Phaser the
// atlas and its animations ("walk.json", "walk.anims.json"), for Pixi one file per sheet
// ("walk.json", "walk-1.json", ...), for the other formats the one file.
std::vector<TSheetDataFile> MakeSheetDataFiles(const TSheetDescription& Sheet, TSheetDataFormat Format,
                                               const std::string& DataName);

// Whether Format names frames by their names (which may then be of any format) rather than by
// their numbers.
bool SheetDataTakesFrameNames(TSheetDataFormat Format);

// The data file's usual extension for Format, with the dot: ".json", ".tres", ".css".
const char* SheetDataExtension(TSheetDataFormat Format);

