// event_schedule.h: the event-driven schedule of the evaluation pass: which cells a pass
// visits, and the fanout lists and marks that decide it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <bit>
#include <span>
#include <utility>
#include <vector>

#include "core/cell/eval_context.h"
#include "core/cell/simlib/word_cells.h"
#include "core/cell/sim_cell.h"
#include "core/internal_failure.h"
#include "core/zeroed_array.h"
#include "core/net_store.h"
#include "core/result.h"
#include "core/sim_error.h"
#include "sim/eval_pass.h"
#include "sim/mark_bitsets.h"
#include "sim/mark_scan.h"

namespace tesvori {

// Settles exactly as the full pass (eval_pass.h) does, pass for pass and write for write,
// while visiting only the cells that may change something. The rules are stated where
// the pass is defined (event_schedule.cpp). The schedule belongs to one design: it is
// built from that design's cells, and every change of the design's nets must reach the
// store's change log, which it reads.
class EventSchedule {
 public:
  EventSchedule() = default;

  // From this many cells (16 MiB of visit records, far beyond the caches) a pass asks for
  // the records of its next marked word ahead, which pays for the second scan that takes.
  static constexpr size_t kAheadFromCells = size_t{1} << 19;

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
  // (edge memory reset, a switch of schedule). Stores the edge memory it holds for the
  // cells, as materialize() does.
  void mark_all(std::span<SimCell> cells) {
    materialize(cells);
    all_marked_ = true;
  }

  // Stores into the cells the edge memory that the schedule holds for some flip-flops
  // (rule 5 in event_schedule.cpp), so that the cells say it themselves. Changes nothing
  // else; call it before anything reads the cells' edge memory from outside the schedule.
  void materialize(std::span<SimCell> cells);

  // What the waveform schedule (waveform_schedule.h) takes from this one: the marks of a
  // settle's first pass, made from the change log by the rules here, and the flip-flop
  // rules 5 and 6 around that pass.
  //
  // True when every flip-flop is one of rule 5 and no net has two driver pins.
  bool flops_clocked_from_outside() const { return flops_clocked_from_outside_; }
  bool single_driver_nets() const { return single_driver_nets_; }
  // True when the next settle begins with every cell marked (rule 1).
  bool every_cell_marked(const NetStore& store) const { return all_marked_ || store.change_log_overflowed(); }
  // Rules 1, 2, 5 and 6 before a settle: marks the first pass's cells and empties the log.
  void begin_settle(std::span<SimCell> cells, const CellPool& pool, NetStore& store) {
    if (cells.size() != num_cells_) internal_failure("the schedule was built for another cell array");
    now_clear_ = false;
    (void)take_outside_changes(cells, pool, store);
  }
  // Calls f(cell) for each cell marked for the first pass, in array order, and clears
  // the marks; f may not mark.
  template <class F>
  void take_first_pass_marks(F&& f) {
    for (uint32_t c : checked_cells_) set_mark_now(c);
    for (size_t w = next_marked_word(now_, 0, words_); w < words_; w = next_marked_word(now_, w + 1, words_))
      for (uint64_t bits = std::exchange(now_[w], 0); bits != 0; bits &= bits - 1)
        f(static_cast<uint32_t>(w * 64 + static_cast<unsigned>(std::countr_zero(bits))));
  }
  // After the first pass's flip-flops: as a completed pass, or one that failed at `at`.
  void first_pass_done(const NetStore& store) {
    if (!groups_taken_.empty() || first_pass_visits_all_) end_first_pass(store);
  }
  void first_pass_failed_at(std::span<SimCell> cells, const NetStore& store, uint32_t at) {
    first_pass_failed(cells, store, at);
  }
  // Whether rule 6 has flip-flops that sample the net (or have it as Q).
  bool has_samplers(NetId net) const {
    const NetFanout& f = fanout_[index_of_[net]];
    for (uint32_t p = f.begin; p < f.in_pass_end; ++p)
      if (fanout_cells_[p] & kSamplerFlag) return true;
    return false;
  }
  // Rule 6 for a net that a cell of the settle changed.
  void mark_samplers(NetId net) {
    const NetFanout& f = fanout_[index_of_[net]];
    for (uint32_t p = f.begin; p < f.in_pass_end; ++p) {
      const uint32_t e = fanout_cells_[p];
      if (e & kSamplerFlag) dirty_[(e & ~kSamplerFlag) >> 6] |= uint64_t{1} << (e & 63);
    }
  }

