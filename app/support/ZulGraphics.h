// Bitmaps stored among the program's own resources.
#pragma once

#include <QImage>
#include <string>

// Loads the resource named ResourceName (letter case ignored) into Bitmap. A missing
// resource leaves Bitmap empty (0 x 0); one that cannot be decoded leaves it fully
// transparent at its old size. Returns whether a picture was loaded.
bool LoadBitmapFromResource(QImage& Bitmap, const std::string& ResourceName);
