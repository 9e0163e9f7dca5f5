// Godot's SpriteFrames resources (.tres): the textures (ext_resource), the atlas regions cut from
// them (AtlasTexture sub-resources: region, and margin for a trimmed frame's place in its full
// frame) and the animations, each frame a region shown for duration / speed seconds. Values are
// read with a small parser of Godot's text values (numbers, strings, booleans, arrays,
// dictionaries, constructors such as Rect2(...)), which is all such a file holds.
#include <cmath>
#include <map>

#include "ImagingErrors.h"
#include "SheetDataReader.h"
#include "SheetImagePath.h"

namespace {

// Nesting deeper than this is no SpriteFrames resource; the bound keeps the parser's recursion
// short whatever the file.
constexpr int32_t MaxDepth = 32;
// Godot's defaults for what a resource leaves out.
constexpr double DefaultSpeed = 5.0;

// One value of Godot's text format: Kind says which fields hold it. A Number kind uses Number,
// String uses Text, Bool uses Bool, Array uses Items, Dictionary uses Keys and Values, and Call
// uses Text for the name and Items for the arguments. Null leaves every field at its default.
struct TValue {
  enum class TKind { Null, Number, String, Bool, Array, Dictionary, Call };
  TKind Kind = TKind::Null;
  double Number = 0;
  std::string Text; // a string, or a constructor's name
  bool Bool = false;
  std::vector<TValue> Items; // an array's, or a constructor's arguments
  // A dictionary's keys and values, side by side: a pair holding a TValue would need the type
  // complete here, which only some standard libraries let pass.
  std::vector<std::string> Keys;
  std::vector<TValue> Values;

  // Searches the keys in order, so with a repeated key the first entry wins. Keys is empty for
  // anything but a dictionary, so other kinds give nullptr.
  const TValue* Member(const std::string& Key) const {
    for (size_t I = 0; I < Keys.size(); ++I)
      if (Keys[I] == Key) return &Values[I];
    return nullptr;
  }
};

// Reads values from FText between FAt and FEnd, so one text can be parsed section by section. It
// stores references to the file name and the text, which must outlive the parser.
class TParser {
public:
  TParser(const std::string& FileName, const std::string& Text, size_t Begin, size_t End)
      : FFile(FileName), FText(Text), FAt(Begin), FEnd(End) {}

  // Chooses the kind by the first character after blanks and comments. Each array item, dictionary
  // entry and constructor argument is read at Depth + 1, so a value 33 levels down fails before
  // the recursion grows further.
  TValue Value(int32_t Depth = 0) {
    if (Depth > MaxDepth) Fail("values nested too deeply");
    Skip();
    if (FAt >= FEnd) Fail("a value is missing");
    const char C = FText[FAt];
    TValue V;
    // A StringName such as &"walk" is read as the plain string "walk".
    if (C == '"' || (C == '&' && Peek(1) == '"')) {
      if (C == '&') ++FAt; // a StringName, read as its text
      V.Kind = TValue::TKind::String;
      V.Text = String();
    } else if (C == '[') {
      V.Kind = TValue::TKind::Array;
      V.Items = List(']', Depth);
    } else if (C == '{') {
      ++FAt;
      V.Kind = TValue::TKind::Dictionary;
      // The opening brace is taken first. Each later entry needs a comma before it, and a closing
      // brace right after a comma ends the dictionary, so {"a": 1,} holds one entry. Keys must be
      // strings; a repeated key is kept twice, and Member finds the first.
      for (Skip(); !Take('}'); Skip()) {
        if (!V.Keys.empty() && !Take(',')) Fail("a \",\" or \"}\" is missing");
        Skip();
        if (Take('}')) break;
        const TValue Key = Value(Depth + 1);
        if (Key.Kind != TValue::TKind::String) Fail("a dictionary key is not text");
        Skip();
        if (!Take(':')) Fail("a \":\" is missing");
        V.Keys.push_back(Key.Text);
        V.Values.push_back(Value(Depth + 1));
      }
    } else if (C == '-' || C == '+' || C == '.' || (C >= '0' && C <= '9')) {
      V.Kind = TValue::TKind::Number;
      V.Number = Number();
    } else if (IsNameChar(C)) {
      const std::string Name = Word();
      if (Name == "true" || Name == "false") {
        V.Kind = TValue::TKind::Bool;
        V.Bool = Name == "true";
      } else if (Name == "null") {
      } else {
        Skip();
        if (FAt >= FEnd || FText[FAt] != '(') Fail("\"" + Name + "\" is not a value");
        V.Kind = TValue::TKind::Call;
        V.Text = Name;
        V.Items = List(')', Depth);
      }
    } else {
      Fail(std::string("unexpected \"") + C + "\"");
    }
    return V;
  }

