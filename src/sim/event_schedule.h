// event_schedule.h: the event-driven schedule of the evaluation pass: which cells a pass
// visits, and the fanout lists and marks that decide it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/cell/eval_context.h"
#include "core/cell/sim_cell.h"
#include "core/net_store.h"
#include "core/result.h"
#include "core/sim_error.h"
#include "sim/eval_pass.h"

namespace tesvori {

// Settles exactly as the full pass (eval_pass.h) does, pass for pass and write for write,
// while visiting only the cells that may change something. The rules are stated where
// the pass is defined (event_schedule.cpp). The schedule belongs to one design: it is
// built from that design's cells, and every change of the design's nets must reach the
// store's change log, which it reads.
class EventSchedule {
 public:
  EventSchedule() = default;

  // The fanout of every net of the store, from the cells' connections; every cell marked.
  // Makes the store's change log room for the most writes that one cell can make.
  // Throws std::bad_alloc when memory runs out.
  static EventSchedule build(std::span<const SimCell> cells, const CellPool& pool, NetStore& store);

  // Takes the nets in the store's change log (writes from outside since the last settle),
  // then makes passes as settle() of eval_pass.h does. Adds one to `evaluations` per
  // visited cell.
  Status<SimError> settle(std::span<SimCell> cells, EvalContext& ctx, const SettleHooks& hooks,
                          uint64_t& evaluations);

  // Every cell visited in the next pass: for changes that the change log cannot tell
  // (edge memory reset, a switch of schedule).
  void mark_all() { all_marked_ = true; }

 private:
  // The cells to mark when a net changes: fanout_cells_[begin, in_pass_end) after a write
  // by a cell of the pass, [begin, next net's begin) after a write from outside.
  struct NetFanout {
    uint32_t begin = 0;
    uint32_t in_pass_end = 0;
  };

  void take_outside_changes(NetStore& store);
  void pass(std::span<SimCell> cells, EvalContext& ctx, uint64_t& evaluations);
  void take_cell_changes(uint32_t cell, NetStore& store);
  void mark_from(uint32_t cell);

  std::vector<NetFanout> fanout_;  // one per net, and one past the last
  std::vector<uint32_t> fanout_cells_;
  std::vector<uint32_t> checked_cells_;
  std::vector<uint64_t> now_;   // the marks of the pass under way (and of the next settle's first pass)
  std::vector<uint64_t> next_;  // the marks of the pass after it
  size_t num_cells_ = 0;
  bool all_marked_ = true;
};

}  // namespace tesvori
