// Writing PNG and APNG files: every image is filtered and deflated into its frame's buffer, and
// the whole file is written at the end, so a save that gives up early writes nothing.
#pragma once
#include "PngInternalOnly.h"

#include <cstdint>
#include <vector>

#include "ImagingIO.h"
#include "ImagingTypes.h"
#include "PngFileHandler.h"

class TMetadata;

namespace ImagingNetworkGraphics {

class TNGFileSaver : public TNGFileHandler {
public:
  using TNGFileHandler::TNGFileHandler;

  // Copies the handler's current option values.
  void SetFileOptions();
  // Appends Image (in a format the handler writes as it is) as the next frame.
  void AddFrame(const TImageData& Image, bool IsJpegFrame);
  // Filters the image's rows and deflates them, appending the zlib stream to IDATStream.
  void StoreImageToPNGFrame(const TIHDR& IHDR, const void* Bits, const TImageFormatInfo& FmtInfo,
                            std::vector<uint8_t>& IDATStream);
  void SaveFile(TIOHandle Handle);

  int32_t PreFilter = 5;
  int32_t CompressLevel = 5;
  bool LossyAlpha = false;
  int32_t Quality = 90;
  bool Progressive = false;
  int32_t ZLibStrategy = 1;

private:
  // The chunk's data is Prefix followed by Data (fdAT puts its sequence number first).
  void WriteChunk(TChunkCode Code, const uint8_t* Prefix, uint32_t PrefixLength, const uint8_t* Data,
                  uint32_t Length);
  void WriteChunk(TChunkCode Code, const std::vector<uint8_t>& Data) {
    WriteChunk(Code, nullptr, 0, Data.data(), uint32_t(Data.size()));
  }
  void WriteHeaderChunks(const TFrameInfo& Frame);
  // The fcTL of a frame with its place in the sequence filled in.
  void WriteFrameControl(TFrameInfo& Frame);
  void WriteFrameDataChunk(const TFrameInfo& Frame);
  TMetadata& Metadata() const;

  TIOTable FIO{};
  TIOHandle FHandle = nullptr;
  uint32_t NextSequenceNumber = 0;
};

} // namespace ImagingNetworkGraphics
