// Every header of this folder includes this one first. The folder is the PNG codec's own: only
// targets given it as an include root (ImagingPng, and ImagingPngInternals for the codec's unit
// tests) may include its headers; everything else includes png/ImagingNetworkGraphics.h. A
// quoted include finds this file beside its includer whatever the path, so the angle-bracket
// lookup below, which searches the include roots alone, tells whether the includer's target
// was given the folder.
#pragma once

#if !__has_include(<PngInternalOnly.h>)
#error "internal to the PNG codec: include png/ImagingNetworkGraphics.h, or link ImagingPngInternals in a codec test"
#endif