 private:
  void set_mark_now(uint32_t cell) { now_[cell >> 6] |= uint64_t{1} << (cell & 63); }
  // The cells to mark when a net changes: fanout_cells_[begin, in_pass_end) after a write
  // by a cell of the pass, [begin, next net's begin) after a write from outside.
  struct NetFanout {
    uint32_t begin = 0;
    uint32_t in_pass_end = 0;
  };
  static constexpr uint32_t kTargetShift = 30;
  static constexpr uint32_t kCellMask = (1u << kTargetShift) - 1;
  static constexpr uint32_t kToNext = 0, kToNow = 1, kToDirty = 2, kCompare = 3;
  static constexpr uint32_t kDynamicNet = 1u << 31;  // in an in-pass record's header

  // A flip-flop of rule 5 (event_schedule.cpp): its clock, and its asynchronous input,
  // change only between settles.
  enum class FlopForm : uint8_t {
    Filtered,     // single-bit, Q driven by it alone: visited at an edge only when Q changes
    DffFiltered,  // Dff, Q driven by it alone: the same
    Edge,         // single-bit or Dff, Q driven by others too: visited at every edge
    Adffe,        // visited when it loads D or the reset value
    Aldff,        // visited when it loads D or AD
  };
  struct ClockedFlop {
    // Filtered: the inputs it samples, in the order of its logic function's arguments
    // (in[1] net 0 when unused), its Q, and Q after an edge, bit in[0] + 2 in[1].
    struct Pins {
      NetId in[2];
      NetId q;
      uint8_t next_q;
    };
    // DffFiltered: where D and Q lie in the pool, and the pairs that an edge copies.
    struct Lists {
      uint32_t d, q, pairs;
    };
    uint32_t cell = 0;
    union {
      Pins pins;
      Lists lists;
    } by_form = {};
    Bit active = 1;  // the clock's active level
    FlopForm form = FlopForm::Edge;
    // The cell's, so that deciding a filtered one at an edge reads nothing of its SimCell
    // until it acts.
    CellKind kind{};
    uint8_t flags = 0;
  };
  static constexpr bool filtered(FlopForm form) {
    return form == FlopForm::Filtered || form == FlopForm::DffFiltered;
  }
  static constexpr NetId kNoNet = ~NetId{0};
  // Set on a fanout entry that names a flip-flop of rule 6 by its place in clocked_ (its
  // mark goes to dirty_).
  static constexpr uint32_t kSamplerFlag = 1u << 31;
  // The flip-flops of rule 5 with one clock and one asynchronous input (or none), nets
  // that no cell drives.
  struct ClockGroup {
    NetId clock = 0;
    NetId async = kNoNet;
    uint32_t begin = 0, end = 0;  // in clocked_, the filtered ones first, up to filtered_end
    uint32_t filtered_end = 0;
    bool any_active[2] = {};      // some flip-flop's clock is active at 0, at 1
    // Every flip-flop's edge memory is `level` (and `async_level`), whatever its cell
    // holds; the cell holds it when `lazy` is false.
    bool lazy = false;
    Bit level = 0;
    Bit async_level = 0;
    // The settle under way, between its start and the end of its first pass: the group
    // was taken, and what it held before.
    bool taken = false;
    bool was_lazy = false;
    Bit old_level = 0;
    Bit old_async_level = 0;
  };
  // How the pass visits a cell (none checked): a truth table over at most four nets (a
  // narrow single-bit cell, or a small word-level one; nets in the store), from its record
  // alone; a single-bit cell of one output and up to nine inputs from its SimCell's wide
  // table, and a single-bit flip-flop by its rule, each one write followed from the
  // record; a word-level cell by its rule, selected once (`rule`); every other cell by
  // its rule, through the dispatch of the full pass. These last two have their writes
  // followed through the change log.
  enum class VisitForm : uint8_t { ByRule, Table, Wide, FlipFlop, Word };
  // Half a cache line, so that a table visit touches one line and nothing of the SimCell.
  struct alignas(32) VisitRecord {
    union {
      NetId in[4] = {};  // Table
      WordRule rule;     // Word
    };
    NetId out = 0;
    // out's record in in_pass_fanout_; for a Word cell, a record whose marks stand for
    // those of all its outputs, or 0.
    uint32_t out_fanout = 0;
    uint16_t truth = 0;  // bit i: the output for the inputs of index i
    VisitForm form = VisitForm::ByRule;
  };
  // A Table visit's record in 16 bytes, a quarter of a cache line, for designs whose net
  // numbers fit 16 bits: the pass's commonest read then misses the first-level cache half
  // as often. out_fanout is kNotTable for a cell visited from its VisitRecord.
  struct alignas(16) ShortRecord {
    uint16_t in[4] = {};
    uint16_t out = 0;
    uint16_t truth = 0;
    uint32_t out_fanout = 0;
  };
  static_assert(sizeof(ShortRecord) == 16);
  static constexpr uint32_t kNotTable = 1u << 31;
  class Builder;
  ClockedFlop clocked_flop(const SimCell& c, uint32_t index, const CellPool& pool,
                           const std::vector<uint8_t>& pins) const;
  // Rules 1, 2, 5 and 6 before a settle; false when it marked nothing for the first pass.
  bool take_outside_changes(std::span<SimCell> cells, const CellPool& pool, NetStore& store);
  bool take_clock_change(std::span<SimCell> cells, const NetStore& store, uint32_t index, bool& marked);
  void take_filtered_edges(std::span<SimCell> cells, const CellPool& pool, const NetStore& store);
  void end_first_pass(const NetStore& store);
  void first_pass_failed(std::span<SimCell> cells, const NetStore& store, uint32_t at);
  void pass(std::span<SimCell> cells, EvalContext& ctx, uint64_t& evaluations);
  // kAhead: the visit records of the next marked word are fetched ahead (kAheadFromCells).
  template <bool kTrack, bool kShort, bool kAhead>
  uint64_t visit_marked(std::span<SimCell> cells, EvalContext& ctx, uint32_t& at);
  // The bitsets a fanout entry's target names (kToNext ...); kCompare is decided first.
  using MarkTargets = std::array<uint64_t*, 3>;
  MarkTargets mark_targets() { return {next_, now_, dirty_}; }
  void take_net_change(uint32_t cell, uint32_t at, const MarkTargets& marks);
  void take_cell_changes(std::span<SimCell> cells, uint32_t cell, NetStore& store);
  void mark_from(std::span<SimCell> cells, uint32_t cell);

