// libFuzzer harness of the sheet data readers behind tessary animate: the input read as JSON data
// (every shape: Aseprite's, TexturePacker's, Phaser's, Pixi's) and as a Godot SpriteFrames
// resource. Refusals (EImagingError) are the expected outcome for most inputs; anything else
// escaping, or a sanitizer report, is a finding. Image names are only resolved, never opened.
#include <cstdint>
#include <string>

#include "ImagingErrors.h"
#include "SheetDataReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  try {
    (void)ReadJsonAnimationData("fuzz.json", Text);
  } catch (const EImagingError&) {
  }
  try {
    (void)ReadGodotAnimationData("fuzz.tres", Text);
  } catch (const EImagingError&) {
  }
  return 0;
}
