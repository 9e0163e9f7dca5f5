/*
 * Builds one process-wide core mutex on first use.
 */
#include "ImagingCoreLock.h"

TImagingCoreMutex& ImagingCoreMutex() {
  static TImagingCoreMutex Mutex;
  return Mutex;
}
