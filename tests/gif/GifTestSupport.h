// Helpers of the GIF tests: fixture access, loading through the registered handler, a small
// GIF byte builder for the reader's quirks and a literal-only LZW packer that is independent
// of the codec under test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "CodecTestSupport.h"
#include "ImagingTypes.h"
#include "GifTypes.h"
#include "gif/ImagingGif.h"

std::string GifFixturePath(const std::string& Name);

// The handler the framework registered for ".gif".
TGIFFileFormat& GifHandler();
TMetadata& GifMetadata();

// Loads through the handler (memory table) with LoadAnimated set as asked; the framework's
// result is returned. LoadAnimated is restored afterwards.
bool LoadGifBytes(const TBytes& Bytes, TFrames& Frames, bool Animated);

// Raw frames and their records straight from the frame stream (library rules), as one load sees them.
struct TReaderResult {
  TFrames Frames;
  TFrameInfoList Infos;
  int32_t CompositionWidth = 0;
  int32_t CompositionHeight = 0;
};
void ReadGifBytes(const TBytes& Bytes, TReaderResult& Result);

// LZW data of Pixels (minimum code size byte, sub-blocks, terminator) made of literal codes
// only, with a clear code before the code width would grow. Pixels must be < 2^MinCodeSize.
TBytes LzwLiterals(const TBytes& Pixels, int32_t MinCodeSize);
// Packs the given (code, width) pairs into image data with MinCodeSize.
TBytes PackCodes(int32_t MinCodeSize, std::initializer_list<std::pair<uint32_t, int32_t>> Codes);
TBytes PackCodes(int32_t MinCodeSize, const std::vector<std::pair<uint32_t, int32_t>>& Codes);

// Builds GIF files byte by byte.
class TGifBuilder {
public:
  // Header "GIF89a" and the screen descriptor; GlobalColors > 0 adds a global table of that
  // many entries (a power of two, 2..256), entry i = (i, 2i, 3i).
  TGifBuilder(int32_t ScreenWidth, int32_t ScreenHeight, int32_t GlobalColors = 4,
              uint8_t BackgroundIndex = 0);
  TGifBuilder& GraphicControl(uint8_t Disposal, bool Transparent, uint16_t Delay,
                              uint8_t TransparentIndex = 0);
  TGifBuilder& Looping(uint16_t LoopCount, const char* Id = "NETSCAPE2.0");
  TGifBuilder& Comment(const std::string& Text);
  // An image descriptor at (Left, Top) of Width x Height as stored; LocalColors > 0 adds a
  // local table, entry i = (255 - i, i, 7). Data defaults to literal codes of all-zero pixels
  // of the stored size.
  TGifBuilder& Image(int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                     int32_t LocalColors = 0, TBytes Data = {}, bool Interlaced = false);
  TGifBuilder& Raw(const TBytes& Bytes);
  TGifBuilder& Trailer();
  const TBytes& Bytes() const { return FBytes; }

private:
  TBytes FBytes;
};
