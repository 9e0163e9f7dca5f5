#include "FrameSequence.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ImagingErrors.h"
#include "NaturalOrder.h"

namespace fs = std::filesystem;

namespace {

// Longer numbers than this are no frame numbers, and would not fit the arithmetic of the gaps.
constexpr size_t MaxNumberDigits = 18;

// A number conversion in a file name: "%d", or "%0Nd" for numbers padded with zeros to N digits.
struct TNumberPattern {
  bool Found = false;
  std::string Prefix;
  std::string Suffix;
  size_t Width = 0; // 0: no padding
};

TNumberPattern FindNumberPattern(const std::string& Name) {
  for (size_t At = Name.find('%'); At != std::string::npos; At = Name.find('%', At + 1)) {
    size_t End = At + 1;
    const bool Padded = End < Name.size() && Name[End] == '0';
    while (End < Name.size() && Name[End] >= '0' && Name[End] <= '9') ++End;
    if (End >= Name.size() || Name[End] != 'd' || (End > At + 1 && !Padded)) continue;
    TNumberPattern Pattern;
    Pattern.Found = true;
    Pattern.Prefix = Name.substr(0, At);
    Pattern.Suffix = Name.substr(End + 1);
    Pattern.Width = End > At + 2 ? size_t(std::stoul(Name.substr(At + 2, End - At - 2))) : 0;
    return Pattern;
  }
  return {};
}

bool HasWildcard(const std::string& Name) { return Name.find_first_of("*?") != std::string::npos; }

// The number Name holds where Pattern has its conversion, written as the conversion writes it
// ("%03d" writes 7 as "007" and 1234 as "1234"); -1 when Name does not fit.
int64_t NumberIn(const std::string& Name, const TNumberPattern& Pattern) {
  const size_t Fixed = Pattern.Prefix.size() + Pattern.Suffix.size();
  if (Name.size() <= Fixed || Name.compare(0, Pattern.Prefix.size(), Pattern.Prefix) != 0 ||
      Name.compare(Name.size() - Pattern.Suffix.size(), Pattern.Suffix.size(), Pattern.Suffix) != 0)
    return -1;
  const std::string Digits = Name.substr(Pattern.Prefix.size(), Name.size() - Fixed);
  if (Digits.size() > MaxNumberDigits || !std::all_of(Digits.begin(), Digits.end(), [](char C) { return C >= '0' && C <= '9'; }))
    return -1;
  const bool Unpadded = Digits.size() == 1 || Digits[0] != '0';
  if (Digits.size() < std::max<size_t>(Pattern.Width, 1) || (Digits.size() > Pattern.Width && !Unpadded)) return -1;
  return std::stoll(Digits);
}

std::string NumberedName(const TNumberPattern& Pattern, int64_t Number) {
  std::string Digits = std::to_string(Number);
  if (Digits.size() < Pattern.Width) Digits.insert(0, Pattern.Width - Digits.size(), '0');
  return Pattern.Prefix + Digits + Pattern.Suffix;
}

// fnmatch reads "[" and "\" as pattern syntax; in a file name they are themselves.
std::string LiteralBrackets(const std::string& Name) {
  std::string Escaped;
  for (char C : Name) {
    if (C == '[' || C == '\\') Escaped += '\\';
    Escaped += C;
  }
  return Escaped;
}

std::string WithoutTrailingSlashes(std::string Name) {
  while (Name.size() > 1 && Name.back() == '/') Name.pop_back();
  return Name;
}

// The name outputs take: Stem without the trailing separators a number leaves behind
// ("walk_" -> "walk"); Fallback when nothing is left.
std::string TitleOf(std::string Stem, const std::string& Fallback) {
  while (!Stem.empty() && std::string("_-. ").find(Stem.back()) != std::string::npos) Stem.pop_back();
  return Stem.empty() ? Fallback : Stem;
}

// The stem of a frame's name without its number: "walk_007" -> "walk".
std::string TitleOfFrame(const fs::path& File) {
  std::string Stem = File.stem().string();
  while (!Stem.empty() && Stem.back() >= '0' && Stem.back() <= '9') Stem.pop_back();
  return TitleOf(Stem, "frames");
}

// The regular files of Folder (links followed) that are not hidden, with Keep's approval.
template <class TKeep> std::vector<std::string> FilesIn(const fs::path& Folder, const std::string& Shown, TKeep Keep) {
  std::vector<std::string> Names;
  std::error_code Error;
  fs::directory_iterator Entries(Folder.empty() ? fs::path(".") : Folder, Error);
  if (Error) RaiseImagingError("Cannot read the folder \"%s\": %s.", {Shown, Error.message()});
  for (const fs::directory_entry& Entry : Entries) {
    const std::string Name = Entry.path().filename().string();
    std::error_code KindError;
    if (Name.empty() || Name[0] == '.' || !Entry.is_regular_file(KindError) || !Keep(Name)) continue;
    Names.push_back(Name);
  }
  std::sort(Names.begin(), Names.end(), NaturalLess);
  return Names;
}

std::string Joined(const fs::path& Folder, const std::string& Name) {
  return Folder.empty() ? Name : (Folder / Name).string();
}

TFrameSequence FolderSequence(const std::string& Input) {
  TFrameSequence Sequence;
  Sequence.Name = WithoutTrailingSlashes(Input);
  const fs::path Folder(Sequence.Name);
  for (const std::string& Name : FilesIn(Folder, Sequence.Name, [](const std::string&) { return true; }))
    Sequence.Files.push_back(Joined(Folder, Name));
  if (Sequence.Files.empty()) RaiseImagingError("The folder \"%s\" holds no images.", {Sequence.Name});
  // The sheet goes beside the folder, named after it; "." and ".." have no name of their own,
  // so there it is named after the frames, inside the folder.
  const std::string Own = Folder.filename().string();
  Sequence.TitlePath = Own.empty() || Own == "." || Own == ".." ? Joined(Folder, TitleOfFrame(Sequence.Files.front()))
                                                                 : Sequence.Name;
  return Sequence;
}

TFrameSequence PatternSequence(const std::string& Input) {
  TFrameSequence Sequence;
  Sequence.Name = Input;
  const fs::path Path(Input);
  const fs::path Folder = Path.parent_path();
  const std::string Pattern = Path.filename().string();
  const TNumberPattern Numbered = FindNumberPattern(Pattern);
  std::vector<std::pair<int64_t, std::string>> Numbers;
  const std::vector<std::string> Names =
      Numbered.Found ? FilesIn(Folder, Folder.string(), [&](const std::string& Name) { return NumberIn(Name, Numbered) >= 0; })
                     : FilesIn(Folder, Folder.string(), [&](const std::string& Name) {
                         return fnmatch(LiteralBrackets(Pattern).c_str(), Name.c_str(), FNM_PERIOD) == 0;
                       });
  if (Names.empty()) RaiseImagingError("No file matches \"%s\".", {Input});
  for (const std::string& Name : Names) Sequence.Files.push_back(Joined(Folder, Name));
  if (Numbered.Found) {
    // Natural order is the numbers' order here: the names differ only in their digits.
    for (size_t I = 1; I < Names.size(); ++I) {
      const int64_t Previous = NumberIn(Names[I - 1], Numbered), Number = NumberIn(Names[I], Numbered);
      if (Number > Previous + 1)
        Sequence.Gaps.push_back({Previous + 1, Number - 1, I, NumberedName(Numbered, Previous + 1),
                                 NumberedName(Numbered, Number - 1)});
    }
    Sequence.TitlePath = Joined(Folder, TitleOf(Numbered.Prefix, TitleOfFrame(Names.front())));
  } else {
    const std::string Stem = fs::path(Pattern).stem().string();
    Sequence.TitlePath = Joined(Folder, TitleOf(Stem.substr(0, Stem.find_first_of("*?")), TitleOfFrame(Names.front())));
  }
  return Sequence;
}

} // namespace

