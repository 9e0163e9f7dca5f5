// The GIF file-format handler: GIF87a and GIF89a files load as one image per frame (composed
// into full-size A8R8G8B8 frames unless LoadAnimated is switched off) and image lists save as
// GIF89a animations.
//
// The work is split by phase: GifReader (blocks and frames), GifLzw (image data coding),
// GifComposition (applying disposal and transparency) and GifWriter (saving).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImagingFileFormats.h"
#include "ImagingFrameStream.h"
#include "ImagingIO.h"

// How frames are composed (option GifCompositionRulesOption); under browser rules minimum code
// sizes 1 to 11 are decoded.
using TGifRules = TCompositionRules;

class TGIFFileFormat : public TImageFileFormat {
public:
  using TImageFileFormat::TImageFileFormat;

  // Accepts data that starts with "GIF87a" or "GIF89a"; the handle's position is kept.
  bool TestFormat(TIOHandle Handle) override;
  // A TGifFrameStream.
  std::unique_ptr<TAnimationFrameStream> OpenFrameStream(const TIOTable& IO, TIOHandle Handle,
                                                          TCompositionRules Rules) override;

  // On (the default): frames come out composed. Off: the raw Index8
  // frames at their own sizes. Bound to option GifLoadAnimatedOption.
  bool LoadAnimated() const { return FLoadAnimated != 0; }
  void SetLoadAnimated(bool Value) { FLoadAnimated = Value ? OptionTrue : 0; }
  // The rules composed frames follow; bound to option GifCompositionRulesOption (default Library).
  TGifRules CompositionRules() const { return FCompositionRules == 1 ? TGifRules::Browser : TGifRules::Library; }
  void SetCompositionRules(TGifRules Value) { FCompositionRules = int32_t(Value); }
  // Off (the default): every palette entry is written as a colour. On: a frame whose palette
  // has an entry of alpha 0 gets it as its transparent colour and is cleared before the next
  // frame is drawn, so frames drawn over each other show exactly the frames saved. Bound to
  // option GifSaveTransparencyOption.
  bool SaveTransparency() const { return FSaveTransparency != 0; }
  void SetSaveTransparency(bool Value) { FSaveTransparency = Value ? OptionTrue : 0; }

protected:
  void SetUpFormat() override;
  // Reads every frame; OnlyFirstLevel is ignored.
  bool LoadImages(TIOHandle Handle, TDynImageDataArray& Images, bool OnlyFirstLevel) override;
  // Writes FFirstIdx..FLastIdx as frames at (0, 0), each with its own colour table (and its
  // transparent colour under SaveTransparency).
  bool SaveImages(TIOHandle Handle, const TDynImageDataArray& Images, int32_t Index) override;
  void ConvertToSaveable(TImageData& Image, const TImageFormatInfo& Info) override;

private:
  // Helpers of the writer (GifWriter.cpp).
  void MaxFrameSize(const TDynImageDataArray& Images, uint16_t& Width, uint16_t& Height) const;
  void WriteLoopingExtension(const TIOTable& IO, TIOHandle Handle) const;
  uint16_t FrameDelayForSaving(int32_t ImageIndex) const;

  int32_t FLoadAnimated = OptionTrue; // 32-bit boolean: 0 false, anything else true
  int32_t FCompositionRules = 0;      // a TGifRules value
  int32_t FSaveTransparency = 0;      // 32-bit boolean
};

// A frame that was dropped or shown only in part, and why ("ends early: 412 of 4096 pixels
// decoded"). Frame is the image block's place in the file, counted from 0.
using TGifFrameProblem = TFrameStreamProblem;

struct TFrameInfo;

