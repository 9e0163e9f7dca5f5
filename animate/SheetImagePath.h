// The sheet image a data file names, found from the data file's folder. Data travels: a file
// downloaded with its sheet must not make the program read a file elsewhere on the machine, so
// only names inside the data file's folder (or below it) are taken; an absolute name or one that
// climbs out with ".." is refused with the name shown.
#pragma once

#include <string>

// The path of Name as seen from DataFile. Raises EImagingError for an empty name and for one
// that leaves the data file's folder.
std::string SheetImagePath(const std::string& DataFile, const std::string& Name);
