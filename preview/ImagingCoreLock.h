// The imaging core keeps process-wide state (the format list, the metadata store, options)
// without locks of its own. The preview loads files on a worker thread while the window may run
// a conversion on the interface thread; whoever uses the core while both can run holds this.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

// A mutex that knows its holder: the interface thread holds the core through a whole conversion
// and answers the window meanwhile, and the preview, asked for a frame then, must neither wait
// for itself nor use the core under the conversion's settings.
class TImagingCoreMutex {
public:
  void lock() {
    FMutex.lock();
    FHolder = std::this_thread::get_id();
  }
  bool try_lock() {
    if (!FMutex.try_lock())
      return false;
    FHolder = std::this_thread::get_id();
    return true;
  }
  void unlock() {
    FHolder = std::thread::id();
    FMutex.unlock();
  }
  bool HeldByThisThread() const { return FHolder.load() == std::this_thread::get_id(); }

private:
  std::mutex FMutex;
  std::atomic<std::thread::id> FHolder;
};

TImagingCoreMutex& ImagingCoreMutex();
