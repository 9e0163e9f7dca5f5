#include "SheetJob.h"

#include <filesystem>
#include <system_error>

#include "FrameSource.h"
#include "ImagingErrors.h"
#include "SafeOutputFile.h"
#include "SheetData.h"

namespace fs = std::filesystem;

namespace {

void CheckOutputName(const std::string& Input, const std::string& Output, bool Overwrite) {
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

} // namespace

bool IsSameFile(const std::string& A, const std::string& B) {
  std::error_code Error;
  if (fs::equivalent(A, B, Error)) return true;
  // The second one may not exist yet; compare the names the paths resolve to.
  return fs::weakly_canonical(A, Error) == fs::weakly_canonical(B, Error);
}

std::string DefaultSheetName(const std::string& Input) { return ReplaceExtension(Input, ".png"); }
std::string DefaultDataName(const std::string& Sheet) { return ReplaceExtension(Sheet, ".json"); }

TSheetJobResult RunSheetJob(const TSheetJob& Job) {
  TSheetJobResult Result;
  Result.Output = Job.Output.empty() ? DefaultSheetName(Job.Input) : Job.Output;
  if (Job.WriteData) Result.DataOutput = Job.DataOutput.empty() ? DefaultDataName(Result.Output) : Job.DataOutput;

  // Checked before any work so a kept file costs nothing; checked again at the rename, which is
  // what guarantees it.
  CheckOutputName(Job.Input, Result.Output, Job.Overwrite);
  if (Job.WriteData) {
    CheckOutputName(Job.Input, Result.DataOutput, Job.Overwrite);
    if (IsSameFile(Result.Output, Result.DataOutput))
      RaiseImagingError("The sheet and its data cannot both be written to \"%s\".", {Result.Output});
  }

  std::unique_ptr<TFrameSource> Source = OpenFrameSource(Job.Input);
  TSafeOutputFile Sheet(Result.Output);
  Result.Sheet = RenderSpriteSheet(*Source, Job.Options, Sheet.Stream());
  Source.reset();

  if (Job.WriteData) {
    TSafeOutputFile Data(Result.DataOutput);
    const std::string Json =
        MakeSheetDataJson(Result.Sheet, Job.Input, SheetNameSeenFromData(Result.Output, Result.DataOutput));
    Data.Stream().WriteBuffer(Json.data(), int64_t(Json.size()));
    Sheet.Commit(Job.Overwrite);
    Data.Commit(Job.Overwrite);
  } else {
    Sheet.Commit(Job.Overwrite);
  }
  return Result;
}
