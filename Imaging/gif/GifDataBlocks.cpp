// Copying one image's data sub-blocks out of the input, so the decoder works on memory and
// never on the (possibly buffered file) input itself.
#include "GifLzw.h"

void CollectImageDataBlocks(const TIOTable& IO, TIOHandle Handle, TGifDataBlocks& Dest) {
  const int32_t InputSize = MeasureInput(IO, Handle);
  uint8_t Byte = 0;
  if (IO.Read(Handle, &Byte, 1) != 1) return;
  Dest.push_back(Byte); // minimum code size
  while (IO.Tell(Handle) < InputSize) {
    uint8_t Length = 0;
    if (IO.Read(Handle, &Length, 1) != 1) break;
    Dest.push_back(Length);
    if (Length == 0) break;
    const size_t Start = Dest.size();
    Dest.resize(Start + Length);
    // A file cut inside a sub-block: keep only what was there.
    const int32_t Got = IO.Read(Handle, Dest.data() + Start, Length);
    Dest.resize(Start + size_t(Got > 0 ? Got : 0));
  }
}
