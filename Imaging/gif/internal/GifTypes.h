// Vocabulary shared by the phases of the GIF codec: block ids, disposal methods and the
// per-frame record that the reader fills and the composition consumes.
#pragma once
#include "GifInternalOnly.h"

#include <cstdint>
#include <vector>

// Ids of the blocks after the logical screen descriptor.
constexpr uint8_t GifExtensionIntroducer = 0x21;
constexpr uint8_t GifImageSeparator = 0x2C;
constexpr uint8_t GifTrailer = 0x3B;
// Labels that follow the extension introducer.
constexpr uint8_t GifGraphicControlLabel = 0xF9;
constexpr uint8_t GifApplicationLabel = 0xFF;
constexpr uint8_t GifCommentLabel = 0xFE;
constexpr uint8_t GifPlainTextLabel = 0x01;

// What happens to a frame's area before the next frame is drawn.
enum TDisposalMethod : uint8_t {
  dmNoRemoval = 0,
  dmLeave = 1,
  dmRestoreBackground = 2,
  dmRestorePrevious = 3,
  dmReserved4 = 4,
  dmReserved5 = 5,
  dmReserved6 = 6,
  dmReserved7 = 7,
};

// One frame's placement and settings, as composition needs them.
struct TFrameInfo {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;  // library rules: after the corrections to the logical screen
  int32_t Height = 0;
  TDisposalMethod Disposal = dmNoRemoval;
  bool HasTransparency = false;
  bool HasLocalPal = false;
  int32_t TransIndex = 0;
  int32_t BackIndex = 0; // the logical screen's background index
  bool Interlaced = false;
  // Pixels decoded, in the order the data stores them (interlaced: pass by pass); -1 for all.
  // Browser rules show only these and leave the canvas beneath the rest.
  int64_t DecodedPixels = -1;
  // Browser rules: the frame is drawn on a transparent canvas instead of the one before, as
  // Chromium draws a frame shown only in part that does not build on earlier frames.
  bool StartsBlank = false;
};
using TFrameInfoList = std::vector<TFrameInfo>;
