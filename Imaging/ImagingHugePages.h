// An allocator for buffers of megabytes that asks for huge pages where the system grants them on
// request (Linux's transparent huge pages in "madvise" mode, Debian's default). A buffer of
// ordinary 4 KiB pages takes one page fault per page on first touch; on virtual machines those
// faults cost more than the work the program then does on the memory. Smaller blocks, and
// systems without the request, get ordinary memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

constexpr size_t HugePageSize = size_t(2) << 20;

// Advises the whole huge pages inside Block (Bytes long) to be huge pages. The parts before the
// first and after the last boundary keep small pages, so the memory in use is no larger than
// asked for, and pages never touched (of a block from calloc, say) stay unused. Advice only;
// failure leaves ordinary pages.
inline void AdviseHugePages(void* Block, size_t Bytes) {
#if defined(MADV_HUGEPAGE)
  const uintptr_t Start = (reinterpret_cast<uintptr_t>(Block) + HugePageSize - 1) & ~(HugePageSize - 1);
  const uintptr_t End = (reinterpret_cast<uintptr_t>(Block) + Bytes) & ~(HugePageSize - 1);
  if (End > Start) madvise(reinterpret_cast<void*>(Start), End - Start, MADV_HUGEPAGE);
#else
  (void)Block;
  (void)Bytes;
#endif
}

// Memory for Bytes (at least HugePageSize) aligned to a huge page and advised to use them; freed
// with std::free. Raises std::bad_alloc when there is none.
inline void* AllocateHugePages(size_t Bytes) {
  void* Block = nullptr;
  if (posix_memalign(&Block, HugePageSize, Bytes) != 0) throw std::bad_alloc();
  AdviseHugePages(Block, Bytes);
  return Block;
}

template <typename T>
struct THugePageAllocator {
  using value_type = T;

  THugePageAllocator() = default;
  template <typename U>
  THugePageAllocator(const THugePageAllocator<U>&) noexcept {}

  T* allocate(size_t Count) {
    const size_t Bytes = Count * sizeof(T); // the container keeps Count within max_size()
    if (Bytes < HugePageSize) return static_cast<T*>(::operator new(Bytes));
    return static_cast<T*>(AllocateHugePages(Bytes));
  }

  void deallocate(T* Block, size_t Count) noexcept {
    if (Count * sizeof(T) < HugePageSize)
      ::operator delete(Block);
    else
      std::free(Block);
  }

  template <typename U>
  bool operator==(const THugePageAllocator<U>&) const noexcept {
    return true;
  }
};
