// The JSON shapes of sheet data (see SheetDataReader.h), read with nlohmann/json. Objects keep
// their order (ordered_json): a hash's frames are numbered in the order they are written, which
// is the order Aseprite's frame tags count by.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>

#include "ImagingErrors.h"
#include "SheetDataReader.h"
#include "SheetImagePath.h"

namespace fs = std::filesystem;
using TJson = nlohmann::ordered_json;

namespace {

// Coordinates and sizes past this are no sheet's; the bound keeps every sum of two in 32 bits.
constexpr int64_t MaxCoordinate = 1 << 30;
// Pixi's pages may name further pages; a chain this long is a loop or a mistake.
constexpr int32_t MaxRelatedPages = 1024;
// GIF stores up to 65535 repeats after the first play, which is the most any output keeps.
constexpr int64_t MaxPlays = 65536;

// With an empty Where the message stands alone; otherwise it is prefixed with "Where: ".
[[noreturn]] void Refuse(const std::string& Where, const std::string& What) {
  throw EImagingError(Where.empty() ? What : Where + ": " + What);
}

// A member set to null counts as missing, as does any key looked up in something that is not an
// object.
const TJson* Member(const TJson& Object, const char* Key) {
  if (!Object.is_object()) return nullptr;
  const auto Found = Object.find(Key);
  return Found == Object.end() || Found->is_null() ? nullptr : &*Found;
}

// Accepts a JSON integer, a float with a whole value such as 16.0, or a string of at most 9 digits
// such as "3". Then it checks Min..Max. A negative number in a string is refused, as is an empty
// string.
int64_t WholeNumber(const TJson& Value, const std::string& Where, const char* Key, int64_t Min, int64_t Max) {
  const TJson* Found = Member(Value, Key);
  if (Found == nullptr) Refuse(Where, FormatText("\"%s\" is missing.", {Key}));
  int64_t Number = 0;
  if (Found->is_number_integer()) Number = Found->get<int64_t>();
  else if (Found->is_number_float() && Found->get<double>() == double(int64_t(Found->get<double>())))
    Number = int64_t(Found->get<double>());
  else if (Found->is_string() && !Found->get<std::string>().empty() &&
           Found->get<std::string>().find_first_not_of("0123456789") == std::string::npos &&
           Found->get<std::string>().size() < 10) // Aseprite writes a tag's repeat count as text
    Number = std::stoll(Found->get<std::string>());
  else
    Refuse(Where, FormatText("\"%s\" is not a whole number.", {Key}));
  if (Number < Min || Number > Max)
    Refuse(Where, FormatText("\"%s\" is %d, outside %d to %d.", {Key, Number, Min, Max}));
  return Number;
}

// From Min to 2^30. Min is 0 for positions and 1 for full-frame sizes.
int32_t Coordinate(const TJson& Value, const std::string& Where, const char* Key, int64_t Min = 0) {
  return int32_t(WholeNumber(Value, Where, Key, Min, MaxCoordinate));
}

const TJson& ObjectMember(const TJson& Value, const std::string& Where, const char* Key) {
  const TJson* Found = Member(Value, Key);
  if (Found == nullptr || !Found->is_object()) Refuse(Where, FormatText("\"%s\" is missing or not an object.", {Key}));
  return *Found;
}

std::string Text(const TJson& Value, const std::string& Where, const char* Key) {
  const TJson* Found = Member(Value, Key);
  if (Found == nullptr || !Found->is_string()) Refuse(Where, FormatText("\"%s\" is missing or not text.", {Key}));
  return Found->get<std::string>();
}

// Parse errors report the byte where parsing stopped; other library errors give the plain message.
// The root must be an object.
TJson ParseFile(const std::string& FileName, const std::string& Content) {
  TJson Root;
  try {
    Root = TJson::parse(Content);
  } catch (const TJson::exception& E) {
    const auto* Parse = dynamic_cast<const TJson::parse_error*>(&E);
    throw EImagingError(Parse ? FormatText("\"%s\" is not valid JSON (at byte %d).", {FileName, uint64_t(Parse->byte)})
                              : FormatText("\"%s\" is not valid JSON.", {FileName}));
  }
  if (!Root.is_object()) throw EImagingError(FormatText("\"%s\" is JSON but not sheet data.", {FileName}));
  return Root;
}

// Gathers the frames and images of one or more data files.
class TJsonReader {
public:
  // Filled page by page and texture by texture. Frame indices follow the order in which frames are
  // added.
  TAnimationData Data;
  // emplace keeps the first index for a repeated name, while the frame itself is still appended to
  // Data.Frames.
  std::map<std::string, int32_t> FrameByName;

