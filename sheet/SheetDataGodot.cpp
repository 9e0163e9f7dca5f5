#include "SheetDataGodot.h"

#include <cstdio>
#include <numeric>
#include <sstream>

namespace {

// Godot's text format reads strings with the escapes of JSON, so JsonString writes them.
std::string GodotString(const std::string& Text) { return JsonString(Text); }

// A float as Godot writes one: always with a decimal point.
std::string GodotFloat(double Value) {
  char Text[32];
  std::snprintf(Text, sizeof(Text), "%.10g", Value);
  std::string Out = Text;
  if (Out.find_first_of(".e") == std::string::npos) Out += ".0";
  return Out;
}

// Godot plays frame i for duration_i / speed seconds. With the speed set to one step of the
// greatest common divisor of the delays, every relative duration is a whole number and exact.
// A frame of 0 ms (which the GIF format allows) counts as 1 ms: Godot needs a positive duration.
int32_t DurationMs(const TSheetDataFrame& F) { return F.DurationMs > 0 ? F.DurationMs : 1; }

int32_t DelayStepMs(const TSheetDescription& Sheet, const TSheetDataAnimation& Animation) {
  int32_t Step = 0;
  for (int32_t I = 0; I < Animation.Count; ++I) Step = std::gcd(Step, DurationMs(Sheet.Frames[size_t(Animation.First + I)]));
  return Step > 0 ? Step : 100;
}

std::string Rect2(int32_t X, int32_t Y, int32_t W, int32_t H) {
  std::ostringstream S;
  S << "Rect2(" << X << ", " << Y << ", " << W << ", " << H << ")";
  return S.str();
}

} // namespace

std::string MakeGodotSpriteFrames(const TSheetDescription& Sheet) {
  const size_t Count = Sheet.Frames.size();
  std::ostringstream T;
  T << "[gd_resource type=\"SpriteFrames\" load_steps=" << 1 + Sheet.Images.size() + Count << " format=3]\n\n";
  for (size_t I = 0; I < Sheet.Images.size(); ++I)
    T << "[ext_resource type=\"Texture2D\" path=" << GodotString(Sheet.Images[I].Name) << " id=\"" << I + 1
      << "\"]\n";
  for (size_t I = 0; I < Count; ++I) {
    const TSheetDataFrame& F = Sheet.Frames[I];
    T << "\n[sub_resource type=\"AtlasTexture\" id=\"AtlasTexture_" << I << "\"]\n"
      << "atlas = ExtResource(\"" << F.Image + 1 << "\")\n"
      << "region = " << Rect2(F.X, F.Y, F.Width, F.Height) << "\n";
    // A trimmed frame is put back at its place in the full frame: the margin's position is the
    // offset of the region, its size what the trim took away.
    if (F.Trimmed)
      T << "margin = " << Rect2(F.SourceX, F.SourceY, F.SourceWidth - F.Width, F.SourceHeight - F.Height) << "\n";
    T << "filter_clip = true\n";
  }

  T << "\n[resource]\nanimations = [";
  const std::vector<TSheetDataAnimation> Animations = SheetAnimations(Sheet);
  for (size_t A = 0; A < Animations.size(); ++A) {
    const TSheetDataAnimation& Animation = Animations[A];
    const int32_t Step = DelayStepMs(Sheet, Animation);
    T << (A ? ", " : "") << "{\n\"frames\": [";
    for (int32_t I = 0; I < Animation.Count; ++I) {
      const size_t Frame = size_t(Animation.First + I);
      T << (I ? ", " : "") << "{\n\"duration\": " << GodotFloat(double(DurationMs(Sheet.Frames[Frame])) / Step)
        << ",\n\"texture\": SubResource(\"AtlasTexture_" << Frame << "\")\n}";
    }
    // Godot loops endlessly or plays once; an animation that repeats at all is closer to looping.
    T << "],\n\"loop\": " << (Animation.Plays != 1 ? "true" : "false") << ",\n"
      << "\"name\": &" << GodotString(Animation.Name) << ",\n"
      << "\"speed\": " << GodotFloat(1000.0 / Step) << "\n}";
  }
  T << "]\n";
  return T.str();
}
