// Every header of this folder includes this one first. The folder is the GIF codec's own: only
// targets given it as an include root (ImagingGif, and ImagingGifInternals for the codec's unit
// tests) may include its headers; everything else includes gif/ImagingGif.h. A quoted include
// finds this file beside its includer whatever the path, so the angle-bracket lookup below,
// which searches the include roots alone, tells whether the includer's target was given the
// folder.
#pragma once

#if !__has_include(<GifInternalOnly.h>)
#error "internal to the GIF codec: include gif/ImagingGif.h, or link ImagingGifInternals in a codec test"
#endif