  // Images are matched by their resolved path, so two names that resolve to the same file share
  // one entry.
  int32_t ImageIndex(const std::string& DataFile, const std::string& Name) {
    const std::string Path = SheetImagePath(DataFile, Name);
    for (size_t I = 0; I < Data.Images.size(); ++I)
      if (Data.Images[I].Path == Path) return int32_t(I);
    Data.Images.push_back({Name, Path});
    return int32_t(Data.Images.size() - 1);
  }

  // A frame entry of Aseprite's or TexturePacker's shape.
  void AddFrame(const std::string& DataFile, const TJson& Entry, const std::string& Name, int32_t Image) {
    const std::string Where = "frame \"" + Name + "\"";
    if (!Entry.is_object()) Refuse(Where, "is not an object.");
    TAnimationFrame F;
    F.Name = Name;
    F.Image = Image;
    if (const TJson* Own = Member(Entry, "image")) {
      if (!Own->is_string()) Refuse(Where, "\"image\" is not text.");
      F.Image = ImageIndex(DataFile, Own->get<std::string>());
    }
    if (F.Image < 0) Refuse(Where, "no sheet image is named for it.");
    const TJson& Rect = ObjectMember(Entry, Where, "frame");
    F.X = Coordinate(Rect, Where + ", \"frame\"", "x");
    F.Y = Coordinate(Rect, Where + ", \"frame\"", "y");
    F.Width = Coordinate(Rect, Where + ", \"frame\"", "w");
    F.Height = Coordinate(Rect, Where + ", \"frame\"", "h");
    if (const TJson* Rotated = Member(Entry, "rotated")) {
      if (!Rotated->is_boolean()) Refuse(Where, "\"rotated\" is not true or false.");
      F.Rotated = Rotated->get<bool>();
    }
    // Without sourceSize the full frame is the rectangle itself. spriteSourceSize gives only the
    // offset of the rectangle in the full frame.
    F.SourceWidth = F.Width;
    F.SourceHeight = F.Height;
    if (Member(Entry, "spriteSourceSize")) {
      const TJson& Offset = ObjectMember(Entry, Where, "spriteSourceSize");
      F.SourceX = Coordinate(Offset, Where + ", \"spriteSourceSize\"", "x");
      F.SourceY = Coordinate(Offset, Where + ", \"spriteSourceSize\"", "y");
    }
    if (Member(Entry, "sourceSize")) {
      const TJson& Size = ObjectMember(Entry, Where, "sourceSize");
      F.SourceWidth = Coordinate(Size, Where + ", \"sourceSize\"", "w", 1);
      F.SourceHeight = Coordinate(Size, Where + ", \"sourceSize\"", "h", 1);
    }
    // A missing duration takes DefaultFrameDurationMs; a given one must lie from 0 to INT32_MAX.
    F.DurationMs = Member(Entry, "duration") ? int32_t(WholeNumber(Entry, Where, "duration", 0, INT32_MAX))
                                             : DefaultFrameDurationMs;
    FrameByName.emplace(Name, int32_t(Data.Frames.size()));
    Data.Frames.push_back(F);
  }

  // "frames" as a hash or an array, on the image MetaImage (-1: each frame names its own).
  void AddFrames(const std::string& DataFile, const TJson& Frames, int32_t MetaImage) {
    if (Frames.is_object()) {
      for (const auto& [Name, Entry] : Frames.items()) AddFrame(DataFile, Entry, Name, MetaImage);
    } else if (Frames.is_array()) {
      for (size_t I = 0; I < Frames.size(); ++I) {
        const TJson* Name = Member(Frames[I], "filename");
        AddFrame(DataFile, Frames[I], Name && Name->is_string() ? Name->get<std::string>() : std::to_string(I),
                 MetaImage);
      }
    } else {
      Refuse(DataFile, "\"frames\" is neither an object nor a list.");
    }
  }

