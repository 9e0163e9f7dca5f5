// The imaging core in one include: types, errors, utilities, formats, options and metadata,
// operations, I/O, file formats, image classes and canvases.
#pragma once

#include "ImagingCanvases.h"
#include "ImagingClasses.h"
#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "ImagingFormatTable.h"
#include "ImagingIO.h"
#include "ImagingOperations.h"
#include "ImagingOptions.h"
#include "ImagingStartup.h"
#include "ImagingTypes.h"
#include "ImagingUtility.h"
