#include "SheetJob.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "FrameSource.h"
#include "ImagingErrors.h"
#include "InputBudget.h"
#include "SafeOutputFile.h"
#include "SheetData.h"
#include "SheetDataCss.h"

namespace fs = std::filesystem;

namespace {

void CheckOutputName(const std::string& Input, const std::string& Output, bool Overwrite) {
  if (IsStandardOutputName(Output)) return;
  if (IsSameFile(Input, Output))
    RaiseImagingError("The output \"%s\" is the input file itself; choose another output name.", {Output});
  std::error_code Error;
  const fs::file_status Status = fs::status(Output, Error);
  if (fs::is_directory(Status)) RaiseImagingError("The output \"%s\" is a folder.", {Output});
  if (fs::exists(Status) && !Overwrite) throw EOutputExists(FormatText("\"%s\" already exists.", {Output}));
}

std::string ReplaceExtension(const std::string& Name, const char* Ext) {
  return fs::path(Name).replace_extension(Ext).string();
}

// Engines load the sheet relative to the data file: its bare name when both share a folder.
std::string SheetNameSeenFromData(const std::string& Sheet, const std::string& Data) {
  const fs::path DataFolder = fs::absolute(Data).lexically_normal().parent_path();
  const fs::path Relative = fs::absolute(Sheet).lexically_normal().lexically_relative(DataFolder);
  return Relative.empty() ? fs::path(Sheet).filename().string() : Relative.generic_string();
}

void WriteText(TSafeOutputFile& File, const std::string& Text) {
  File.Stream().WriteBuffer(Text.data(), int64_t(Text.size()));
}

} // namespace

bool IsSameFile(const std::string& A, const std::string& B) {
  std::error_code Error;
  if (fs::equivalent(A, B, Error)) return true;
  // The second one may not exist yet; compare the names the paths resolve to.
  return fs::weakly_canonical(A, Error) == fs::weakly_canonical(B, Error);
}

std::string DefaultSheetName(const std::string& Input) { return ReplaceExtension(Input, ".png"); }
std::string NumberedSheetName(const std::string& Sheet, int32_t Index) {
  const fs::path Path(Sheet);
  return (Path.parent_path() / (Path.stem().string() + "-" + std::to_string(Index) + Path.extension().string()))
      .string();
}

std::string DefaultDataName(const std::string& Sheet, TSheetDataFormat Format) {
  return ReplaceExtension(Sheet, SheetDataExtension(Format));
}
std::string HtmlPageName(const std::string& Data) { return ReplaceExtension(Data, ".html"); }

TSheetJobResult RunSheetJob(const TSheetJob& Job) {
  TSheetJobResult Result;
  Result.Output = Job.Output.empty() ? DefaultSheetName(Job.Input) : Job.Output;
  if (Job.WriteData)
    Result.DataOutput = Job.DataOutput.empty() ? DefaultDataName(Result.Output, Job.Data.Format) : Job.DataOutput;
  if (Job.WriteData && Job.WriteHtml) Result.HtmlOutput = HtmlPageName(Result.DataOutput);

  // Checked before any work so a kept file costs nothing; checked again at the rename, which is
  // what guarantees it.
  CheckOutputName(Job.Input, Result.Output, Job.Overwrite);
  if (Job.WriteData) {
    CheckOutputName(Job.Input, Result.DataOutput, Job.Overwrite);
    if (IsSameFile(Result.Output, Result.DataOutput))
      RaiseImagingError("The sheet and its data cannot both be written to \"%s\".", {Result.Output});
  }
  if (!Result.HtmlOutput.empty()) {
    CheckOutputName(Job.Input, Result.HtmlOutput, Job.Overwrite);
    if (IsSameFile(Result.HtmlOutput, Result.DataOutput) || IsSameFile(Result.HtmlOutput, Result.Output))
      RaiseImagingError("The page \"%s\" would replace the sheet or its data; give the data another name.",
                        {Result.HtmlOutput});
  }

  std::unique_ptr<TFrameSource> Source = OpenFrameSource(Job.Input, Job.Rules);
  if (Job.BudgetByInputSize) CheckInputBudget(Source->Info(), Job.Input);
  std::vector<std::unique_ptr<TSafeOutputFile>> Sheets;
  const TSheetStreams Streams = [&](int32_t Sheet, int32_t SheetCount) -> TStream& {
    Result.Outputs.push_back(SheetCount > 1 ? NumberedSheetName(Result.Output, Sheet) : Result.Output);
    if (SheetCount > 1) CheckOutputName(Job.Input, Result.Outputs.back(), Job.Overwrite);
    Sheets.push_back(std::make_unique<TSafeOutputFile>(Result.Outputs.back()));
    return Sheets.back()->Stream();
  };
  Result.Sheet = RenderSpriteSheets(*Source, Job.Options, Streams, [&] { return OpenFrameSource(Job.Input, Job.Rules); });
  Source.reset();
  if (Job.Strict && !Result.Sheet.Info.Problems.empty())
    RaiseImagingError("%s (refused with --strict).", {FrameProblemText(Result.Sheet.Info.Problems.front(), Job.Input)});
  Result.Output = Result.Outputs.front();

  std::unique_ptr<TSafeOutputFile> Data;
  std::unique_ptr<TSafeOutputFile> Page;
  if (Job.WriteData) {
    std::vector<std::string> ImageNames;
    for (const std::string& Output : Result.Outputs)
      ImageNames.push_back(SheetNameSeenFromData(Output, Result.DataOutput));
    const TSheetDescription Description =
        DescribeSheet(Result.Sheet, Job.Input, ImageNames, Job.Data.FrameNameFormat);
    Data = std::make_unique<TSafeOutputFile>(Result.DataOutput);
    WriteText(*Data, MakeSheetData(Description, Job.Data.Format));
    if (!Result.HtmlOutput.empty()) {
      Page = std::make_unique<TSafeOutputFile>(Result.HtmlOutput);
      WriteText(*Page, MakeSheetHtmlPage(Description, SheetNameSeenFromData(Result.DataOutput, Result.HtmlOutput)));
    }
  }
  // Every name is checked before the first file appears, so a kept file stops the whole set.
  if (!Job.Overwrite)
    for (const std::string& Output : Result.Outputs) CheckOutputName(Job.Input, Output, false);
  for (std::unique_ptr<TSafeOutputFile>& Sheet : Sheets) Sheet->Commit(Job.Overwrite);
  if (Data) Data->Commit(Job.Overwrite);
  if (Page) Page->Commit(Job.Overwrite);
  return Result;
}
