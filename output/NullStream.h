// A stream that keeps nothing but its position and size: what a dry run writes its sheets to, so
// the layout (and the number of sheets) is worked out exactly as for a real run.
#pragma once

#include "ImagingStreams.h"

class TNullStream : public TStream {
public:
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;

private:
  int64_t FPosition = 0;
  int64_t FSize = 0;
};
