// large_pages.h: asking the kernel to back a large table with 2 MiB pages, so that a
// million-cell design's scattered reads do not each miss the TLB.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tesvori {

// The table, which is written already, moved onto large pages where the kernel can (the
// whole 2 MiB blocks within it): a hint, which changes nothing but speed and is ignored
// where the kernel has no such pages. Only for tables that are dense: the blocks become
// resident whole.
void use_large_pages(const void* data, size_t bytes);

template <class T, class A>
void use_large_pages(const std::vector<T, A>& table) {
  use_large_pages(table.data(), table.size() * sizeof(T));
}

// A zeroed anonymous mapping of `bytes` for a table that is written as it is used,
// possibly sparsely (no swap reserved); nullptr when it cannot be made. One of a
// large-page block or more starts on a block, and the pages that get written come as
// large pages (each touched block becomes resident whole, which a table of a few used
// entries pays at most once per block). munmap(data, bytes) releases it.
void* map_zeroed(size_t bytes);

inline constexpr size_t kLargePageBytes = size_t{2} << 20;

}  // namespace tesvori
