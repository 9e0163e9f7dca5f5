// ISA-L's inflate, loaded from its shared library the first time a PNG is read: runs that never
// inflate (a GIF made into a sheet) do not pay for loading it.
#pragma once

struct inflate_state;

namespace ImagingNetworkGraphics {

struct TIsalInflate {
  void (*Init)(inflate_state* State);
  int (*Inflate)(inflate_state* State);
};

// The library's entry points, or nullptr when the build or the system has no ISA-L (zlib then
// inflates). Safe to call from several threads. Defined in a library of its own, ImagingIsal: a
// program linked statically defines it instead, returning nullptr, since a shared library
// loaded into it would bring a second C library along.
const TIsalInflate* IsalInflate();

} // namespace ImagingNetworkGraphics
