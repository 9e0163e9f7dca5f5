#include "SheetRequest.h"

#include <cctype>
#include <filesystem>
#include <limits>
#include <system_error>

#include "FrameNameFormat.h"
#include "FrameSequence.h"
#include "FrameSelection.h"

namespace fs = std::filesystem;

TAtlasInput AtlasInputOf(const std::string& Argument) {
  const size_t Equals = Argument.find('=');
  std::error_code Error;
  if (Equals == std::string::npos || Equals == 0 || fs::exists(Argument, Error))
    return {fs::path(Argument).stem().string(), Argument};
  return {Argument.substr(0, Equals), Argument.substr(Equals + 1)};
}

int32_t SequenceDelayOf(const TFrameReading& Reading) {
  if (Reading.DelayMs > 0) return Reading.DelayMs;
  if (Reading.Fps > 0) return (1000 + Reading.Fps / 2) / Reading.Fps;
  return DefaultSequenceDelayMs;
}

TSheetImageFormat SheetImageFormatOf(const TSheetRequest& Request) {
  if (Request.ImageFormatGiven) return Request.ImageFormat;
  std::string Extension = fs::path(Request.Output).extension().string();
  for (char& C : Extension) C = char(std::tolower(static_cast<unsigned char>(C)));
  return Extension == SheetImageExtension(TSheetImageFormat::WebP) ? TSheetImageFormat::WebP : TSheetImageFormat::Png;
}

std::string FrameNameFormatOf(const TSheetRequest& Request) {
  if (!Request.FrameNameFormat.empty()) return Request.FrameNameFormat;
  // Pixi keeps every loaded frame in one cache by name, so its frames carry the file's title and
  // two sheets loaded together keep theirs apart; an atlas's frames are named within their
  // animations, which the title tells apart.
  return Request.DataFormat == TSheetDataFormat::Pixi ||
                 (Request.Atlas && SheetDataTakesFrameNames(Request.DataFormat))
             ? "{title}-{frame}"
             : DefaultFrameNameFormat;
}

TSheetJob MakeSheetJob(const TSheetRequest& Request, const std::string& Source, const std::string& Sheet,
                       const std::string& Data) {
  TSheetJob Job;
  Job.Input = Source;
  if (Request.Sequence) Job.SequenceFiles = Request.Inputs;
  Job.SequenceDelayMs = SequenceDelayOf(Request.Reading);
  if (Request.Atlas)
    for (const std::string& Argument : Request.Inputs) Job.Atlas.push_back(AtlasInputOf(Argument));
  Job.Output = Sheet;
  Job.WriteData = Request.WriteData;
  Job.DataOutput = Data;
  Job.Data.Format = Request.DataFormat;
  Job.Data.FrameNameFormat = FrameNameFormatOf(Request);
  Job.WriteHtml = Request.WriteHtml;
  Job.HtmlZoom = Request.HtmlZoom;
  Job.Overwrite = Request.Force;
  Job.DryRun = Request.DryRun;
  Job.BudgetByInputSize = Request.BudgetByInputSize;
  Job.Rules = Request.Reading.Rules;
  Job.Strict = Request.Reading.Strict;
  TSheetOptions& Options = Job.Options;
  Options.Columns = Request.Columns;
  Options.Rows = Request.Rows;
  Options.ColumnsUpToFrames = !Request.KeepEmptyColumns;
  // An atlas's grid gives each animation one row unless columns or rows are asked for: as many
  // columns as the longest animation has frames (fewer where a sheet side is limited).
  if (Request.Atlas && !Request.ColumnsGiven && Request.Rows == 0) {
    Options.Columns = std::numeric_limits<int32_t>::max();
    Options.ColumnsUpToFrames = true;
  }
  Options.Spacing = Request.Spacing;
  Options.Margin = Request.Margin;
  if (!Request.Frames.empty()) Options.Frames = ParseFrameSelection(Request.Frames);
  Options.MaxSize = Request.MaxSize;
  Options.PowerOfTwo = Request.PowerOfTwo;
  Options.Trim = Request.Trim;
  Options.Type = Request.SheetType;
  Options.MergeDuplicates = Request.MergeDuplicates;
  Options.Scale = Request.Scale;
  Options.Extrude = Request.Extrude;
  Options.ColorMode = Request.ColorMode;
  Options.Compression = Request.Compression;
  Options.ImageFormat = SheetImageFormatOf(Request);
  return Job;
}
