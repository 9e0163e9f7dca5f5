// Reading PNG family files: the chunk loop (PngLoader.cpp), the decoding of a frame's scanlines
// into an image (PngFrameDecoder.cpp) and the colour tables, transparency and background applied
// afterwards (PngFrameSettings.cpp).
#pragma once
#include "PngInternalOnly.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ImagingIO.h"
#include "ImagingTypes.h"
#include "PngFileHandler.h"

namespace ImagingNetworkGraphics {

class TNGFileLoader : public TNGFileHandler {
public:
  using TNGFileHandler::TNGFileHandler;

  // Collects the frames of the file at Handle; false when the data is not of the PNG family.
  bool LoadFile(TIOHandle Handle);
  // The same chunk walk through IO, but each frame's compressed data stays in the file: only
  // where it lies is noted (DataPieces), so memory does not grow with the file. With
  // BrowserChecks, the walk also checks what Chromium checks of an animation (chunk CRCs,
  // sequence numbers, frames inside the canvas, image data before frame data) and stops at the
  // first fault: see BrowserStop.
  bool ScanFile(const TIOTable& IO, TIOHandle Handle, bool BrowserChecks = false);
  // After a scan with BrowserChecks: the first frame (index into Frames) that the fault found
  // keeps from being shown, and the fault; Frames.size() and "" when there is none.
  size_t BrowserStop = 0;
  std::string BrowserFault;
  // Chromium still shows the frame at BrowserStop, in part: its image data is cut off (what the
  // file holds of it is noted, the piece of the chunk cut short too), or a frame data chunk of
  // it is out of sequence or missing (then none of its data is kept: Chromium shows none).
  bool BrowserStopShownInPart = false;
  // The fault is the end of the file, inside a chunk.
  bool BrowserCut = false;
  // The file ends right after the image data of its last frame, without the header of another
  // chunk: Chromium cannot tell that frame is whole.
  bool BrowserDataAtEnd = false;
  // Reads the pieces noted by ScanFile into Frame.IDATMemory, ready for LoadImageFromPNGFrame.
  void ReadFrameData(TIOHandle Handle, TFrameInfo& Frame);
  // Decodes the frame's compressed scanlines into Image (any image held there is replaced).
  // With RowsDecoded, data that breaks off (cut short or damaged) ends the image there instead
  // of raising: RowsDecoded tells how many rows came whole and the rows after them are zero (an
  // interlaced image has no whole rows before its last pass, so it then counts 0).
  void LoadImageFromPNGFrame(const TFrameInfo& Frame, TImageData& Image, int32_t* RowsDecoded = nullptr);
  // Palette, transparency and background of the frame, applied to its decoded image.
  void ApplyFrameSettings(const TFrameInfo& Frame, TImageData& Image);

private:
  bool WalkChunks(TIOHandle Handle);
  void ReadChunkData(TIOHandle Handle, TChunkCode Code, uint32_t Length);
  void SkipChunkData(TIOHandle Handle, uint32_t Length);
  // IDAT and fdAT data go straight into the last frame's compressed stream.
  void ReadImageData(TIOHandle Handle, TChunkCode Code, uint32_t Length);
  void HandleChunk(TChunkCode Code);
  void RequireLength(TChunkCode Code, size_t Needed) const;
  TFrameInfo& RequireLastFrame(TChunkCode Code);

  TIOTable FIO{};
  std::vector<uint8_t> FChunkData;
  int32_t FDataSize = 0;
  // Set by the first IDAT; an acTL after it is passed over.
  bool FSeenImageData = false;
  // False for ScanFile: image data is noted, not read.
  bool FKeepImageData = true;
  bool FBrowserChecks = false;
  uint32_t FNextSequence = 0;
  // Browser checks: notes the first fault, in the frame Frame; the walk ends there.
  void Fault(size_t Frame, const std::string& What);
  // Browser checks: the chunk's CRC over its type and data, read from the file (the data of
  // image chunks is not otherwise read in a scan); the handle is left where it was.
  bool CrcMatches(TIOHandle Handle, TChunkCode Code, int64_t DataStart, uint32_t Length);
  // Browser checks of the chunk whose header was just read; false (with the fault noted) to end
  // the walk before it.
  bool BrowserCheckChunk(TIOHandle Handle, TChunkCode Code, uint32_t Length);
  // Browser checks, at an image data chunk the file cuts short (its data from DataStart): what
  // the file holds of it goes to the last frame, which Chromium shows in part.
  void KeepCutImageData(TIOHandle Handle, TChunkCode Code, int64_t DataStart);
  // An fcTL met before the acTL: whether it counts is known only once the acTL has come (or the
  // image data has, without one), so its data waits here until then.
  std::vector<uint8_t> FEarlyfcTL;
};

} // namespace ImagingNetworkGraphics
