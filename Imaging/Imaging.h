// The imaging core in one include: types, errors, utilities, formats, options and metadata,
// operations, I/O, file formats, image classes and canvases.
#pragma once

#include "ImagingErrors.h"
#include "ImagingFormatTable.h"
#include "ImagingOptions.h"
#include "ImagingStartup.h"
#include "ImagingTypes.h"
#include "ImagingUtility.h"
#if __has_include("ImagingOperations.h")
#include "ImagingOperations.h"
#endif
#if __has_include("ImagingIO.h")
#include "ImagingIO.h"
#endif
#if __has_include("ImagingFileFormats.h")
#include "ImagingFileFormats.h"
#endif
#if __has_include("ImagingClasses.h")
#include "ImagingClasses.h"
#endif