  // Gives -1 when meta or meta.image is absent, leaving each frame to name its own image.
  int32_t MetaImage(const std::string& DataFile, const TJson& Root) {
    const TJson* Meta = Member(Root, "meta");
    const TJson* Image = Meta ? Member(*Meta, "image") : nullptr;
    if (Image == nullptr) return -1;
    if (!Image->is_string()) Refuse(DataFile, "\"meta.image\" is not text.");
    return ImageIndex(DataFile, Image->get<std::string>());
  }

  // A page of Aseprite's, TexturePacker's or Pixi's shape, and the pages it names.
  void AddPage(const std::string& DataFile, const TJson& Root, std::set<std::string>& Visited) {
    AddFrames(DataFile, *Member(Root, "frames"), MetaImage(DataFile, Root));
    const TJson* Meta = Member(Root, "meta");
    const TJson* Related = Meta ? Member(*Meta, "related_multi_packs") : nullptr;
    if (Related == nullptr) return;
    if (!Related->is_array()) Refuse(DataFile, "\"meta.related_multi_packs\" is not a list.");
    for (const TJson& Name : *Related) {
      if (!Name.is_string()) Refuse(DataFile, "\"meta.related_multi_packs\" holds something other than file names.");
      const std::string Page = SheetImagePath(DataFile, Name.get<std::string>());
      if (!Visited.insert(fs::weakly_canonical(Page).string()).second) continue;
      // Visited includes the starting file, so at most 1024 files are read in all.
      if (int32_t(Visited.size()) > MaxRelatedPages) Refuse(DataFile, "the related pages name too many files.");
      const TJson PageRoot = ParseFile(Page, ReadDataText(Page));
      if (!Member(PageRoot, "frames")) Refuse(Page, "has no \"frames\".");
      AddPage(Page, PageRoot, Visited);
    }
  }

  // Phaser's multi-atlas: a list of textures, each an image and its frames.
  void AddTextures(const std::string& DataFile, const TJson& Textures) {
    if (!Textures.is_array()) Refuse(DataFile, "\"textures\" is not a list.");
    for (const TJson& Texture : Textures) {
      const int32_t Image = ImageIndex(DataFile, Text(Texture, DataFile + ", a texture", "image"));
      const TJson* Frames = Member(Texture, "frames");
      if (Frames == nullptr) Refuse(DataFile, "a texture has no \"frames\".");
      AddFrames(DataFile, *Frames, Image);
    }
  }

