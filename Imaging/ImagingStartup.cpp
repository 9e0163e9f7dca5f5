/*
 * Guards the start-up and shutdown sequences with one flag. Started turns true only after the last
 * start-up hook returns, so a throwing hook leaves it false and FreeImaging then does nothing.
 */
#include "ImagingStartup.h"

#include "ImagingFormatTable.h"
#include "ImagingOptions.h"
#include "ImagingUtility.h"

namespace {
bool Started = false;
}

void InitImaging() {
  if (Started) return;
  InitResampling();
  RegisterCanvasClasses();
  RegisterPngFileFormat();
  InitIOTables();
  RegisterGifFileFormat();
  RegisterWebPFileFormat();
  InitFileFormatFramework();
  BuildFormatRegistry();
  RegisterGlobalOptions();
  Started = true;
}

void FreeImaging() {
  if (!Started) return;
  FreeOptions();
  FreeFileFormatFramework();
  FreeCanvasClasses();
  FreeResampling();
  Started = false;
}