std::string TFrameSequence::StandInName() const {
  return TitlePath + (Files.empty() ? std::string() : fs::path(Files.front()).extension().string());
}

bool IsFrameSequenceName(const std::string& Input) {
  std::error_code Error;
  if (Input.empty() || Input == "-") return false;
  if (fs::is_directory(Input, Error)) return true;
  if (fs::exists(fs::symlink_status(Input, Error))) return false;
  const std::string Name = fs::path(Input).filename().string();
  return HasWildcard(Name) || FindNumberPattern(Name).Found;
}

TFrameSequence FindFrameSequence(const std::string& Input) {
  std::error_code Error;
  return fs::is_directory(Input, Error) ? FolderSequence(Input) : PatternSequence(Input);
}

std::string NamingFileOf(const std::string& Input) {
  if (!IsFrameSequenceName(Input)) return Input;
  try {
    return FindFrameSequence(Input).StandInName();
  } catch (const EBaseException&) {
    return WithoutTrailingSlashes(Input);
  }
}

TFrameSequence FrameSequenceOfFiles(const std::vector<std::string>& Files) {
  TFrameSequence Sequence;
  Sequence.Files = Files;
  std::stable_sort(Sequence.Files.begin(), Sequence.Files.end(), [](const std::string& A, const std::string& B) {
    return NaturalLess(fs::path(A).filename().string(), fs::path(B).filename().string());
  });
  if (Sequence.Files.empty()) RaiseImagingError("A frame sequence needs at least one image.", {});
  Sequence.Name = Sequence.Files.front();
  if (Sequence.Files.size() > 1) Sequence.Name += " and " + std::to_string(Sequence.Files.size() - 1) + " more";
  const fs::path First(Sequence.Files.front());
  Sequence.TitlePath = (First.parent_path() / TitleOfFrame(First)).string();
  return Sequence;
}
