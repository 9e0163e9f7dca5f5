// Per-call state of a PNG family load or save: the list of frames, each with its own header
// chunks, colour tables and compressed data.
#pragma once
#include "PngInternalOnly.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "PngChunks.h"

class TNetworkGraphicsFileFormat;
class TMetadata;

namespace ImagingNetworkGraphics {

// One frame: the default image or an APNG frame announced by fcTL (or a JNG image, which is
// recognised but never decoded). Colour tables are kept as the raw chunk bytes; an empty one
// means "none".
class TFrameInfo {
public:
  explicit TFrameInfo(int32_t AIndex) : Index(AIndex) {}

  // Frames announced by fcTL have no header chunks of their own: they share the default image's
  // colour type, depth, interlacing, palette and transparency.
  void AssignSharedProps(const TFrameInfo& Source);

  int32_t PaletteEntries() const { return int32_t(Palette.size() / 3); }
  int32_t TransparencySize() const { return int32_t(Transparency.size()); }
  int32_t BackgroundSize() const { return int32_t(Background.size()); }

  int32_t Index;
  int32_t FrameWidth = 0;
  int32_t FrameHeight = 0;
  bool IsJpegFrame = false;
  TIHDR IHDR;
  TJHDR JHDR;
  TfcTL fcTL;
  TpHYs pHYs;
  std::vector<uint8_t> Palette;      // PLTE bytes: red, green, blue per entry
  std::vector<uint8_t> Transparency; // tRNS bytes
  std::vector<uint8_t> Background;   // bKGD bytes
  std::vector<uint8_t> IDATMemory;   // the frame's zlib stream, gathered from IDAT or fdAT
  // Where that stream lies in the file when it is left there (a scan for frame-by-frame
  // decoding): file offset and length of each piece, in order.
  struct TDataPiece {
    int64_t Offset = 0;
    uint32_t Length = 0;
  };
  std::vector<TDataPiece> DataPieces;
  bool HasImageData() const { return !IDATMemory.empty() || !DataPieces.empty(); }
  std::vector<uint8_t> JDATMemory;
  std::vector<uint8_t> JDAAMemory;
};

// Milliseconds an animation frame is shown: DelayNumer / DelayDenom seconds, a denominator of 0
// meaning 100, rounded half to even.
int32_t FrameDelayMilliseconds(const TfcTL& Control);

class TNGFileHandler {
public:
  explicit TNGFileHandler(TNetworkGraphicsFileFormat* AFileFormat) : FileFormat(AFileFormat) {}
  virtual ~TNGFileHandler() = default;
  TNGFileHandler(const TNGFileHandler&) = delete;
  TNGFileHandler& operator=(const TNGFileHandler&) = delete;

  void Clear();
  TFrameInfo* GetLastFrame();
  TFrameInfo& AddFrameInfo();
  // Writes what the last load found (loop count, delays, pixel size) into Metadata.
  void LoadMetaData(TMetadata& Metadata) const;

  TNetworkGraphicsFileFormat* FileFormat;
  TNGFileType FileType = ngPNG;
  std::vector<std::unique_ptr<TFrameInfo>> Frames;
  TMHDR MHDR;
  TacTL acTL;
  std::vector<uint8_t> GlobalPalette;
  std::vector<uint8_t> GlobalTransparency;
};

} // namespace ImagingNetworkGraphics
