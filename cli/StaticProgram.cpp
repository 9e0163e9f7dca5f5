// Part of the tessary program when it is linked statically: it loads no shared library, so PNGs
// are inflated by zlib instead of ISA-L.
#include "png/IsalInflate.h"

namespace ImagingNetworkGraphics {

const TIsalInflate* IsalInflate() { return nullptr; }

} // namespace ImagingNetworkGraphics
