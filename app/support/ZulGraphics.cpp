/*
 * Loads a picture from the resources by name as 32-bit ARGB.
 */
#include "ZulGraphics.h"

#include "RcDataResources.h"

bool LoadBitmapFromResource(QImage& Bitmap, const std::string& ResourceName) {
  QString Path = FindRcDataResource(ResourceName);
  if (Path.isEmpty()) {
    Bitmap = QImage();
    return false;
  }
  QImage Loaded;
  if (!Loaded.load(Path)) {
    // fill keeps Bitmap's earlier size and does nothing to an empty image.
    Bitmap.fill(Qt::transparent);
    return false;
  }
  // This gives one pixel layout, whatever format the file itself stored.
  Bitmap = Loaded.convertToFormat(QImage::Format_ARGB32);
  return true;
}