  // key = value lines up to the end, as sub-resources and [resource] hold them.
  std::map<std::string, TValue> Properties() {
    std::map<std::string, TValue> Out;
    for (Skip(); FAt < FEnd; Skip()) {
      const std::string Key = Word();
      if (Key.empty()) Fail("a property name is missing");
      Skip();
      if (!Take('=')) Fail("a \"=\" is missing after \"" + Key + "\"");
      Out[Key] = Value();
    }
    return Out;
  }

  // A section header's words after its kind: key=value pairs.
  std::map<std::string, TValue> HeaderFields() {
    std::map<std::string, TValue> Out;
    Word();
    for (Skip(); FAt < FEnd; Skip()) {
      const std::string Key = Word();
      if (Key.empty() || !Take('=')) Fail("a section header is malformed");
      Out[Key] = Value();
    }
    return Out;
  }

private:
  // Counts newlines from the start of the whole text, so a parser limited to one section still
  // reports the line number within the file.
  [[noreturn]] void Fail(const std::string& What) const {
    size_t Line = 1;
    for (size_t I = 0; I < FAt && I < FText.size(); ++I) Line += FText[I] == '\n';
    throw EImagingError(FormatText("\"%s\" is not a SpriteFrames resource as read here: %s (line %d).",
                                   {FFile, What, int64_t(Line)}));
  }
  // Gives '\0' past FEnd, so a lookahead never reads past the parser's range.
  char Peek(size_t Ahead) const { return FAt + Ahead < FEnd ? FText[FAt + Ahead] : '\0'; }
  // Digits and '/' count as name characters besides letters and '_'.
  static bool IsNameChar(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '/';
  }
  void Skip() {
    while (FAt < FEnd) {
      const char C = FText[FAt];
      // Godot's comments run from ';' to the end of the line; they are skipped like blanks.
      if (C == ';') { // a comment to the end of the line
        while (FAt < FEnd && FText[FAt] != '\n') ++FAt;
      } else if (C == ' ' || C == '\t' || C == '\r' || C == '\n') {
        ++FAt;
      } else {
        break;
      }
    }
  }
  bool Take(char C) {
    if (FAt < FEnd && FText[FAt] == C) {
      ++FAt;
      return true;
    }
    return false;
  }
  // Gives an empty string when the next character is not a name character. Callers refuse an empty
  // key.
  std::string Word() {
    Skip();
    const size_t Start = FAt;
    while (FAt < FEnd && IsNameChar(FText[FAt])) ++FAt;
    return FText.substr(Start, FAt - Start);
  }
  // Takes the longest run of number characters, then requires std::stod to use all of it and give
  // a finite value. "1-2" stops at "1" and fails; "1e999" throws out_of_range and fails.
  double Number() {
    const size_t Start = FAt;
    while (FAt < FEnd && std::string("+-.0123456789eE").find(FText[FAt]) != std::string::npos) ++FAt;
    try {
      size_t Used = 0;
      const double N = std::stod(FText.substr(Start, FAt - Start), &Used);
      if (Used == FAt - Start && std::isfinite(N)) return N;
    } catch (const std::exception&) {
    }
    // Fail never returns, so no value is needed after it.
    Fail("a number is malformed");
  }
  // Godot writes strings with the escapes of JSON.
  std::string String() {
    ++FAt;
    std::string Out;
    while (FAt < FEnd && FText[FAt] != '"') {
      char C = FText[FAt++];
      if (C == '\\') {
        if (FAt >= FEnd) break;
        C = FText[FAt++];
        if (C == 'n') C = '\n';
        else if (C == 't') C = '\t';
        else if (C != '"' && C != '\\' && C != '/') Fail("a string holds an escape not read here");
      }
      Out += C;
    }
    if (!Take('"')) Fail("a string does not end");
    return Out;
  }
  // The same comma rule as dictionaries: [1, 2,] gives two items, while [,] fails on the comma as
  // an unexpected value.
  std::vector<TValue> List(char Close, int32_t Depth) {
    ++FAt;
    std::vector<TValue> Items;
    for (Skip(); !Take(Close); Skip()) {
      if (!Items.empty() && !Take(',')) Fail(std::string("a \",\" or \"") + Close + "\" is missing");
      Skip();
      if (Take(Close)) break;
      Items.push_back(Value(Depth + 1));
    }
    return Items;
  }

