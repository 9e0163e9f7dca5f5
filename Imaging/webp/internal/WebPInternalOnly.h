// Every header of this folder includes this one first. The folder is the WebP codec's own: only
// targets given it as an include root (ImagingWebP, and ImagingWebPInternals for the codec's unit
// tests) may include its headers; everything else includes webp/ImagingWebP.h. A quoted include
// finds this file beside its includer whatever the path, so the angle-bracket lookup below,
// which searches the include roots alone, tells whether the includer's target was given the
// folder.
#pragma once

#if !__has_include(<WebPInternalOnly.h>)
#error "internal to the WebP codec: include webp/ImagingWebP.h, or link ImagingWebPInternals in a codec test"
#endif
