#include "ImagingCoreLock.h"

std::mutex& ImagingCoreMutex() {
  static std::mutex Mutex;
  return Mutex;
}
