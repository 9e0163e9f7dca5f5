/*
 * Turns one sheet job into files. RunSheetJob derives the output names and opens the frames, which
 * come from a file, a sequence of files or an atlas of several inputs. It checks every output
 * against every input and against the other outputs, renders the sheets through a stream callback,
 * then builds the data files and the HTML page. Files are gathered in a TOutputSet and are
 * committed together at the end, after the name checks have run again; a dry run renders into null
 * streams and returns before writing anything.
 */
#include "SheetJob.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "AtlasData.h"
#include "AtlasFrameSource.h"
#include "FrameSelection.h"
#include "FrameSource.h"
#include "ImagingErrors.h"
#include "InputBudget.h"
#include "JsonText.h"
#include "NullStream.h"
#include "OutputSet.h"
#include "SafeOutputFile.h"
#include "SequenceFrameSource.h"
#include "SheetData.h"
#include "SheetDataCss.h"

namespace fs = std::filesystem;

namespace {

void CheckOutputName(const std::string& Input, const std::string& Output, bool Overwrite) {
  if (IsStandardOutputName(Output)) return;
  if (IsSameFile(Input, Output))
    RaiseImagingError("The output \"%s\" is the input file itself; choose another output name.", {Output});
  CheckReplaceableOutput(Output);
  std::error_code Error;
  // symlink_status finds a link even when it points nowhere, so a dangling link still counts as an
  // existing output.
  if (fs::exists(fs::symlink_status(Output, Error)) && !Overwrite)
    throw EOutputExists(FormatText("\"%s\" already exists.", {Output}));
}

// The data holds names as UTF-8 text; a name in another encoding would come out as other
// characters there, naming a file that does not exist.
void CheckNameFitsData(const std::string& Name, const std::string& Data) {
  if (!IsValidUtf8(Name))
    RaiseImagingError("The data \"%s\" cannot name \"%s\": the name is not UTF-8 text; rename the file.",
                      {Data, Name});
}

// Sheets of an earlier, longer run: the numbered names after the last one written, as long as
// they follow on without a gap.
std::vector<std::string> EarlierSheets(const std::string& Sheet, size_t Written) {
  std::vector<std::string> Earlier;
  // When several sheets were written, the earlier ones start at the next index: with 3 written
  // ("walk-0" to "walk-2") the search starts at "walk-3". A single sheet carries the unnumbered
  // name, so every numbered sheet from "walk-0" on belongs to an earlier run.
  for (int32_t Index = Written > 1 ? int32_t(Written) : 0;; ++Index) {
    const std::string Name = NumberedSheetName(Sheet, Index);
    struct stat Info {};
    // lstat is used, so a link or a folder of that name ends the run instead of being listed for
    // removal.
    if (lstat(Name.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) break;
    Earlier.push_back(Name);
  }
  return Earlier;
}

std::string ReplaceExtension(const std::string& Name, const char* Ext) {
  return fs::path(Name).replace_extension(Ext).string();
}

// Engines load the sheet relative to the data file: its bare name when both share a folder.
std::string SheetNameSeenFromData(const std::string& Sheet, const std::string& Data) {
  // Both paths are made absolute and normalised before they are compared: sheet "img/walk.png"
  // with data "walk.json" in the same folder gives "img/walk.png". When no relative path can be
  // formed, the bare file name is used, and generic_string writes '/' on every platform.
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

std::string DefaultSheetName(const std::string& Input, TSheetImageFormat Format) {
  return ReplaceExtension(Input, SheetImageExtension(Format));
}
std::string NumberedSheetName(const std::string& Sheet, int32_t Index) {
  // The index goes between the stem and the extension: "out/walk.png" with 2 gives
  // "out/walk-2.png".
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
  // A sequence has no single input file, so the default names come from the name
  // FrameSequenceOfFiles gives the whole sequence.
  const std::string NamingFile =
      Job.SequenceFiles.empty() ? NamingFileOf(Job.Input) : FrameSequenceOfFiles(Job.SequenceFiles).StandInName();
  Result.Output = Job.Output.empty() ? DefaultSheetName(NamingFile, Job.Options.ImageFormat) : Job.Output;
  if (Job.WriteData)
    Result.DataOutput = Job.DataOutput.empty() ? DefaultDataName(Result.Output, Job.Data.Format) : Job.DataOutput;
  if (Job.WriteData && Job.WriteHtml) Result.HtmlOutput = HtmlPageName(Result.DataOutput);

  // What the request itself gets wrong (a frame past the last) is said before anything about the
  // files on the disk.
  const auto Open = [&Job]() -> std::unique_ptr<TFrameSource> {
    if (!Job.SequenceFiles.empty())
      return std::make_unique<TSequenceFrameSource>(FrameSequenceOfFiles(Job.SequenceFiles), Job.SequenceDelayMs,
                                                    Job.Rules);
    if (Job.Atlas.empty()) return OpenFrameSource(Job.Input, Job.Rules, Job.SequenceDelayMs);
    return std::make_unique<TAtlasFrameSource>(Job.Atlas, Job.Rules);
  };
  std::unique_ptr<TFrameSource> Source = Open();
  // The files of a sequence are inputs too; keeping them here lets CheckOutput test each one.
  std::vector<std::string> Frames; // the files of a sequence
  if (const auto* Sequence = dynamic_cast<const TSequenceFrameSource*>(Source.get()))
    Frames = Sequence->Sequence().Files;
  // An output may replace none of the inputs.
  const auto CheckOutput = [&Job, &Frames](const std::string& Output, bool Overwrite) {
    CheckOutputName(Job.Input, Output, Overwrite);
    for (const TAtlasInput& Input : Job.Atlas) CheckOutputName(Input.File, Output, Overwrite);
    for (const std::string& Frame : Frames) CheckOutputName(Frame, Output, Overwrite);
  };
  if (Job.BudgetByInputSize) {
    // Each of an atlas's files answers for its own frames, by its own size.
    if (const auto* Atlas = dynamic_cast<const TAtlasFrameSource*>(Source.get()))
      for (const TAtlasPart& Part : Atlas->Parts()) CheckInputBudget(Part.Info, Part.Input.File);
    else
      CheckInputBudget(Source->Info(), NamingFile);
  }
  // Also passed to DescribeSheet below, which receives the frames in this order.
  const std::vector<int32_t> PlayingOrder = FramePlayingOrder(Job.Options.Frames, Source->Info().FrameCount);

  // Checked before any work so a kept file costs nothing; checked again at the rename, which is
  // what guarantees it.
  const bool KeepExisting = !Job.Overwrite && !Job.DryRun;
  // Passing !KeepExisting as Overwrite lets existing files through in a dry run or an overwriting
  // run; only a real run without Overwrite refuses them.
  CheckOutput(Result.Output, !KeepExisting);
  if (Job.WriteData) {
    CheckOutput(Result.DataOutput, !KeepExisting);
    if (IsSameFile(Result.Output, Result.DataOutput))
      RaiseImagingError("The sheet and its data cannot both be written to \"%s\".", {Result.Output});
    // The data file names the sheet by its path relative to the data, and that path must be UTF-8
    // to point to the same file when it is read back.
    CheckNameFitsData(SheetNameSeenFromData(Result.Output, Result.DataOutput), Result.DataOutput);
  }
  if (!Result.HtmlOutput.empty()) {
    CheckOutput(Result.HtmlOutput, !KeepExisting);
    if (IsSameFile(Result.HtmlOutput, Result.DataOutput) || IsSameFile(Result.HtmlOutput, Result.Output))
      RaiseImagingError("The page \"%s\" would replace the sheet or its data; give the data another name.",
                        {Result.HtmlOutput});
    // Likewise, the page links the data by a path relative to the page.
    CheckNameFitsData(SheetNameSeenFromData(Result.DataOutput, Result.HtmlOutput), Result.HtmlOutput);
  }

  // Kept before Result.Output is replaced by the first written sheet, so EarlierSheets and
  // DescribeAtlas still see the unnumbered name.
  const std::string SheetName = Result.Output; // named "walk-0.png", ... when there are several
  TOutputSet Files;
  std::vector<std::unique_ptr<TNullStream>> Discarded;
  // The renderer calls this once per sheet, with the count. A lone sheet keeps Result.Output and
  // several get numbered names, which are checked only here because they cannot be known earlier.
  // A dry run hands out a null stream, kept alive in Discarded for the rest of the job.
  const TSheetStreams Streams = [&](int32_t Sheet, int32_t SheetCount) -> TStream& {
    Result.Outputs.push_back(SheetCount > 1 ? NumberedSheetName(Result.Output, Sheet) : Result.Output);
    if (SheetCount > 1) CheckOutput(Result.Outputs.back(), !KeepExisting);
    if (Job.DryRun) {
      Discarded.push_back(std::make_unique<TNullStream>());
      return *Discarded.back();
    }
    return Files.Add(Result.Outputs.back()).Stream();
  };
  TSheetOptions Options = Job.Options;
  std::vector<TAtlasPart> AtlasParts;
  if (const auto* Atlas = dynamic_cast<const TAtlasFrameSource*>(Source.get())) {
    // Part 0 starts at frame 0, so only the later parts add row starts.
    AtlasParts = Atlas->Parts();
    // A grid atlas gives every animation rows of its own.
    for (size_t Part = 1; Part < AtlasParts.size(); ++Part) Options.RowStarts.push_back(AtlasParts[Part].FirstFrame);
  }
  // Open is passed along so the renderer can make a fresh frame source the same way as the first.
  Result.Sheet = RenderSpriteSheets(*Source, Options, Streams, Open);
  std::vector<int32_t> MissingFrames;
  // Read before Source is reset, because the reset destroys the atlas source.
  if (const auto* Atlas = dynamic_cast<const TAtlasFrameSource*>(Source.get())) MissingFrames = Atlas->Missing();
  Source.reset();
  // Strict turns the first frame problem into an error; Commit has not run yet, so no file is
  // written.
  if (Job.Strict && !Result.Sheet.Info.Problems.empty())
    throw EFrameRefused(FrameProblemText(Result.Sheet.Info.Problems.front(), Job.Input),
                        Result.Sheet.Info.Problems.front().Kind);
  Result.Output = Result.Outputs.front();
  // A bounded sheet size can split the output into numbered sheets. Numbered sheets left by an
  // earlier, longer run, beyond those written now, are listed for removal at Commit unless one of
  // them is the input, the data or the page.
  if (Job.Options.MaxSize > 0 && !KeepExisting)
    for (const std::string& Earlier : EarlierSheets(SheetName, Result.Outputs.size()))
      if (!IsSameFile(Earlier, Job.Input) && (!Job.WriteData || !IsSameFile(Earlier, Result.DataOutput)) &&
          (Result.HtmlOutput.empty() || !IsSameFile(Earlier, Result.HtmlOutput)))
        Result.Removed.push_back(Earlier);

  if (Job.WriteData) {
    std::vector<std::string> ImageNames;
    for (const std::string& Output : Result.Outputs)
      ImageNames.push_back(SheetNameSeenFromData(Output, Result.DataOutput));
    // A job without atlas inputs describes its one source in playing order; an atlas describes
    // each part along with any missing frames.
    const TSheetDescription Description =
        Job.Atlas.empty()
            ? DescribeSheet(Result.Sheet, NamingFile, ImageNames, Job.Data.FrameNameFormat, PlayingOrder,
                            Job.Options.Scale)
            : DescribeAtlas(Result.Sheet, AtlasParts, MissingFrames, SheetName, ImageNames,
                            Job.Data.FrameNameFormat, SheetDataTakesFrameNames(Job.Data.Format), Job.Options.Scale);
    const std::vector<TSheetDataFile> DataFiles = MakeSheetDataFiles(Description, Job.Data.Format, Result.DataOutput);
    // Every data file after the first is checked like the other outputs, and against each sheet
    // and the page, before it is reported in MoreDataOutputs.
    for (size_t I = 1; I < DataFiles.size(); ++I) {
      const std::string& Name = DataFiles[I].Name;
      CheckOutput(Name, !KeepExisting);
      for (const std::string& Other : Result.Outputs)
        if (IsSameFile(Name, Other)) RaiseImagingError("The data \"%s\" would replace the sheet \"%s\".", {Name, Other});
      if (!Result.HtmlOutput.empty() && IsSameFile(Name, Result.HtmlOutput))
        RaiseImagingError("The data \"%s\" would replace the page.", {Name});
      Result.MoreDataOutputs.push_back(Name);
    }
    if (!Job.DryRun) {
      // Written through the same set as the sheets, so these files take part in the same Commit.
      for (const TSheetDataFile& File : DataFiles) WriteText(Files.Add(File.Name), File.Text);
      if (!Result.HtmlOutput.empty())
        WriteText(Files.Add(Result.HtmlOutput), MakeSheetHtmlPage(Description, SheetNameSeenFromData(Result.DataOutput, Result.HtmlOutput),
                                                                  Job.HtmlZoom));
    }
  }
  // A dry run returns the names it would have written, with no file made.
  if (Job.DryRun) return Result;
  // Every name is checked before the first file appears, so a kept file stops the whole set.
  if (!Job.Overwrite)
    for (const std::string& Output : Result.Outputs) CheckOutput(Output, false);
  // Result.Removed goes along, so leftover sheets are dropped in the same commit.
  Files.Commit(Job.Overwrite, Result.Removed);
  return Result;
}
