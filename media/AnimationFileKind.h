// Which files the window takes as animations: judged by their content, as the format registry
// recognises it when a file is opened for a sheet, so that a GIF, an animated PNG or an animated
// WebP counts whatever its name, and a renamed text file does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class TAnimationFileKind {
  Unreadable, // missing, a folder, or no permission to read it
  Gif,
  AnimatedPng, // a PNG with an animation control chunk before its image data
  StillPng,
  AnimatedWebP, // a WebP whose extended header has the animation flag
  StillWebP,
  Other,
};

TAnimationFileKind AnimationFileKindOf(const std::string& Path);
// The kind of Count bytes from a file's start (NameHint: its name, which only breaks ties).
TAnimationFileKind AnimationKindOfContent(const uint8_t* Bytes, size_t Count, const std::string& NameHint);

// A GIF, an animated PNG or an animated WebP by content. A file that cannot be read (a path a
// drag announces before the file is there, for instance) is judged by its extension: ".gif",
// ".png", ".apng", ".webp".
bool IsAnimationFile(const std::string& Path);

bool IsGifFile(const std::string& Path);
