// mark_scan.h: finding the next marked word of a bitset over the cells, where most words
// are empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/attributes.h"

namespace tesvori {

// The first word at or after `w` (below `end`) with a bit set, or `end`. Empty stretches
// cost one test per eight words (one cache line), which the compiler can do in vector
// registers, so a pass that visits few cells no longer pays one branch per word of the
// array.
TESVORI_ALWAYS_INLINE size_t next_marked_word(const uint64_t* marks, size_t w, size_t end) {
  if (w < end && marks[w] != 0) return w;
  for (; w + 8 <= end; w += 8) {
    const uint64_t any = (marks[w] | marks[w + 1]) | (marks[w + 2] | marks[w + 3]) | (marks[w + 4] | marks[w + 5]) |
                         (marks[w + 6] | marks[w + 7]);
    if (any != 0) break;
  }
  while (w < end && marks[w] == 0) ++w;
  return w;
}

}  // namespace tesvori
