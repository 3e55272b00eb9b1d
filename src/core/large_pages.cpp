// large_pages.cpp: the hints of large_pages.h, through madvise.
#include "core/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

// Since Linux 6.1: collapse the pages of a range into large pages now, not in the
// background; older kernels refuse it, which leaves the table as it was.
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

namespace tesvori {

namespace {

// The whole large-page blocks within [data, data + bytes), as a start and a length (0
// when there is none).
std::pair<uintptr_t, size_t> whole_blocks(const void* data, size_t bytes) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (begin + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  const uintptr_t end = (begin + bytes) & ~(kLargePageBytes - 1);
  return end > first ? std::pair{first, static_cast<size_t>(end - first)} : std::pair{first, size_t{0}};
}

}  // namespace

void use_large_pages(const void* data, size_t bytes) {
  const auto [first, length] = whole_blocks(data, bytes);
  if (length == 0) return;
  void* p = reinterpret_cast<void*>(first);
  if (::madvise(p, length, MADV_HUGEPAGE) != 0) return;
  (void)::madvise(p, length, MADV_COLLAPSE);
}

void allow_large_pages(void* data, size_t bytes) {
  const auto [first, length] = whole_blocks(data, bytes);
  if (length != 0) (void)::madvise(reinterpret_cast<void*>(first), length, MADV_HUGEPAGE);
}

}  // namespace tesvori
