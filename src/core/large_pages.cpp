// large_pages.cpp: the hints of large_pages.h, through madvise.
#include "core/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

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

void* map_zeroed(size_t bytes) {
  constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  if (bytes < kLargePageBytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, kFlags, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
  }
  // A block more than asked for, then the parts before the first block and past the
  // table given back.
  if (bytes > SIZE_MAX - kLargePageBytes) return nullptr;
  void* p = ::mmap(nullptr, bytes + kLargePageBytes, PROT_READ | PROT_WRITE, kFlags, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(p);
  const uintptr_t start = (base + kLargePageBytes - 1) & ~(uintptr_t{kLargePageBytes} - 1);
  const size_t end_slack = kLargePageBytes - (start - base);
  if (start != base) ::munmap(p, start - base);
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  if (end_slack != 0) ::munmap(reinterpret_cast<void*>(start + (bytes + page - 1) / page * page), end_slack);
  (void)::madvise(reinterpret_cast<void*>(start), bytes / kLargePageBytes * kLargePageBytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

}  // namespace tesvori
