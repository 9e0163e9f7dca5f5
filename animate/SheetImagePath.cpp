/*
 * Turns an image name from sheet data into a path under the data file's folder, refusing empty
 * names and names that escape that folder.
 */
#include "SheetImagePath.h"

#include <filesystem>

#include "ImagingErrors.h"

namespace fs = std::filesystem;

std::string SheetImagePath(const std::string& DataFile, const std::string& Name) {
  if (Name.empty()) RaiseImagingError("The data names no sheet image.", {});
  const fs::path Relative = fs::path(Name).lexically_normal();
  // After lexically_normal, "a/../../b" becomes "../b", so checking only the first element also
  // catches a climb hidden inside the name.
  const bool Climbs = !Relative.empty() && *Relative.begin() == "..";
  if (Relative.is_absolute() || Relative.has_root_name() || Climbs)
    RaiseImagingError("The data names the image \"%s\" outside its own folder; only images beside the data "
                      "(or in folders below it) are read.",
                      {Name});
  return (fs::path(DataFile).parent_path() / Relative).string();
}
