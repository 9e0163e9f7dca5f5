/*
 * Decodes a whole WebP file with libwebp's animation decoder into full RGBA canvases and per-frame
 * delays. The results serve as the reference that tests compare against.
 */
#include "LibwebpReference.h"

#include <webp/demux.h>

#include <memory>

bool DecodeWithLibwebp(const std::vector<uint8_t>& Bytes, TLibwebpAnimation& Animation) {
  WebPAnimDecoderOptions Options;
  WebPAnimDecoderOptionsInit(&Options);
  Options.color_mode = MODE_RGBA;
  const WebPData Data{Bytes.data(), Bytes.size()};
  // The custom deleter frees the decoder on every return, including when the info query fails.
  std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> Decoder(WebPAnimDecoderNew(&Data, &Options),
                                                                       WebPAnimDecoderDelete);
  WebPAnimInfo Info;
  if (!Decoder || !WebPAnimDecoderGetInfo(Decoder.get(), &Info)) return false;
  Animation.Width = int32_t(Info.canvas_width), Animation.Height = int32_t(Info.canvas_height);
  Animation.LoopCount = int32_t(Info.loop_count), Animation.Frames = int32_t(Info.frame_count);
  int Previous = 0, Timestamp = 0;
  uint8_t* Pixels = nullptr;
  // Decoding stops quietly at the first frame libwebp rejects, and true is still returned, so
  // Canvases can be shorter than Frames.
  while (WebPAnimDecoderHasMoreFrames(Decoder.get()) && WebPAnimDecoderGetNext(Decoder.get(), &Pixels, &Timestamp)) {
    Animation.Canvases.emplace_back(Pixels, Pixels + size_t(Animation.Width) * size_t(Animation.Height) * 4);
    // Timestamps are cumulative end times, so a frame's delay is the step from the previous one;
    // for example, stamps 100 and 130 give delays 100 and 30.
    Animation.Delays.push_back(Timestamp - Previous);
    Previous = Timestamp;
  }
  return true;
}
