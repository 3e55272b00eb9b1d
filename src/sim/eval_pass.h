// eval_pass.h: the evaluation pass over a design's cells, the settle loop around it, and
// the per-design preparation of the cell array (range marks, edge-memory reset).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/cell/eval_context.h"
#include "core/cell/sim_cell.h"
#include "core/net_store.h"
#include "core/result.h"
#include "core/sim_error.h"

namespace tesvori {

// Lets a caller stop a long settle (Ctrl-C from Python). `poll` is called between passes,
// at most every `poll_interval` passes (0: an interval chosen from the design's size, so
// that polls come every few milliseconds); returning false ends the settle with
// SimError::interrupted(). A null `poll` is never called.
struct SettleHooks {
  bool (*poll)(void* user) = nullptr;
  void* user = nullptr;
  uint32_t poll_interval = 0;
};

// One pass: every cell once, in array order, each write visible at once to later cells.
// Fails with InternalFailure only through cells marked `needs_range_check` (and the word-level
// kinds' own failures). This full pass is the reference that the event-driven schedule
// (event_schedule.h) reproduces exactly.
void eval_cells(std::span<SimCell> cells, EvalContext& ctx);

// The polls' interval when the hooks leave it to the design's size: about 2^22 cell
// evaluations (a few milliseconds) between polls, at most 4096 passes.
uint64_t auto_poll_interval(size_t num_cells);

// The most passes settle makes: far above what any design that settles needs (a
// combinational path through every cell needs one pass per cell).
uint64_t settle_pass_limit(size_t num_cells);

// The settle loop of both schedules, around their passes: clear the changed flag, make
// one pass, stop after the first pass that made no counted write, at the pass limit, or
// when the poll says so (polled between passes, never after the last one).
template <class Pass>
Status<SimError> settle_loop(size_t num_cells, NetStore& store, const SettleHooks& hooks, Pass&& pass) {
  const uint64_t limit = settle_pass_limit(num_cells);
  const uint64_t interval = hooks.poll_interval ? hooks.poll_interval : auto_poll_interval(num_cells);
  uint64_t passes = 0;
  uint64_t until_poll = interval;
  for (;;) {
    store.clear_changed();
    pass();
    ++passes;
    if (!store.changed()) return ok_status<SimError>();
    if (passes >= limit) return err(SimError::not_settled(passes));
    if (hooks.poll && --until_poll == 0) {
      until_poll = interval;
      if (!hooks.poll(hooks.user)) return err(SimError::interrupted());
    }
  }
}

// The design's reset of flip-flop edge memory: every clock (and asynchronous input)
// taken as inactive. Touches neither the store nor any other cell.
void reset_edge_memory(std::span<SimCell> cells);

// Sets `needs_range_check` on every cell that names a net at or beyond num_nets (and clears it on
// the others), so that only those cells pay for range checks. Call once after the cells
// and the store are made.
void mark_checked_cells(std::span<SimCell> cells, const CellPool& pool, size_t num_nets);

}  // namespace tesvori
