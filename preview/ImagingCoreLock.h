// The imaging core keeps process-wide state (the format list, the metadata store, options)
// without locks of its own. The preview loads files on a worker thread while the window may run
// a conversion on the interface thread; whoever uses the core while both can run holds this.
#pragma once

#include <mutex>

std::mutex& ImagingCoreMutex();
