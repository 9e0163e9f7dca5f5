// Reading PNG family files: the chunk loop (PngLoader.cpp), the decoding of a frame's scanlines
// into an image (PngFrameDecoder.cpp) and the colour tables, transparency and background applied
// afterwards (PngFrameSettings.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "ImagingIO.h"
#include "ImagingTypes.h"
#include "png/PngFileHandler.h"

namespace ImagingNetworkGraphics {

class TNGFileLoader : public TNGFileHandler {
public:
  using TNGFileHandler::TNGFileHandler;

  // Collects the frames of the file at Handle; false when the data is not of the PNG family.
  bool LoadFile(TIOHandle Handle);
  // Decodes the frame's compressed scanlines into Image (any image held there is replaced).
  void LoadImageFromPNGFrame(const TFrameInfo& Frame, TImageData& Image);
  // Palette, transparency and background of the frame, applied to its decoded image.
  void ApplyFrameSettings(const TFrameInfo& Frame, TImageData& Image);

private:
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
};

} // namespace ImagingNetworkGraphics
