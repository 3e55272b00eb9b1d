// mark_bitsets.h: the event schedule's bitsets over the cells, laid out in one block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/zeroed_array.h"

namespace tesvori {

// A fixed number of zeroed bitsets of `words` words each, in one page-aligned block. Each
// starts kStaggerBytes further into its page than the one before (the first about half that far
// from the page's start, where the store's page-aligned tables begin), whatever the size: a
// pass reads one bitset at the word it scans while it marks the others at nearby words,
// and bitsets whose starts lay a multiple of 4 KiB apart (as the allocator may place them)
// made those reads wait on unrelated stores, a cost that came and went with the heap.
class MarkBitsets {
 public:
  static constexpr size_t kCount = 3;
  static constexpr size_t kPageBytes = 4096;
  static constexpr size_t kStaggerBytes = 21 * 64;  // a third of a page, in cache lines

  MarkBitsets() = default;

  // Throws std::bad_alloc when memory runs out.
  explicit MarkBitsets(size_t words) {
    const size_t bytes = (words * sizeof(uint64_t) + kPageBytes - 1) / kPageBytes * kPageBytes;
    stride_ = (bytes + kStaggerBytes) / sizeof(uint64_t);
    auto block = ZeroedArray<uint64_t>::allocate(kFirstWord + stride_ * kCount);
    if (!block) throw std::bad_alloc();
    block_ = std::move(*block);
  }

  // Bitset k (below kCount); stays where it is when the MarkBitsets is moved.
  uint64_t* get(size_t k) const { return block_.get() + kFirstWord + k * stride_; }

 private:
  static constexpr size_t kFirstWord = kStaggerBytes / 2 / 64 * 64 / sizeof(uint64_t);  // on a cache line

  ZeroedArray<uint64_t> block_;
  size_t stride_ = 0;  // in words
};

}  // namespace tesvori