  const std::string& FFile;
  const std::string& FText;
  size_t FAt, FEnd;
};

// Offsets into the whole text. HeaderEnd is the last ']' on the header line. A body runs from that
// line's newline to the next section's first character, and the last body runs to the end of the
// text.
struct TSection {
  size_t HeaderBegin, HeaderEnd; // inside the brackets
  size_t BodyBegin, BodyEnd;
};

// Sections start with a line beginning with "[".
std::vector<TSection> Sections(const std::string& Text) {
  std::vector<TSection> Out;
  size_t Line = 0;
  while (Line < Text.size()) {
    const size_t Next = std::min(Text.find('\n', Line), Text.size());
    if (Text[Line] == '[' && Text.find(']', Line) < Next) {
      if (!Out.empty()) Out.back().BodyEnd = Line;
      Out.push_back({Line + 1, Text.rfind(']', Next), Next, Text.size()});
    }
    Line = Next + 1;
  }
  return Out;
}

// The header text up to its first space, for example "sub_resource" from sub_resource
// type="AtlasTexture" id="a".
std::string SectionKind(const std::string& Text, const TSection& S) {
  size_t End = S.HeaderBegin;
  while (End < S.HeaderEnd && Text[End] != ' ') ++End;
  return Text.substr(S.HeaderBegin, End - S.HeaderBegin);
}

// Accepts only Call("id") with one string argument, such as ExtResource("1_x"). ExtResource(1) and
// other shapes are refused.
std::string CallArgument(const TValue& V, const char* Call) {
  if (V.Kind != TValue::TKind::Call || V.Text != Call || V.Items.size() != 1 || V.Items[0].Kind != TValue::TKind::String)
    throw EImagingError(FormatText("A value is not %s(\"ID\").", {Call}));
  return V.Items[0].Text;
}

// Refuses fractions, negatives and values above 2^30, for example 16.5 or -1. NaN also fails the
// first comparison.
int32_t Whole(double Value, const std::string& Where) {
  if (Value != std::floor(Value) || Value < 0 || Value > double(1 << 30))
    throw EImagingError(Where + ": a coordinate is not a whole number from 0 to 2^30.");
  return int32_t(Value);
}

// Fills Out with x, y, w, h in order, each a whole number from Whole.
void ReadRect(const TValue& V, const std::string& Where, int32_t (&Out)[4]) {
  if (V.Kind != TValue::TKind::Call || V.Text != "Rect2" || V.Items.size() != 4)
    throw EImagingError(Where + ": a region is not Rect2(x, y, w, h).");
  for (size_t I = 0; I < 4; ++I) {
    if (V.Items[I].Kind != TValue::TKind::Number) throw EImagingError(Where + ": a region holds something other than numbers.");
    Out[I] = Whole(V.Items[I].Number, Where);
  }
}

} // namespace

