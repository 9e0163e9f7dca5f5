// Which files the window takes as animations: judged by their first bytes, so that a GIF or an
// animated PNG counts whatever its name, and a renamed text file does not.
#pragma once

#include <string>

enum class TAnimationFileKind {
  Unreadable, // missing, a folder, or no permission to read it
  Gif,
  AnimatedPng, // a PNG with an animation control chunk before its image data
  StillPng,
  Other,
};

TAnimationFileKind AnimationFileKindOf(const std::string& Path);

// A GIF or an animated PNG by content. A file that cannot be read (a path a drag announces
// before the file is there, for instance) is judged by its extension: ".gif", ".png", ".apng".
bool IsAnimationFile(const std::string& Path);

bool IsGifFile(const std::string& Path);
