// What kind of thing went wrong with an input (TProblemKind: bad data, cut short, unsupported,
// over a limit, input/output), so that callers can react to the kind without reading the words
// of the message. The codecs' frame streams tell it, so it is defined with them.
#pragma once

#include "ImagingFrameStream.h"