  // Per net of the store its number in the tables below (0: no cell names it).
  ZeroedArray<uint32_t> index_of_;
  std::vector<NetFanout> fanout_;  // one per net number, and one past the last
  std::vector<uint32_t> fanout_cells_;
  std::vector<VisitRecord> visit_;
  std::vector<ShortRecord> short_visit_;  // empty when the design's numbers do not fit
  // fanout_cells_[begin, in_pass_end) again, as the pass reads it: per net number its
  // record's place in in_pass_fanout_ (event_schedule.cpp, in_pass_marks). Each entry is
  // a cell with its mark's target in the top two bits (kToNext ...).
  std::vector<uint32_t> in_pass_at_;
  std::vector<uint32_t> in_pass_fanout_;
  // Rule 5: the flip-flops, by group; per net the groups it clocks or resets (loads):
  // net_groups_[net_groups_begin_[n], net_groups_begin_[n + 1]).
  std::vector<ClockedFlop> clocked_;
  std::vector<ClockGroup> groups_;
  std::vector<uint32_t> net_groups_begin_;
  std::vector<uint32_t> net_groups_;
  std::vector<uint32_t> groups_taken_;  // the groups taken before the settle under way
  bool first_pass_visits_all_ = false;  // the settle under way visits every cell in its first pass
  std::vector<uint32_t> checked_cells_;
  // Bitsets over the cells, with one word more that no scan reads (padding marks go there):
  // the marks of the pass under way (and of the next settle's first pass), those of the
  // pass after it, and (over clocked_) rule 6's filtered flip-flops to decide at their next
  // edge. Each pass swaps now_ and next_.
  MarkBitsets marks_;
  uint64_t* now_ = nullptr;
  uint64_t* next_ = nullptr;
  uint64_t* dirty_ = nullptr;
  size_t num_cells_ = 0;
  size_t words_ = 0;  // the words of now_ and next_ that hold cells
  bool all_marked_ = true;
  bool now_clear_ = false;  // now_ known to hold no mark (set by a settle that ended so)
  bool flops_clocked_from_outside_ = false;
  bool single_driver_nets_ = false;
};

}  // namespace tesvori
