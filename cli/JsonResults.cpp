/*
 * Writes the sheet command's --json answer by hand. PrintJsonResults counts the Ok outcomes,
 * writes the totals, then one object per outcome in Outcomes order, with PrintOutcome adding that
 * outcome's members. Inputs must hold at least as many entries as Outcomes, since Inputs[I] is
 * read for every index.
 */
#include "JsonResults.h"

#include "JsonText.h"

namespace {

void PrintOutcome(std::ostream& Out, const TSheetJobOutcome& O) {
  // A failed outcome reports only its error; its other members are left out even when set.
  if (!O.Ok) {
    Out << ", \"error\": " << JsonString(O.Error);
    return;
  }
  Out << ", \"output\": " << JsonString(O.Output);
  if (!O.Outputs.empty()) Out << ", \"outputs\": " << JsonStringArray(O.Outputs);
  // The first warning alone too, for readers of the answer before there could be several.
  if (!O.Warnings.empty()) Out << ", \"warning\": " << JsonString(O.Warnings.front());
  if (!O.Warnings.empty()) Out << ", \"warnings\": " << JsonStringArray(O.Warnings);
  if (!O.Data.empty()) Out << ", \"data\": " << JsonString(O.Data);
  if (!O.MoreData.empty()) Out << ", \"moreData\": " << JsonStringArray(O.MoreData);
  if (!O.Page.empty()) Out << ", \"page\": " << JsonString(O.Page);
  if (!O.Removed.empty()) Out << ", \"removed\": " << JsonStringArray(O.Removed);
  // The eight measures are written together or not at all.
  if (!O.Measures) return;
  const TSheetMeasures& M = *O.Measures;
  Out << ", \"width\": " << M.Width << ", \"height\": " << M.Height << ", \"frames\": " << M.Frames
      << ", \"columns\": " << M.Columns << ", \"rows\": " << M.Rows << ", \"frameWidth\": " << M.FrameWidth
      << ", \"frameHeight\": " << M.FrameHeight << ", \"sheets\": " << M.Sheets;
}

} // namespace

void PrintJsonResults(std::ostream& Out, bool DryRun, const std::vector<std::string>& Inputs,
                      const std::vector<TSheetJobOutcome>& Outcomes) {
  int Converted = 0;
  for (const TSheetJobOutcome& Outcome : Outcomes) Converted += Outcome.Ok ? 1 : 0;
  // "failed" is derived rather than counted: 5 outcomes with 3 Ok print converted 3 and failed 2.
  Out << "{\n" << (DryRun ? "  \"dryRun\": true,\n" : "") << "  \"converted\": " << Converted
      << ",\n  \"failed\": " << int(Outcomes.size()) - Converted << ",\n  \"results\": [\n";
  for (size_t I = 0; I < Outcomes.size(); ++I) {
    Out << "    { \"input\": " << JsonString(Inputs[I]) << ", \"ok\": " << (Outcomes[I].Ok ? "true" : "false");
    PrintOutcome(Out, Outcomes[I]);
    // Every result but the last is followed by a comma, so the array stays valid JSON.
    Out << " }" << (I + 1 < Outcomes.size() ? "," : "") << "\n";
  }
  Out << "  ]\n}" << std::endl;
}