  // Gives the index of the first frame with this name, and refuses a name that no frame has.
  int32_t FrameNamed(const std::string& Animation, const std::string& Name) const {
    const auto Found = FrameByName.find(Name);
    if (Found == FrameByName.end())
      Refuse("animation \"" + Animation + "\"", "names the frame \"" + Name + "\", which the data does not have.");
    return Found->second;
  }
};

// A frame tag's plays ("repeat", as Aseprite writes it), else the grid block's loop, else endless.
int32_t DataPlays(const TJson& Root, const TJson* Tag) {
  // A tag's repeat, such as "3", may be from 0 to 65536. A grid loop is used only without a tag
  // repeat, and 0 when neither is given.
  if (Tag && Member(*Tag, "repeat")) return int32_t(WholeNumber(*Tag, "a frame tag", "repeat", 0, MaxPlays));
  const TJson* Meta = Member(Root, "meta");
  const TJson* Grid = Meta ? Member(*Meta, "grid") : nullptr;
  if (Grid && Member(*Grid, "loop")) return int32_t(WholeNumber(*Grid, "\"meta.grid\"", "loop", 0, MaxPlays));
  return 0;
}

// The first tag whose name equals Name. Gives nullptr when there is none or frameTags is not a
// list.
const TJson* TagNamed(const TJson& Root, const std::string& Name) {
  const TJson* Meta = Member(Root, "meta");
  const TJson* Tags = Meta ? Member(*Meta, "frameTags") : nullptr;
  if (Tags && Tags->is_array())
    for (const TJson& Tag : *Tags)
      if (const TJson* TagName = Member(Tag, "name"); TagName && TagName->is_string() && *TagName == Name) return &Tag;
  return nullptr;
}

// The frames of a tag from..to in its direction: Aseprite's ping-pong plays the ends once.
std::vector<int32_t> TagFrames(int32_t From, int32_t To, const std::string& Direction) {
  std::vector<int32_t> Forward;
  for (int32_t I = From; I <= To; ++I) Forward.push_back(I);
  std::vector<int32_t> Backward(Forward.rbegin(), Forward.rend());
  if (Direction == "reverse") return Backward;
  std::vector<int32_t> Frames = Direction == "pingpong_reverse" ? Backward : Forward;
  const std::vector<int32_t>& Back = Direction == "pingpong_reverse" ? Forward : Backward;
  if (Direction == "pingpong" || Direction == "pingpong_reverse")
    for (size_t I = 1; I + 1 < Back.size(); ++I) Frames.push_back(Back[I]);
  return Frames;
}

// Each key names an animation whose list names its frames. Its plays come from the frame tag of
// the same name, if any.
void AddAnimationsMap(TJsonReader& R, const TJson& Root, const TJson& Map) {
  if (!Map.is_object()) Refuse("", "\"animations\" is not an object.");
  for (const auto& [Name, Frames] : Map.items()) {
    if (!Frames.is_array()) Refuse("animation \"" + Name + "\"", "is not a list of frame names.");
    TAnimationSequence A;
    A.Name = Name;
    for (const TJson& Frame : Frames) {
      if (!Frame.is_string()) Refuse("animation \"" + Name + "\"", "holds something other than frame names.");
      A.Frames.push_back(R.FrameNamed(Name, Frame.get<std::string>()));
    }
    A.Plays = DataPlays(Root, TagNamed(Root, Name));
    R.Data.Animations.push_back(A);
  }
}

void AddFrameTags(TJsonReader& R, const TJson& Root, const TJson& Tags) {
  if (!Tags.is_array()) Refuse("", "\"meta.frameTags\" is not a list.");
  for (const TJson& Tag : Tags) {
    const std::string Name = Text(Tag, "a frame tag", "name");
    const std::string Where = "frame tag \"" + Name + "\"";
    // Tag indices count Data.Frames in reading order across all pages. The caller has already
    // refused data without frames, so Last is at least 0.
    const int64_t Last = int64_t(R.Data.Frames.size()) - 1;
    const int32_t From = int32_t(WholeNumber(Tag, Where, "from", 0, Last));
    // "to" must lie from "from" to the last frame, so a tag holds at least one frame.
    const int32_t To = int32_t(WholeNumber(Tag, Where, "to", From, Last));
    const TJson* Direction = Member(Tag, "direction");
    R.Data.Animations.push_back(
        {Name, TagFrames(From, To, Direction && Direction->is_string() ? Direction->get<std::string>() : "forward"),
         DataPlays(Root, &Tag)});
  }
}

// Phaser's animations file: each animation's frames by name, with their durations, and its repeats.
void AddPhaserAnimations(TJsonReader& R, const std::string& FileName, const TJson& Root) {
  const TJson* Anims = Member(Root, "anims");
  if (Anims == nullptr || !Anims->is_array()) Refuse(FileName, "\"anims\" is missing or not a list.");
  for (const TJson& Anim : *Anims) {
    TAnimationSequence A;
    A.Name = Text(Anim, FileName + ", an animation", "key");
    const std::string Where = "animation \"" + A.Name + "\"";
    const TJson* Frames = Member(Anim, "frames");
    if (Frames == nullptr || !Frames->is_array()) Refuse(Where, "\"frames\" is missing or not a list.");
    for (const TJson& Frame : *Frames) {
      const int32_t Index = R.FrameNamed(A.Name, Text(Frame, Where, "frame"));
      // An animation may show a frame for another time than the atlas gives it: a frame of its
      // own then.
      if (Member(Frame, "duration")) {
        const int32_t Duration = int32_t(WholeNumber(Frame, Where, "duration", 0, INT32_MAX));
        // The duration differs, so a copy of the frame is appended and the shared entry keeps the
        // atlas's time.
        if (Duration != R.Data.Frames[size_t(Index)].DurationMs) {
          TAnimationFrame Own = R.Data.Frames[size_t(Index)];
          Own.DurationMs = Duration;
          R.Data.Frames.push_back(Own);
          A.Frames.push_back(int32_t(R.Data.Frames.size() - 1));
          continue;
        }
      }
      A.Frames.push_back(Index);
    }
    // Phaser counts the plays after the first; -1 repeats for ever.
    const int64_t Repeat = Member(Anim, "repeat") ? WholeNumber(Anim, Where, "repeat", -1, MaxPlays - 1) : 0;
    // repeat -1 gives 0 (endless), 0 gives 1 play, and 2 gives 3. The cap MaxPlays - 1 gives at
    // most 65536.
    A.Plays = Repeat < 0 ? 0 : int32_t(Repeat + 1);
    R.Data.Animations.push_back(A);
  }
}

bool EndsWith(const std::string& Text, const std::string& End) {
  return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

// "walk.anims.json" gives "walk.json". The caller has checked the ending, so the cut is in range.
std::string PhaserAtlasName(const std::string& AnimationsFile) {
  return AnimationsFile.substr(0, AnimationsFile.size() - std::string(".anims.json").size()) + ".json";
}

// replace_extension replaces only the last extension: "hero.json" gives "hero.anims.json".
std::string PhaserAnimationsFile(const std::string& AtlasFile) {
  return fs::path(AtlasFile).replace_extension(".anims.json").string();
}

} // namespace

// The animations come from the first source found: a Phaser animations file, then an "animations"
// map, then meta.frameTags. Without any, one animation holds every frame.
TAnimationData ReadJsonAnimationData(const std::string& FileName, const std::string& Content) {
  TJson Root = ParseFile(FileName, Content);
  std::string DataFile = FileName;
  TJson Animations;
  // Phaser's animations file given: its atlas is the file of the same name without ".anims".
  if (Member(Root, "anims") && !Member(Root, "frames") && !Member(Root, "textures")) {
    if (!EndsWith(FileName, ".anims.json"))
      Refuse(FileName, "holds Phaser animations; give the atlas data beside it, or name this file NAME.anims.json.");
    Animations = std::move(Root);
    DataFile = PhaserAtlasName(FileName);
    Root = ParseFile(DataFile, ReadDataText(DataFile));
  }

  TJsonReader R;
  if (const TJson* Textures = Member(Root, "textures")) {
    R.AddTextures(DataFile, *Textures);
    std::error_code Error;
    // The animations file beside the atlas is looked for only in the textures shape. The
    // error_code keeps a failed check from throwing, and the file then counts as absent.
    if (Animations.is_null() && fs::is_regular_file(PhaserAnimationsFile(DataFile), Error))
      Animations = ParseFile(PhaserAnimationsFile(DataFile), ReadDataText(PhaserAnimationsFile(DataFile)));
  } else if (Member(Root, "frames")) {
    // The starting file is marked as visited, so a page that names it back does not read it again.
    std::set<std::string> Visited = {fs::weakly_canonical(DataFile).string()};
    R.AddPage(DataFile, Root, Visited);
  } else {
    Refuse(FileName, "is JSON but not sheet data: it has neither \"frames\" nor \"textures\".");
  }
  if (R.Data.Frames.empty()) Refuse(FileName, "lists no frames.");

  // Meta comes from the atlas's root even when the animations file was the one given.
  const TJson* Meta = Member(Root, "meta");
  if (!Animations.is_null()) AddPhaserAnimations(R, DataFile, Animations);
  else if (const TJson* Map = Member(Root, "animations")) AddAnimationsMap(R, Root, *Map);
  else if (const TJson* Tags = Meta ? Member(*Meta, "frameTags") : nullptr; Tags && !Tags->empty())
    AddFrameTags(R, Root, *Tags);
  if (R.Data.Animations.empty()) {
    TAnimationSequence All;
    // Named after the data file without its extension: "hero.json" gives "hero".
    All.Name = fs::path(DataFile).stem().string();
    for (size_t I = 0; I < R.Data.Frames.size(); ++I) All.Frames.push_back(int32_t(I));
    All.Plays = DataPlays(Root, nullptr);
    R.Data.Animations.push_back(All);
  }
  return R.Data;
}