// The frames of a GIF file, decoded and composed one at a time: the block structure is read once
// on opening (answering the canvas size, frame count, delays and loop count before any pixel is
// decoded), then each frame is decoded and composed onto the previous one. Memory holds one
// canvas and one frame's indices (plus what "restore previous" needs), never the animation.
class TGifFrameStream : public TAnimationFrameStream {
public:
  // Reads the block structure at Handle through IO (which must stay open while the stream is
  // used). Raises EImagingError when the data is not a GIF.
  TGifFrameStream(const TIOTable& IO, TIOHandle Handle, TGifRules Rules);
  ~TGifFrameStream() override;
  TGifFrameStream(const TGifFrameStream&) = delete;
  TGifFrameStream& operator=(const TGifFrameStream&) = delete;

  // The canvas every composed frame fills.
  int32_t Width() const override;
  int32_t Height() const override;
  // Frames found. Under library rules a frame whose data turns out broken is dropped when it is
  // reached, and the count (and the later delays' places) shrink with it.
  int32_t FrameCount() const override;
  // Milliseconds frame Index is shown; -1 when its graphic control extension is missing. Under
  // library rules a frame after a dropped one inherits that one's delay when it has none itself,
  // as the library's "FrameDelay" items always have. At Index FrameCount(): the delay of a last
  // frame that was dropped (the library keeps its item, under the index no frame then has).
  int32_t FrameDelay(int32_t Index) const override;
  // The repeats the file stores (0: forever); false when it has no looping extension.
  bool StoredRepeats(uint16_t& Repeats) const;
  // Plays: the stored repeats after the first play, counted unsigned (0: forever); -1 without a
  // looping extension.
  int32_t LoopCount() const override;
  // Pixels of all frames as stored, each at its own size: the decoding work ahead.
  int64_t DecodedPixels() const override;
  // Every colour (A8R8G8B8 value) a composed frame's pixel can take, from the colour tables;
  // false when there are more than MaxColors of them.
  bool PossibleColors(std::vector<uint32_t>& Colors, size_t MaxColors) const override;
  // Under browser rules, the colours the pixels use: transparent black (the canvas) and every
  // colour-table entry that is not transparent and that some pixel uses, from a second stream on
  // Handle (the frames' indexes are decoded but not composed). False under library rules.
  bool UsedColors(const TIOTable& IO, TIOHandle Handle, size_t MaxColors,
                  std::vector<uint32_t>& Colors) const override;

  // Called before each frame's pixels are allocated, with the number of frames handed out so far
  // and the frame's record: a caller that keeps frames refuses one here by raising.
  void SetFrameCheck(std::function<void(int32_t Index, const TFrameInfo& Info)> Check);
  // Called by NextFrame with each frame's decoded indexes (an Index8 image with the frame's
  // palette) before they are composed; it may rewrite the palette, so that the canvas composes
  // other 32-bit values than the file's colours (a sheet's palette indexes, say). An entry draws
  // wherever its alpha is not 0, as with colours. Under browser rules only (false otherwise).
  bool SetPaletteRewrite(std::function<void(TImageData& Frame)> Rewrite) override;
  // Decodes the next frame and composes it onto the canvas, to which Frame then points (valid
  // until the next call). False after the last frame.
  bool NextFrame(const TImageData*& Frame) override;
  // Decodes the next frame without composing it: Frame becomes an Index8 image of the frame's own
  // size with its palette (alpha 0 at the transparent index), Info its record. False at the end.
  bool NextRawFrame(TImageData& Frame, TFrameInfo& Info);
  // Frames handed out so far.
  int32_t FramesRead() const override;
  // Whether any frame handed out so far showed a decoded pixel.
  bool AnyPixelDecoded() const override;
  // Browser rules: the file is a single frame shown only in part, of which browsers show nothing.
  bool ShowsNothing() const override;
  // Frames dropped or cut short so far (under library rules also those the block walk dropped).
  const std::vector<TGifFrameProblem>& Problems() const override;

private:
  struct TState;
  std::unique_ptr<TState> F;
};

// True when Bytes (Count of them) start with "GIF87a" or "GIF89a".
bool HasGifSignature(const uint8_t* Bytes, int32_t Count);

// Module start-up: adds the handler to the framework's list (after PNG).
void RegisterGifFileFormat();