// Walks the sections in file order. An ext_resource must come before the AtlasTextures that name
// it, because regions look images up as they are read. Animations are resolved only after every
// section has been read.
TAnimationData ReadGodotAnimationData(const std::string& FileName, const std::string& Text) {
  TAnimationData Data;
  std::map<std::string, int32_t> ImageById;
  std::map<std::string, TAnimationFrame> RegionById;
  const TValue* AnimationsValue = nullptr;
  std::map<std::string, TValue> Resource;
  for (const TSection& S : Sections(Text)) {
    const std::string Kind = SectionKind(Text, S);
    TParser Header(FileName, Text, S.HeaderBegin, S.HeaderEnd);
    const std::map<std::string, TValue> Fields = Header.HeaderFields();
    // A header field that is missing or not a string reads as "". An ext_resource without an id is
    // then stored under the key "".
    const auto Field = [&](const char* Key) {
      const auto Found = Fields.find(Key);
      return Found == Fields.end() || Found->second.Kind != TValue::TKind::String ? std::string() : Found->second.Text;
    };
    if (Kind == "ext_resource") {
      // Every ext_resource becomes an image, whatever its type. A repeated id points to the later
      // image.
      Data.Images.push_back({Field("path"), SheetImagePath(FileName, Field("path"))});
      ImageById[Field("id")] = int32_t(Data.Images.size() - 1);
    } else if (Kind == "sub_resource" && Field("type") == "AtlasTexture") {
      const std::string Id = Field("id");
      const std::string Where = "region \"" + Id + "\"";
      const std::map<std::string, TValue> P = TParser(FileName, Text, S.BodyBegin, S.BodyEnd).Properties();
      TAnimationFrame F;
      F.Name = Id;
      const auto Atlas = P.find("atlas");
      const auto Region = P.find("region");
      if (Atlas == P.end() || Region == P.end()) throw EImagingError(Where + ": \"atlas\" or \"region\" is missing.");
      const auto Image = ImageById.find(CallArgument(Atlas->second, "ExtResource"));
      if (Image == ImageById.end()) throw EImagingError(Where + ": its texture is not among the file's resources.");
      F.Image = Image->second;
      int32_t R[4];
      ReadRect(Region->second, Where, R);
      F.X = R[0], F.Y = R[1], F.Width = R[2], F.Height = R[3];
      F.SourceWidth = F.Width, F.SourceHeight = F.Height;
      // The margin's position is the region's place in the full frame, its size what trimming took.
      if (const auto Margin = P.find("margin"); Margin != P.end()) {
        int32_t M[4];
        ReadRect(Margin->second, Where, M);
        F.SourceX = M[0], F.SourceY = M[1];
        // The full frame is the region plus the trimmed size, capped at 2^30. A 16-wide region
        // with margin width 4 gives SourceWidth 20.
        F.SourceWidth = int32_t(std::min<int64_t>(int64_t(F.Width) + M[2], 1 << 30));
        F.SourceHeight = int32_t(std::min<int64_t>(int64_t(F.Height) + M[3], 1 << 30));
      }
      // A repeated sub-resource id replaces the earlier region.
      RegionById[Id] = F;
    } else if (Kind == "resource") {
      // The animations are read only from the [resource] section's "animations" property.
      Resource = TParser(FileName, Text, S.BodyBegin, S.BodyEnd).Properties();
      if (const auto Found = Resource.find("animations"); Found != Resource.end()) AnimationsValue = &Found->second;
    }
  }
  if (AnimationsValue == nullptr || AnimationsValue->Kind != TValue::TKind::Array)
    throw EImagingError(FormatText("\"%s\" is not a SpriteFrames resource: it has no animations.", {FileName}));

  // Each item should be a dictionary. For any other value Member finds nothing, so the name
  // becomes "default" and the missing frames are refused.
  for (const TValue& Animation : AnimationsValue->Items) {
    TAnimationSequence A;
    const TValue* Name = Animation.Member("name");
    A.Name = Name && Name->Kind == TValue::TKind::String ? Name->Text : "default";
    const std::string Where = "animation \"" + A.Name + "\"";
    const TValue* Speed = Animation.Member("speed");
    // Speed is in frames per second and defaults to 5. A speed that is not a number also falls
    // back to 5.
    const double Fps = Speed && Speed->Kind == TValue::TKind::Number ? Speed->Number : DefaultSpeed;
    if (!(Fps > 0)) throw EImagingError(Where + ": its speed is not above 0.");
    const TValue* Loop = Animation.Member("loop");
    // loop false gives 1 play. True, missing or not a boolean gives 0, the count used for a
    // looping animation.
    A.Plays = Loop && Loop->Kind == TValue::TKind::Bool && !Loop->Bool ? 1 : 0;
    const TValue* Frames = Animation.Member("frames");
    if (Frames == nullptr || Frames->Kind != TValue::TKind::Array) throw EImagingError(Where + ": it has no list of frames.");
    for (const TValue& Frame : Frames->Items) {
      const TValue* Texture = Frame.Member("texture");
      if (Texture == nullptr) throw EImagingError(Where + ": a frame has no texture.");
      const auto Region = RegionById.find(CallArgument(*Texture, "SubResource"));
      if (Region == RegionById.end()) throw EImagingError(Where + ": a frame's texture is not among the file's regions.");
      // A copy of the region, so each use in an animation carries its own duration. The same
      // region shown twice adds two frames.
      TAnimationFrame F = Region->second;
      const TValue* Duration = Frame.Member("duration");
      const double Relative = Duration && Duration->Kind == TValue::TKind::Number ? Duration->Number : 1.0;
      // duration / speed seconds, in rounded milliseconds. Duration 1 at speed 5 gives 200; 2.5 at
      // speed 12 gives round(208.33) = 208.
      const double Ms = std::round(Relative * 1000.0 / Fps);
      // Refuses negative durations and any that do not fit in int32_t.
      if (!(Ms >= 0 && Ms <= double(INT32_MAX))) throw EImagingError(Where + ": a frame's duration is out of range.");
      F.DurationMs = int32_t(Ms);
      Data.Frames.push_back(F);
      A.Frames.push_back(int32_t(Data.Frames.size() - 1));
    }
    Data.Animations.push_back(A);
  }
  return Data;
}
