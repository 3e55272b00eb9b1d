// sim_cell.h: SimCell, the compact fixed-size record of one simulation cell.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "core/cell/cell_kind.h"
#include "core/net_id.h"

namespace tesvori {

// A net list of a word-level cell: a run of the design's net pool.
struct NetSpan {
  uint32_t offset = 0;
  uint32_t size = 0;
};

// Parameter flags of a cell (which ones a kind uses is the kind's business).
enum : uint8_t {
  kFlagSigned = 1,
  kFlagClkPolarity = 2,
  kFlagEnPolarity = 4,
  kFlagArstPolarity = 8,   // Adffe
  kFlagAloadPolarity = 8,  // Aldff
};

// Edge memory of the flip-flops: the levels seen at the cell's previous evaluation.
enum : uint8_t {
  kStatePrevClk = 1,
  kStatePrevAsync = 2,  // prev_arst (Adffe) or prev_aload (Aldff)
};

// One simulation cell. Trivially copyable; 44 bytes. Single-bit kinds keep their nets in
// slots[], inputs in pin order, outputs last. Word-level kinds keep NetSpans (offset, size
// pairs into the design's pool) and single nets in slots[], in the layout their family
// header documents. The only part that changes after construction is `state`.
struct SimCell {
  CellKind kind{};
  uint8_t flags = 0;
  uint8_t state = 0;
  // Set after construction when some net of the cell lies outside the net store: such a
  // cell is evaluated by the checked path, which fails at exactly the point where the
  // first out-of-range net is reached. All other cells skip every range check.
  uint8_t needs_range_check = 0;
  uint32_t slots[10] = {};

  NetSpan span(int slot) const { return NetSpan{slots[slot], slots[slot + 1]}; }
  void set_span(int slot, NetSpan s) {
    slots[slot] = s.offset;
    slots[slot + 1] = s.size;
  }
};
static_assert(std::is_trivially_copyable_v<SimCell>);
static_assert(sizeof(SimCell) == 44);

// Storage that cells of one design share: net lists of word-level cells and the reset
// bits of $adffe (packed 32 to a word). Owned by the design, filled at construction.
struct CellPool {
  std::vector<uint32_t> words;

  NetSpan add(std::span<const uint32_t> values) {
    NetSpan s{static_cast<uint32_t>(words.size()), static_cast<uint32_t>(values.size())};
    words.insert(words.end(), values.begin(), values.end());
    return s;
  }
  std::span<const uint32_t> view(NetSpan s) const { return {words.data() + s.offset, s.size}; }
};

}  // namespace tesvori
