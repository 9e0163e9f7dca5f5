// Temporary empty start-up hooks of modules still being written; each disappears when its
// module provides the real one.
#include "ImagingFormatTable.h"
#include "ImagingStartup.h"

void InitResampling() {}
void FreeResampling() {}
void RegisterCanvasClasses() {}
void FreeCanvasClasses() {}
void RegisterPngFileFormat() {}
void InitIOTables() {}
void RegisterGifFileFormat() {}
void InitFileFormatFramework() {}
void FreeFileFormatFramework() {}
void InstallPixelAccessors(TImageFormatInfo&) {}
