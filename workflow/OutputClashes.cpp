#include "OutputClashes.h"

#include <filesystem>
#include <system_error>

#include "SafeOutputFile.h"

namespace fs = std::filesystem;

namespace {

enum class TUse { Input, Sheet, Data, Page };

struct TNameUse {
  fs::path Resolved;
  std::string Name;
  size_t Job;
  TUse Use;
  bool Numbered; // with paging, the name's numbered forms are written too
};

fs::path Resolved(const std::string& Name) {
  // Absolute first: a relative name with no existing part would stay relative.
  std::error_code Error;
  const fs::path Absolute = fs::absolute(Name, Error);
  const fs::path Path = fs::weakly_canonical(Absolute, Error);
  return Error ? Absolute.lexically_normal() : Path;
}

std::string Describe(const TNameUse& U, const std::vector<TPlannedNames>& Jobs) {
  const std::string Of = "\"" + Jobs[U.Job].Input + "\"";
  switch (U.Use) {
    case TUse::Input: return "the input " + Of;
    case TUse::Sheet: return "the sheet of " + Of;
    case TUse::Data: return "the data of " + Of;
    case TUse::Page: return "the page of " + Of;
  }
  return {};
}

// True when Name is Sheet's numbered form: the same folder and extension, the stem followed by
// "-" and digits.
bool IsNumberedFormOf(const fs::path& Name, const fs::path& Sheet) {
  if (Name.parent_path() != Sheet.parent_path() || Name.extension() != Sheet.extension()) return false;
  const std::string Stem = Name.stem().string();
  const std::string Prefix = Sheet.stem().string() + "-";
  if (Stem.size() <= Prefix.size() || Stem.compare(0, Prefix.size(), Prefix) != 0) return false;
  return Stem.find_first_not_of("0123456789", Prefix.size()) == std::string::npos;
}

std::string NumberedExamples(const std::string& Sheet) {
  const fs::path Path(Sheet);
  const std::string Base = (Path.parent_path() / Path.stem()).string();
  const std::string Ext = Path.extension().string();
  return Base + "-0" + Ext + ", " + Base + "-1" + Ext + ", ...";
}

} // namespace

std::string FindOutputClash(const std::vector<TPlannedNames>& Jobs, bool Paged) {
  std::vector<TNameUse> Uses;
  for (size_t J = 0; J < Jobs.size(); ++J) {
    const auto Add = [&](const std::string& Name, TUse Use, bool Numbered) {
      if (!Name.empty() && !IsStandardOutputName(Name)) Uses.push_back({Resolved(Name), Name, J, Use, Numbered});
    };
    Add(Jobs[J].Input, TUse::Input, false);
    Add(Jobs[J].Sheet, TUse::Sheet, true);
    Add(Jobs[J].Data, TUse::Data, Jobs[J].DataPaged);
    Add(Jobs[J].DataCompanion, TUse::Data, false);
    Add(Jobs[J].Page, TUse::Page, false);
  }
  for (size_t A = 0; A < Uses.size(); ++A)
    for (size_t B = A + 1; B < Uses.size(); ++B) {
      const TNameUse& First = Uses[A];
      const TNameUse& Second = Uses[B];
      // Names of one job (an output on its own input, the sheet and the data on one name): the job
      // says so more precisely, before it writes anything.
      if (First.Job == Second.Job || First.Resolved != Second.Resolved) continue;
      if (First.Use == TUse::Input && Second.Use == TUse::Input) continue; // read twice, harmless
      return "\"" + Second.Name + "\" would be both " + Describe(First, Jobs) + " and " + Describe(Second, Jobs);
    }
  if (!Paged) return {};
  for (const TNameUse& Split : Uses) {
    if (!Split.Numbered) continue;
    const std::string Files = Split.Use == TUse::Sheet ? "the sheets" : "the data files";
    for (const TNameUse& Other : Uses)
      if (IsNumberedFormOf(Other.Resolved, Split.Resolved))
        return "\"" + Other.Name + "\" would be both " + Describe(Other, Jobs) + " and one of " + Files + " of \"" +
               Jobs[Split.Job].Input + "\" split by --max-size (" + NumberedExamples(Split.Name) + ")";
  }
  return {};
}
