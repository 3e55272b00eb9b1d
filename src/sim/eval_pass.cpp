// eval_pass.cpp: the evaluation pass, the settle loop, and the per-design preparation of
// the cell array.
#include "sim/eval_pass.h"

#include <algorithm>

#include "core/cell/cell_kind.h"
#include "core/cell/cell_nets.h"
#include "core/cell/simlib/word_cells.h"
#include "sim/cell_eval.h"

namespace tesvori {

uint64_t auto_poll_interval(size_t num_cells) {
  return std::clamp<uint64_t>((uint64_t{1} << 22) / std::max<size_t>(num_cells, 1), 1, 4096);
}

void eval_cells(std::span<SimCell> cells, EvalContext& ctx) {
  NetStore& store = ctx.store;
  store.begin_pass();
  for (SimCell& cell : cells) {
    if (cell.needs_range_check) [[unlikely]]
      eval::eval_checked_cell(cell, ctx);
    else
      eval::eval_unchecked_cell(cell, store, ctx);
  }
  // This schedule reads no change log; an emptied one does not overflow.
  store.clear_change_log();
}

uint64_t settle_pass_limit(size_t num_cells) { return 2 * uint64_t{num_cells} + 1000; }


void reset_edge_memory(std::span<SimCell> cells) {
  for (SimCell& cell : cells) {
    if (!is_flip_flop(cell.kind)) continue;
    if (kCellFamily[static_cast<size_t>(cell.kind)] == CellFamily::Word)
      reset_word_edge_memory(cell);
    else  // the single-bit flip-flops all have an active-high clock: "inactive" is 0
      cell.state = static_cast<uint8_t>(cell.state & ~kStatePrevClk);
  }
}

void mark_checked_cells(std::span<SimCell> cells, const CellPool& pool, size_t num_nets) {
  for (SimCell& cell : cells) cell.needs_range_check = cell_nets_in_range(cell, pool, num_nets) ? 0 : 1;
}

}  // namespace tesvori
