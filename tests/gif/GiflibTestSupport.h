// giflib as the reference reader of the GIF tests: opening a GIF held in memory and reading
// what giflib makes of it.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <memory>

#include "CodecTestSupport.h"

struct TGiflibCloser {
  void operator()(GifFileType* File) const;
};
using TGiflibFile = std::unique_ptr<GifFileType, TGiflibCloser>;

// Where giflib's read callback is in the bytes; must outlive the file opened on it.
struct TGiflibSource {
  const TBytes* Bytes = nullptr;
  size_t Pos = 0;
};

// Opens Bytes with DGifOpen (nothing read beyond the screen descriptor yet); null on failure,
// with giflib's error code in Error.
TGiflibFile OpenWithGiflib(const TBytes& Bytes, TGiflibSource& Source, int& Error);

// giflib's loop count: the first NETSCAPE2.0 / ANIMEXTS1.0 extension of any slurped frame, or
// -1 when there is none. It is the stored repeat count, not the number of plays.
int32_t GiflibLoopCount(const GifFileType& File);
