// Temporary empty start-up hooks of modules still being written; each disappears when its
// module provides the real one.
#include "ImagingFormatTable.h"
#include "ImagingStartup.h"

