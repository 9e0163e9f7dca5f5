/*
 * Carries a job's outcome across a pipe as text. EncodeOutcome writes an ok line, then one
 * key=value line per non-empty text member, one per list entry and, when measures are set, one per
 * measure; DecodeOutcome splits the lines into a multimap and reads them back through the same
 * three visitor lists, so a member added to a list is encoded and decoded alike. Backslashes and
 * newlines are escaped so each value stays on one line.
 */
#include "SheetJobOutcome.h"

#include <map>

namespace {

std::string Escaped(const std::string& Value) {
  std::string Out;
  for (char C : Value) {
    if (C == '\\') Out += "\\\\";
    else if (C == '\n') Out += "\\n";
    else Out += C;
  }
  return Out;
}

std::string Unescaped(const std::string& Text) {
  std::string Value;
  for (size_t I = 0; I < Text.size(); ++I) {
    // A backslash followed by n becomes a newline, followed by anything else yields that
    // character; a lone trailing backslash is kept as it is.
    if (Text[I] == '\\' && I + 1 < Text.size()) {
      ++I;
      Value += Text[I] == 'n' ? '\n' : Text[I];
    } else {
      Value += Text[I];
    }
  }
  return Value;
}

// Every member that crosses the pipe as text, one list for encoding and decoding alike.
template <class TVisit> void ForEachText(TSheetJobOutcome& O, TVisit Visit) {
  Visit("error", O.Error);
  Visit("output", O.Output);
  Visit("data", O.Data);
  Visit("page", O.Page);
  Visit("log", O.Log);
}

template <class TVisit> void ForEachList(TSheetJobOutcome& O, TVisit Visit) {
  Visit("outputs", O.Outputs);
  Visit("moreData", O.MoreData);
  Visit("removed", O.Removed);
  Visit("warnings", O.Warnings);
}

template <class TVisit> void ForEachMeasure(TSheetMeasures& M, TVisit Visit) {
  Visit("width", M.Width);
  Visit("height", M.Height);
  Visit("frames", M.Frames);
  Visit("columns", M.Columns);
  Visit("rows", M.Rows);
  Visit("frameWidth", M.FrameWidth);
  Visit("frameHeight", M.FrameHeight);
  Visit("sheets", M.Sheets);
}

} // namespace

TSheetJobOutcome FailedOutcome(const std::string& Error) {
  TSheetJobOutcome Outcome;
  Outcome.Error = Error;
  return Outcome;
}

std::string EncodeOutcome(const TSheetJobOutcome& Outcome) {
  // A copy, because the visitor lists take a mutable outcome.
  TSheetJobOutcome O = Outcome;
  std::string Out = std::string("ok=") + (O.Ok ? "1" : "0") + "\n";
  // The parentheses make "=" plus the escaped value a std::string first; Key + "=" alone would add
  // two pointers.
  const auto Line = [&Out](const char* Key, const std::string& Value) { Out += Key + ("=" + Escaped(Value)) + "\n"; };
  ForEachText(O, [&](const char* Key, const std::string& Value) {
    // Empty texts are not written, and decoding leaves missing ones empty, so they come back
    // unchanged.
    if (!Value.empty()) Line(Key, Value);
  });
  ForEachList(O, [&](const char* Key, const std::vector<std::string>& Values) {
    for (const std::string& Value : Values) Line(Key, Value);
  });
  if (O.Measures)
    ForEachMeasure(*O.Measures, [&](const char* Key, int32_t Value) { Line(Key, std::to_string(Value)); });
  return Out;
}

std::optional<TSheetJobOutcome> DecodeOutcome(const std::string& Text) {
  std::multimap<std::string, std::string> Lines;
  for (size_t Start = 0; Start < Text.size();) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    const std::string Line = Text.substr(Start, End - Start);
    const size_t Equals = Line.find('=');
    // Split at the first '=', so a value may itself hold '='; lines without one are skipped.
    if (Equals != std::string::npos) Lines.emplace(Line.substr(0, Equals), Unescaped(Line.substr(Equals + 1)));
    Start = End + 1;
  }
  // Without an ok line the text holds no outcome, as when a child ended before writing.
  if (!Lines.count("ok")) return std::nullopt;
  TSheetJobOutcome O;
  O.Ok = Lines.find("ok")->second == "1";
  ForEachText(O, [&](const char* Key, std::string& Value) {
    if (const auto Found = Lines.find(Key); Found != Lines.end()) Value = Found->second;
  });
  // A multimap keeps the entries of one key in the order they were inserted.
  ForEachList(O, [&](const char* Key, std::vector<std::string>& Values) {
    const auto [First, Last] = Lines.equal_range(Key);
    for (auto It = First; It != Last; ++It) Values.push_back(It->second);
  });
  // Measures are restored only when a sheets line came through; encoding writes all eight
  // together.
  if (Lines.count("sheets")) {
    O.Measures.emplace();
    ForEachMeasure(*O.Measures, [&](const char* Key, int32_t& Value) {
      if (const auto Found = Lines.find(Key); Found != Lines.end()) Value = int32_t(std::stol(Found->second));
    });
  }
  return O;
}
