/*
 * Finds ISA-L's inflate entry points in its shared library at run time when the build names that
 * library; otherwise it always returns nullptr.
 */
#include "png/IsalInflate.h"

#ifdef TESSARY_ISAL_SONAME
#include <dlfcn.h>
#include <isa-l/igzip_lib.h>

#include <type_traits>
#endif

namespace ImagingNetworkGraphics {

#ifdef TESSARY_ISAL_SONAME
namespace {

// The header's signatures must match the table's.
static_assert(std::is_same_v<decltype(&isal_inflate_init), decltype(TIsalInflate::Init)>);
static_assert(std::is_same_v<decltype(&isal_inflate), decltype(TIsalInflate::Inflate)>);

const TIsalInflate* LoadIsal() {
  // Kept loaded for the life of the process.
  void* Library = dlopen(TESSARY_ISAL_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!Library) return nullptr;
  // One static table serves every caller; it is reported only when both symbols were found.
  static TIsalInflate Entries{};
  Entries.Init = reinterpret_cast<decltype(TIsalInflate::Init)>(dlsym(Library, "isal_inflate_init"));
  Entries.Inflate = reinterpret_cast<decltype(TIsalInflate::Inflate)>(dlsym(Library, "isal_inflate"));
  return Entries.Init && Entries.Inflate ? &Entries : nullptr;
}

} // namespace

const TIsalInflate* IsalInflate() {
  // Resolved once, in a thread-safe way, on the first call; a failure is cached too, so dlopen is
  // never retried.
  static const TIsalInflate* const Loaded = LoadIsal();
  return Loaded;
}
#else
const TIsalInflate* IsalInflate() { return nullptr; }
#endif

} // namespace ImagingNetworkGraphics
