// event_schedule.cpp: the event-driven pass: the fanout lists built once from the cells,
// the marks, and the pass that visits only marked cells.
#include "sim/event_schedule.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <string>

#include "core/cell/cell_kind.h"
#include "core/cell/simlib/mux_ops.h"
#include "core/cell/simlib/word_access.h"
#include "core/cell/simlib/word_cells.h"
#include "core/cell/simlib/word_flip_flops.h"
#include "core/cell/single_bit_cell.h"
#include "core/internal_failure.h"
#include "core/large_pages.h"
#include "sim/cell_eval.h"
#include "sim/mark_scan.h"
#include "core/cell/cell_nets.h"

namespace tesvori {

// The event-driven pass
// =====================
//
// A pass visits, in array order, only the marked cells, and evaluates each as the full
// pass does. Every cell it leaves out would, evaluated there, write nothing and record
// the edge levels it already holds. So the two schedules make the same writes in the same
// order, pass for pass; the settle loop's test, "the pass made no counted write", ends
// both at the same pass, and every count and every intermediate value is the same.
//
// Why a cell that is not marked has nothing to do:
// - A combinational cell, once evaluated, has written its function of its inputs to its
//   outputs (or an output is stuck). That holds until an input changes, or an output net
//   is changed by something else (another driver, a port write, a stick), or an output is
//   unstuck. Each of these marks the cell (rules 2 and 3).
// - A flip-flop writes only at an edge of its clock, asynchronous reset or load, and an
//   edge is a level that differs from the edge memory. Evaluated while those nets keep the
//   level it recorded, it writes nothing and records the same levels: DFFHQN, GateDffP and
//   Dff write only at a clock edge; GateSdffPp0 reads R and D only at a clock edge; Adffe
//   writes the reset value at an ARST edge or a clock edge under ARST, and D only at a
//   clock edge, where alone it reads EN; Aldff writes AD or D only at a clock or ALOAD
//   edge. So D, AD, EN and R are no reason to visit it, and neither is a change of Q by
//   another driver: a flip-flop never restores its output between edges.
//
// Which nets a cell reads (its fanout entries as a reader): every input pin of a
// single-bit combinational cell; every net of A, B and S of a word-level combinational
// cell; of a flip-flop only CLK, and ARST (Adffe) or ALOAD (Aldff). Which it drives: every
// output pin, the whole Y (or Q) list even where a rule writes only part of it.
//
// The rules (over-marking is always safe, a missing mark is a wrong result):
// 1. Every cell is marked after construction, after the design's reset (edge memory and
//    every net changed), after a switch of schedule, when the change log overflowed, and
//    for the next settle when an exception left a pass.
// 2. Before each settle, for each net logged since the last pass (port writes, the clock
//    and reset edges of the cycle loops, stick, unstick): every cell that reads it and
//    every cell that drives it (an unstuck or overwritten output must be written again).
//    These marks are for the settle's first pass.
// 3. After each visited cell c, for each net that its counted writes changed: every cell
//    that reads it; and when the net has two or more driver pins (every cell's output pins
//    counted, with multiplicity, flip-flops' Q included), every combinational cell that
//    drives it, c too: another driver must write its value again, and a cell with two
//    outputs on one net has overwritten its own first output. A cell marked by c that
//    stands after c is visited later in this pass, as the full pass would reach it after
//    the write; one at or before c (c itself: a cell that reads its own output) in the
//    next pass.
// 4. Cells that name a net outside the store (`needs_range_check`) are marked in every pass, so that
//    their InternalFailure comes at exactly the pass and point of the full pass.
// 5. A flip-flop whose clock no cell drives (DFFHQN, GateDffP, GateSdffPp0, Dff; Adffe and
//    Aldff when no cell drives ARST or ALOAD either; none checked) sees those nets change
//    only between settles, and their levels stay put for the whole settle. Such flip-flops
//    are not readers of those nets. When one of them is logged before a settle (rule 2),
//    each flip-flop of the group (same clock, same asynchronous input) is decided at once,
//    from the values that its first pass will sample (the values at the pass's start are
//    those before it): if its evaluation would write (a single-bit one or a Dff whose Q no
//    other cell drives: at a clock edge with Q not stuck and differing from Next(D); the
//    others: at any clock edge, and Adffe at an ARST edge, Aldff at an ALOAD edge), it is
//    marked for the first pass and evaluated there by its rule; otherwise its evaluation
//    would only record the levels. That is the same for all of them: after the first pass
//    every flip-flop of the group has its nets' levels as edge memory. The schedule keeps
//    those levels for the group instead of storing them into each cell ("lazy"), so an
//    edge at which no flip-flop of the group can act costs nothing per flip-flop, and it
//    stores them into the cells only when something reads them there: a visit that rule 5
//    does not foresee (rule 1), an exception in the first pass (which leaves the
//    flip-flops after the failing cell with their old memory, as in the full pass), or a
//    look from outside (materialize). Visiting such a flip-flop anyway is harmless: it
//    does what the full pass does and records the same levels.
// 6. The filtered flip-flops of rule 5 (Q driven by them alone) are decided at an edge
//    only when "dirty": when a net they sample or their Q changed (a counted write, a
//    stick or unstick) since they were last decided at an edge, or rule 1 came between.
//    One that is clean was found with Q = Next(D), or Q stuck, when last decided (had it
//    written, its own write would have made it dirty), and none of those nets moved since,
//    so it would not write now either. The nets mark it in a bitset of its own, by its
//    place among the flip-flops of rule 5 (so that a group's are one range of it),
//    through flagged entries of their fanout lists.
//
// How a cell is visited: a narrow single-bit cell (one output, at most four inputs) from
// its visit record (a short one where net numbers fit 16 bits), a truth table over its
// input nets; so is a word-level combinational
// cell with one output net and at most four input nets, whose table the schedule takes
// from the cell's own rule at construction (and only when that rule writes the output for
// every combination). Every other cell by its rule, through its SimCell. A word-level
// cell whose output nets all have the same marks of rule 3 (one driver each, the same
// readers: a word read whole by the next word) marks them once when any of them changed.
//
// Tie cells have no input: rule 1 runs them once, and rules 2 and 3 again as drivers.

namespace {

void sort_unique(std::vector<NetId>& nets) {
  // Nearly every list is the few pins of one cell, which an insertion sort orders faster
  // than std::sort sets out.
  if (nets.size() <= 16) {
    for (size_t i = 1; i < nets.size(); ++i) {
      NetId net = nets[i];
      size_t j = i;
      for (; j > 0 && nets[j - 1] > net; --j) nets[j] = nets[j - 1];
      nets[j] = net;
    }
  } else {
    std::sort(nets.begin(), nets.end());
  }
  nets.erase(std::unique(nets.begin(), nets.end()), nets.end());
}

// Every cell of [0, num_cells) marked (the words past them are not scanned).
void mark_every_cell(uint64_t* marks, size_t num_cells) {
  const size_t words = (num_cells + 63) / 64;
  std::fill(marks, marks + words, ~uint64_t{0});
  if (num_cells % 64 != 0) marks[words - 1] = (uint64_t{1} << (num_cells % 64)) - 1;
}

TESVORI_ALWAYS_INLINE void set_mark(uint64_t* marks, uint32_t cell) { marks[cell >> 6] |= uint64_t{1} << (cell & 63); }

// The single-bit flip-flops, visited only when their clock moved: straight to the rule.
// True when it changed Q (a logged write).
TESVORI_ALWAYS_INLINE bool visit_flip_flop(SimCell& c, NetStore& s) {
  switch (c.kind) {
    case CellKind::GateDffP: return eval::eval_d_flip_flop<eval::Unchecked, logic::GateDffP<Bit>>(c, s);
    case CellKind::DFFHQN: return eval::eval_d_flip_flop<eval::Unchecked, logic::DFFHQN<Bit>>(c, s);
    default: return eval::eval_sdff_flip_flop<eval::Unchecked, logic::GateSdffPp0<Bit>>(c, s);
  }
}

// One cell that is not an unchecked narrow one, as the full pass evaluates it (flip-flops
// here are always at a clock change, where the full pass too runs their rule).
TESVORI_NOINLINE void visit_other(SimCell& cell, NetStore& s, EvalContext& ctx) {
  if (cell.needs_range_check) [[unlikely]]
    return eval::eval_checked_cell(cell, ctx);
  const eval::FastForm form = eval::kFastForm[static_cast<size_t>(cell.kind)];
  switch (form.mode) {
    case eval::FastMode::Narrow:
      return s.write(cell.slots[form.out_slot], static_cast<Bit>((form.truth >> eval::narrow_index(cell, s)) & 1));
    case eval::FastMode::NarrowFlipFlop: return (void)visit_flip_flop(cell, s);
    case eval::FastMode::Wide: return eval::eval_wide_form(cell, s, form);
    case eval::FastMode::Word: return eval_word_cell(cell, ctx);
    case eval::FastMode::Rule: return eval::eval_unchecked_rule(cell, ctx);
  }
}



// A word-level combinational cell with one output net and at most four input nets (not
// among them) is a function of those inputs: its truth table over inputs[k] at bit k,
// found by evaluating the cell's own rule on every combination in a scratch store (left
// as it was found). Nothing when some combination leaves the output unwritten (a $mux
// selecting an empty list), so that the table always applies.
std::optional<uint16_t> word_truth_table(const SimCell& cell, const CellPool& pool, NetStore& scratch,
                                         const std::vector<NetId>& inputs, NetId out) {
  SimCell c = cell;  // the rules do not change a combinational cell, but take it mutable
  EvalContext ctx{scratch, pool};
  const uint32_t k = static_cast<uint32_t>(inputs.size());
  std::optional<uint16_t> truth = uint16_t{0};
  for (uint32_t index = 0; index < (1u << k) && truth; ++index) {
    for (uint32_t j = 0; j < k; ++j) scratch.stick_net(inputs[j], static_cast<Bit>((index >> j) & 1));
    Bit written[2];
    for (Bit before : {Bit{0}, Bit{1}}) {
      scratch.stick_net(out, before);
      scratch.unstick_net(out);
      eval_word_cell(c, ctx);
      written[before] = scratch.value(out);
    }
    if (written[0] != written[1]) truth.reset();  // not written: the output kept its value
    else if (written[0]) *truth |= static_cast<uint16_t>(1u << index);
  }
  // The positions past k repeat input 0 (or net 0), so their bits follow bit 0's.
  if (truth && k < 4) {
    const uint16_t base = *truth;
    for (uint32_t index = 0; index < 16; ++index) {
      const uint32_t reduced = k == 0 ? 0 : index & ((1u << k) - 1);
      if ((base >> reduced) & 1) *truth |= static_cast<uint16_t>(1u << index);
      else *truth &= static_cast<uint16_t>(~(1u << index));
    }
  }
  for (NetId n : inputs) scratch.stick_net(n, n == kConst1Net ? 1 : 0), scratch.unstick_net(n);
  scratch.stick_net(out, out == kConst1Net ? 1 : 0);
  scratch.unstick_net(out);
  scratch.stick_net(kConst0Net, 0);
  scratch.stick_net(kConst1Net, 1);
  scratch.clear_change_log();
  return truth;
}

}  // namespace

EventSchedule::ClockedFlop EventSchedule::clocked_flop(const SimCell& c, uint32_t index, const CellPool& pool,
                                                       const std::vector<uint8_t>& pins) const {
  ClockedFlop f;
  f.cell = index;
  f.kind = c.kind;
  f.flags = c.flags;
  if (kCellFamily[static_cast<size_t>(c.kind)] == CellFamily::Word) {
    f.active = (c.flags & kFlagClkPolarity) != 0;
    if (c.kind == CellKind::Adffe) {
      f.form = FlopForm::Adffe;
    } else if (c.kind == CellKind::Aldff) {
      f.form = FlopForm::Aldff;
    } else {
      // Dff: Q := D, pair by pair. Filtered when no other cell drives a net of Q and Q
      // names each net once.
      const NetSpan d = c.span(word::kSlotD), q = c.span(word::kSlotQ);
      bool alone = true;
      for (NetId n : pool.view(q)) alone = alone && pins[index_of_[n]] == 1;
      f.form = alone ? FlopForm::DffFiltered : FlopForm::Edge;
      f.by_form.lists = {d.offset, q.offset, std::min(d.size, q.size)};
    }
    return f;
  }
  // Fields: clk, d, q (DFFHQN: clk, d, qn) or c, r, d, q.
  const bool sdff = c.kind == CellKind::GateSdffPp0;
  ClockedFlop::Pins& p = f.by_form.pins;
  p = {{c.slots[1], sdff ? c.slots[2] : kConst0Net}, sdff ? c.slots[3] : c.slots[2], 0};
  for (uint32_t index_ab = 0; index_ab < 4; ++index_ab) {
    const Bit a = index_ab & 1, b = static_cast<Bit>(index_ab >> 1);
    const Bit v = c.kind == CellKind::GateDffP ? logic::GateDffP<Bit>(a)
                  : c.kind == CellKind::DFFHQN ? logic::DFFHQN<Bit>(a)
                                               : logic::GateSdffPp0<Bit>(a, b);
    p.next_q |= static_cast<uint8_t>(v << index_ab);
  }
  f.form = pins[index_of_[p.q]] == 1 ? FlopForm::Filtered : FlopForm::Edge;
  return f;
}

// The schedule's tables, one step per rule, from the cells' connections. The steps run in
// the order of build() and hand on what they counted in the members below.
class EventSchedule::Builder {
 public:
  Builder(EventSchedule& s, std::span<const SimCell> cells, const CellPool& pool, NetStore& store)
      : s_(s), cells_(cells), pool_(pool), store_(store), num_nets_(store.num_nets()) {}

  // The marks' bitsets.
  void bitsets() {
    // Cell indices leave the top two bits free for the marks' targets.
    if (cells_.size() >= (size_t{1} << kTargetShift)) throw std::bad_alloc();
    s_.num_cells_ = cells_.size();
    s_.words_ = (cells_.size() + 63) / 64;
    // One word more, never scanned: the padding of the fanout lists marks a cell there.
    s_.marks_ = MarkBitsets(s_.words_ + 1);
    s_.now_ = s_.marks_.get(0);
    s_.next_ = s_.marks_.get(1);
    s_.dirty_ = s_.marks_.get(2);
    padding_ = static_cast<uint32_t>(s_.words_ * 64);
  }

  // The nets that cells name get numbers of their own, 1 up; every per-net table is of
  // those, so that a netlist naming a huge net number costs no more than one naming few.
  void number_nets() {
    auto index = ZeroedArray<uint32_t>::allocate(num_nets_);
    if (!index) throw std::bad_alloc();
    s_.index_of_ = std::move(*index);
    auto assign = [&](NetId n) {
      if (n < num_nets_ && s_.index_of_[n] == 0) s_.index_of_[n] = num_ids_++;
    };
    assign(kConst0Net);
    assign(kConst1Net);
    for (const SimCell& c : cells_) {
      for_each_read_net(c, pool_, assign);
      for_each_sampled_net(c, pool_, assign);
      for_each_driven_net(c, pool_, assign);
    }
  }

  // Only flip-flops read nets as they were at the pass's start: the writes of every other
  // net need not remember that value.
  void unsampled_nets() {
    std::vector<uint8_t> sampled(num_ids_, 0);
    for (const SimCell& c : cells_)
      for_each_sampled_net(c, pool_, [&](NetId n) {
        if (n < num_nets_) sampled[id(n)] = 1;
      });
    auto unsampled = [&](NetId n) {
      if (n < num_nets_ && !sampled[id(n)]) store_.mark_unsampled(n);
    };
    for (const SimCell& c : cells_) {
      for_each_read_net(c, pool_, unsampled);
      for_each_driven_net(c, pool_, unsampled);
    }
  }

  // Rules 3 and 4: per net its readers, combinational drivers (each cell once) and driver
  // pins (up to 2); the checked cells.
  void count_pins() {
    readers_.assign(num_ids_, 0);
    drivers_.assign(num_ids_, 0);
    pins_.assign(num_ids_, 0);
    driver_of_.assign(num_ids_, 0);
    for (uint32_t i = 0; i < cells_.size(); ++i) {
      const SimCell& c = cells_[i];
      if (c.needs_range_check) s_.checked_cells_.push_back(i);
      collect(c);
      for (NetId n : writes_) {
        pins_[id(n)] = static_cast<uint8_t>(std::min(2, pins_[id(n)] + 1));
        driver_of_[id(n)] = i;
      }
      sort_unique(reads_);
      sort_unique(writes_);
      for (NetId n : reads_) ++readers_[id(n)];
      if (!is_flip_flop(c.kind))
        for (NetId n : writes_) ++drivers_[id(n)];
    }
    s_.single_driver_nets_ = std::all_of(pins_.begin(), pins_.end(), [](uint8_t p) { return p < 2; });
  }

  // Rule 5: the flip-flops whose clock (and asynchronous input) no cell drives, grouped by
  // those nets; they leave the reader lists of those nets.
  void clock_groups() {
    std::map<std::pair<NetId, NetId>, std::vector<uint32_t>> by_nets;
    s_.flops_clocked_from_outside_ = true;
    for (uint32_t i = 0; i < cells_.size(); ++i) {
      if (is_flip_flop(cells_[i].kind) && !rule5_nets(cells_[i])) s_.flops_clocked_from_outside_ = false;
      if (auto nets = rule5_nets(cells_[i])) {
        --readers_[id(nets->first)];
        if (nets->second != kNoNet && nets->second != nets->first) --readers_[id(nets->second)];
        by_nets[*nets].push_back(i);
      }
    }
    // (net, group) for each group's clock and asynchronous net, in group order: few, so no
    // list per net.
    std::vector<std::pair<NetId, uint32_t>> net_group_pairs;
    for (const auto& [nets, members] : by_nets) {
      ClockGroup g;
      g.clock = nets.first;
      g.async = nets.second;
      const uint32_t index = static_cast<uint32_t>(s_.groups_.size());
      // The filtered ones first (rule 6 decides them), each part in cell order.
      std::vector<ClockedFlop> flops;
      for (uint32_t i : members) {
        flops.push_back(s_.clocked_flop(cells_[i], i, pool_, pins_));
        g.any_active[flops.back().active] = true;
      }
      std::stable_partition(flops.begin(), flops.end(), [](const ClockedFlop& f) { return filtered(f.form); });
      g.begin = static_cast<uint32_t>(s_.clocked_.size());
      s_.clocked_.insert(s_.clocked_.end(), flops.begin(), flops.end());
      g.filtered_end = g.begin + static_cast<uint32_t>(std::count_if(
                                     flops.begin(), flops.end(), [](const ClockedFlop& f) { return filtered(f.form); }));
      g.end = static_cast<uint32_t>(s_.clocked_.size());
      s_.groups_.push_back(g);
      net_group_pairs.emplace_back(id(g.clock), index);
      if (g.async != kNoNet && g.async != g.clock) net_group_pairs.emplace_back(id(g.async), index);
    }
    // Per net its groups in group order.
    std::stable_sort(net_group_pairs.begin(), net_group_pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    s_.net_groups_begin_.assign(num_ids_ + 1, 0);
    for (const auto& [net, group] : net_group_pairs) {
      ++s_.net_groups_begin_[net + 1];
      s_.net_groups_.push_back(group);
    }
    for (size_t n = 0; n < num_ids_; ++n) s_.net_groups_begin_[n + 1] += s_.net_groups_begin_[n];
    s_.groups_taken_.reserve(s_.groups_.size());
  }

  // Rule 6: the nets whose change can make a filtered flip-flop of rule 5 act at its next
  // edge (the inputs it samples and its Q), each flip-flop once per net.
  void sampled_nets() {
    samplers_.assign(num_ids_, 0);
    sampled_.resize(s_.clocked_.size());
    for (size_t p = 0; p < s_.clocked_.size(); ++p) {
      const ClockedFlop& f = s_.clocked_[p];
      std::vector<NetId>& nets = sampled_[p];
      if (f.form == FlopForm::Filtered) {
        nets = {f.by_form.pins.in[0], f.by_form.pins.in[1], f.by_form.pins.q};
      } else if (f.form == FlopForm::DffFiltered) {
        const NetSpan d = cells_[f.cell].span(word::kSlotD), q = cells_[f.cell].span(word::kSlotQ);
        for (NetId n : pool_.view(d)) nets.push_back(n);
        for (NetId n : pool_.view(q)) nets.push_back(n);
      }
      sort_unique(nets);
      for (NetId n : nets) ++samplers_[id(n)];
    }
  }

  // Rules 2 and 3: per net, the cells to mark after a write from outside: readers, the
  // flip-flops of rule 6 (flagged), then drivers. Those that a write within the pass marks
  // are the first of them: readers and flip-flops, and the drivers too where the net has
  // several driver pins.
  void fanout_lists() {
    s_.fanout_.resize(num_ids_ + 1);
    uint64_t total = 0;
    for (size_t n = 0; n < num_ids_; ++n) {
      s_.fanout_[n].begin = static_cast<uint32_t>(total);
      s_.fanout_[n].in_pass_end =
          static_cast<uint32_t>(total + readers_[n] + samplers_[n] + (pins_[n] >= 2 ? drivers_[n] : 0));
      total += readers_[n] + samplers_[n] + drivers_[n];
      if (total > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
    }
    s_.fanout_[num_ids_] = NetFanout{static_cast<uint32_t>(total), static_cast<uint32_t>(total)};
    s_.fanout_cells_.resize(total);

    // Each list in cell order. `readers_`, `samplers_` and `drivers_` become the next free
    // places.
    for (size_t n = 0; n < num_ids_; ++n) {
      drivers_[n] = s_.fanout_[n].begin + readers_[n] + samplers_[n];
      samplers_[n] = s_.fanout_[n].begin + readers_[n];
      readers_[n] = s_.fanout_[n].begin;
    }
    for (uint32_t i = 0; i < cells_.size(); ++i) {
      const SimCell& c = cells_[i];
      collect(c);
      sort_unique(reads_);
      sort_unique(writes_);
      // A flip-flop of rule 5 reads nothing but those nets.
      if (!rule5_nets(c))
        for (NetId n : reads_) s_.fanout_cells_[readers_[id(n)]++] = i;
      if (!is_flip_flop(c.kind))
        for (NetId n : writes_) s_.fanout_cells_[drivers_[id(n)]++] = i;
    }
    for (uint32_t p = 0; p < s_.clocked_.size(); ++p)
      for (NetId n : sampled_[p]) s_.fanout_cells_[samplers_[id(n)]++] = p | kSamplerFlag;
    // Let go before the arrays below are made: a million-cell design's peak is here.
    std::vector<std::vector<NetId>>().swap(sampled_);
    std::vector<uint32_t>().swap(readers_);
    std::vector<uint32_t>().swap(samplers_);
    std::vector<uint32_t>().swap(drivers_);
  }

  // Rule 3 as the pass reads it: per net one record of in_pass_fanout_, where its write
  // finds all its marks in one place (most nets fill 16 bytes, a few lines at most): a
  // header (the pairs after the first two entries, and kDynamicNet), the first two
  // entries, then the others in pairs, padded to 16 bytes. The padding is a cell past the
  // array, whose mark nothing reads. Each entry says where its mark goes: a net with one
  // driver pin is written within the pass by that cell alone, so whether a reader stands
  // after the writer is known now; only the nets with several driver pins leave it to the
  // pass (kCompare).
  void in_pass_marks() {
    std::vector<uint32_t>& out = s_.in_pass_fanout_;
    s_.in_pass_at_.resize(num_ids_);
    for (size_t n = 0; n < num_ids_; ++n) {
      const uint32_t* list = s_.fanout_cells_.data() + s_.fanout_[n].begin;
      const uint32_t count = s_.fanout_[n].in_pass_end - s_.fanout_[n].begin;
      const bool dynamic = pins_[n] >= 2;
      auto entry = [&](uint32_t e) {
        const uint32_t j = e & ~kSamplerFlag;
        const uint32_t to = e & kSamplerFlag ? kToDirty : dynamic ? kCompare : j > driver_of_[n] ? kToNow : kToNext;
        return (to << kTargetShift) | j;
      };
      const uint32_t pad = entry(padding_);
      const uint32_t pairs = count > 2 ? (count - 1) / 2 : 0;
      if (out.size() + 4 + 2 * size_t{pairs} > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
      s_.in_pass_at_[n] = static_cast<uint32_t>(out.size());
      out.push_back(pairs | (dynamic ? kDynamicNet : 0));
      for (uint32_t k = 0; k < 2 + 2 * pairs; ++k) out.push_back(k < count ? entry(list[k]) : pad);
      while (out.size() % 4 != 0) out.push_back(pad);
    }
    std::vector<uint8_t>().swap(pins_);
    std::vector<uint32_t>().swap(driver_of_);
  }

  // How the pass visits each cell (VisitForm).
  void visit_records() {
    s_.visit_.resize(cells_.size());
    std::optional<NetStore> scratch;  // for the truth tables of small word-level cells
    for (size_t i = 0; i < cells_.size(); ++i) {
      const SimCell& c = cells_[i];
      if (c.needs_range_check) continue;
      const eval::FastForm form = eval::kFastForm[static_cast<size_t>(c.kind)];
      VisitRecord& r = s_.visit_[i];
      if (form.mode == eval::FastMode::Narrow) {
        for (int k = 0; k < 4; ++k) r.in[k] = c.slots[k];
        r.out = c.slots[form.out_slot];
        r.out_fanout = s_.in_pass_at_[id(r.out)];
        r.truth = form.truth;
        r.form = VisitForm::Table;
      } else if (form.mode == eval::FastMode::Wide) {
        r.out = c.slots[form.out_slot];
        r.out_fanout = s_.in_pass_at_[id(r.out)];
        r.form = VisitForm::Wide;
      } else if (form.mode == eval::FastMode::NarrowFlipFlop) {
        r.out = c.slots[c.kind == CellKind::GateSdffPp0 ? 3 : 2];
        r.out_fanout = s_.in_pass_at_[id(r.out)];
        r.form = VisitForm::FlipFlop;
      } else if (form.mode == eval::FastMode::Word) {
        r.rule = word_rule(c.kind);
        r.form = VisitForm::Word;
        collect(c);
        r.out_fanout = same_in_pass_marks(writes_);
        if (is_flip_flop(c.kind)) continue;
        sort_unique(reads_);
        if (writes_.size() != 1 || reads_.size() > 4 || std::binary_search(reads_.begin(), reads_.end(), writes_[0]))
          continue;
        if (!scratch) {
          scratch = NetStore::create(num_nets_);
          if (!scratch) throw std::bad_alloc();
        }
        if (auto truth = word_truth_table(c, pool_, *scratch, reads_, writes_[0])) {
          for (int k = 0; k < 4; ++k)
            r.in[k] = k < static_cast<int>(reads_.size()) ? reads_[k] : reads_.empty() ? kConst0Net : reads_[0];
          r.out = writes_[0];
          r.out_fanout = s_.in_pass_at_[id(r.out)];
          r.truth = *truth;
          r.form = VisitForm::Table;
        }
      }
    }
  }

  // The table cells' short records, when every net number and record place fits them.
  void short_records() {
    if (store_.num_nets() > (size_t{1} << 16) || s_.in_pass_fanout_.size() >= kNotTable) return;
    s_.short_visit_.resize(cells_.size());
    for (size_t i = 0; i < cells_.size(); ++i) {
      const VisitRecord& r = s_.visit_[i];
      ShortRecord& t = s_.short_visit_[i];
      if (r.form != VisitForm::Table || cells_[i].needs_range_check) {
        t.out_fanout = kNotTable;
        continue;
      }
      for (int k = 0; k < 4; ++k) t.in[k] = static_cast<uint16_t>(r.in[k]);
      t.out = static_cast<uint16_t>(r.out);
      t.truth = r.truth;
      t.out_fanout = r.out_fanout;
    }
  }

  // The record in in_pass_fanout_ of a net whose in-pass marks (rule 3) are those of
  // every net of `nets`, or 0 when they differ or some net has several driver pins: for a
  // word-level cell whose output nets all go to the same readers, as a word commonly
  // feeds one other word, whose writes then mark that one list however many bits changed.
  uint32_t same_in_pass_marks(const std::vector<NetId>& nets) const {
    if (nets.empty()) return 0;
    // The header and the entries; the padding past them is the same for equal lists.
    auto record = [&](NetId n) {
      const uint32_t* f = s_.in_pass_fanout_.data() + s_.in_pass_at_[id(n)];
      return std::span<const uint32_t>(f, 3 + 2 * (f[0] & ~kDynamicNet));
    };
    const std::span<const uint32_t> first = record(nets[0]);
    if (first[0] & kDynamicNet) return 0;
    for (size_t k = 1; k < nets.size(); ++k) {
      const std::span<const uint32_t> other = record(nets[k]);
      if (!std::equal(other.begin(), other.end(), first.begin(), first.end())) return 0;
    }
    return s_.in_pass_at_[id(nets[0])];
  }

  // Within a pass the log is read after every cell, so it needs room for one cell's writes.
  void change_log_room() {
    if (!store_.reserve_change_log(std::max(most_writes_, store_.change_log_capacity()))) throw std::bad_alloc();
  }

 private:
  uint32_t id(NetId n) const { return s_.index_of_[n]; }
  // The nets in the store that the cell reads and drives, into reads_ and writes_.
  void collect(const SimCell& c) {
    reads_.clear();
    writes_.clear();
    size_t outputs = 0;
    for_each_read_net(c, pool_, [&](NetId n) {
      if (n < num_nets_) reads_.push_back(n);
    });
    for_each_driven_net(c, pool_, [&](NetId n) {
      ++outputs;
      if (n < num_nets_) writes_.push_back(n);
    });
    most_writes_ = std::max(most_writes_, outputs);
  }
  // Rule 5's clock and asynchronous net (kNoNet for none) of a flip-flop that it takes.
  std::optional<std::pair<NetId, NetId>> rule5_nets(const SimCell& c) const {
    if (c.needs_range_check || !is_flip_flop(c.kind)) return std::nullopt;
    if (eval::is_single_bit_flip_flop(c.kind)) {
      if (pins_[id(c.slots[0])] != 0) return std::nullopt;
      return std::pair{c.slots[0], kNoNet};
    }
    const NetId clk = c.slots[word::kSlotClk];
    if (pins_[id(clk)] != 0) return std::nullopt;
    if (c.kind == CellKind::Dff) return std::pair{clk, kNoNet};
    const NetId async = c.slots[word::kSlotAsync];
    if (pins_[id(async)] != 0) return std::nullopt;
    return std::pair{clk, async};
  }

  EventSchedule& s_;
  std::span<const SimCell> cells_;
  const CellPool& pool_;
  NetStore& store_;
  const size_t num_nets_;
  uint32_t padding_ = 0;
  uint32_t num_ids_ = 1;
  std::vector<uint32_t> readers_, drivers_, samplers_;
  std::vector<uint8_t> pins_;
  std::vector<uint32_t> driver_of_;  // the cell of a net's only driver pin
  std::vector<std::vector<NetId>> sampled_;  // per flip-flop of clocked_, rule 6's nets
  std::vector<NetId> reads_, writes_;
  size_t most_writes_ = 0;
};

EventSchedule EventSchedule::build(std::span<const SimCell> cells, const CellPool& pool, NetStore& store) {
  EventSchedule s;
  Builder b(s, cells, pool, store);
  b.bitsets();
  b.number_nets();
  b.unsampled_nets();
  b.count_pins();
  b.clock_groups();
  b.sampled_nets();
  b.fanout_lists();
  b.in_pass_marks();
  b.visit_records();
  b.short_records();
  b.change_log_room();
  s.all_marked_ = true;
  // What a visit reads: scattered over tens of MB in a million-cell design.
  use_large_pages(s.visit_);
  use_large_pages(s.short_visit_);
  use_large_pages(s.in_pass_at_);
  use_large_pages(s.in_pass_fanout_);
  use_large_pages(s.fanout_);
  use_large_pages(s.fanout_cells_);
  return s;
}

void EventSchedule::mark_from(std::span<SimCell> cells, uint32_t cell) {
  // The flip-flops of rule 5 are visited too: their cells must hold their memory.
  materialize(cells);
  // Rule 1 within a pass: every cell after `cell` in this pass, every cell in the next.
  mark_every_cell(next_, num_cells_);
  const uint32_t w = cell >> 6;
  now_[w] |= (~uint64_t{0} << (cell & 63)) << 1;
  for (size_t k = w + 1; k < words_; ++k) now_[k] = ~uint64_t{0};
  if (num_cells_ % 64 != 0) now_[words_ - 1] &= (uint64_t{1} << (num_cells_ % 64)) - 1;
}

namespace {

// A rule-5 flip-flop's edge memory with its clock (and asynchronous input) level put in.
inline uint8_t with_memory(uint8_t state, Bit clock, bool has_async, Bit async) {
  const uint8_t bits = has_async ? (kStatePrevClk | kStatePrevAsync) : kStatePrevClk;
  return static_cast<uint8_t>((state & ~bits) | clock | (has_async && async ? kStatePrevAsync : 0));
}

}  // namespace

void EventSchedule::materialize(std::span<SimCell> cells) {
  for (ClockGroup& g : groups_) {
    if (!g.lazy) continue;
    for (uint32_t p = g.begin; p < g.end; ++p) {
      uint8_t& state = cells[clocked_[p].cell].state;
      state = with_memory(state, g.level, g.async != kNoNet, g.async_level);
    }
    g.lazy = false;
  }
}

bool EventSchedule::take_outside_changes(std::span<SimCell> cells, const CellPool& pool, NetStore& store) {
  bool marked = true;
  if (all_marked_ || store.change_log_overflowed()) {
    materialize(cells);
    mark_every_cell(now_, num_cells_);
    for (uint32_t p = 0; p < clocked_.size(); ++p)
      if (filtered(clocked_[p].form)) set_mark(dirty_, p);
    all_marked_ = false;
    first_pass_visits_all_ = true;
  } else {
    uint64_t* now = now_;
    marked = false;
    for (NetId net : store.change_log()) {
      const NetFanout& f = fanout_[index_of_[net]];
      const NetFanout& after = fanout_[index_of_[net] + 1];
      for (uint32_t p = f.begin; p < after.begin; ++p) {
        const uint32_t e = fanout_cells_[p];
        marked |= (e & kSamplerFlag) == 0;
        set_mark(e & kSamplerFlag ? dirty_ : now, e & ~kSamplerFlag);
      }
    }
    // After every mark of rule 6, whatever the order of the log.
    bool filtered_edges = false;
    for (NetId net : store.change_log())
      for (uint32_t k = net_groups_begin_[index_of_[net]]; k < net_groups_begin_[index_of_[net] + 1]; ++k)
        filtered_edges |= take_clock_change(cells, store, net_groups_[k], marked);
    if (filtered_edges) take_filtered_edges(cells, pool, store);
    marked |= filtered_edges;
  }
  store.clear_change_log();
  return marked;
}

namespace {

// Whether a flip-flop of rule 5 acts when evaluated at these levels with this edge
// memory, by its kind's own statement of its edges. Before a pass, EN reads as the pass
// will find it at its start.
bool acts_at(CellKind kind, uint8_t flags, Bit level, Bit async, Bit en, Bit prev, Bit prev_async) {
  if (eval::is_single_bit_flip_flop(kind)) return eval::rising_edge(level, prev);
  return word::register_load(kind, flags, {level, async, en, prev, prev_async}) != word::RegisterLoad::None;
}
bool acts_at(const SimCell& c, const NetStore& store, Bit level, Bit async, Bit prev, Bit prev_async) {
  const Bit en = c.kind == CellKind::Adffe ? store.value(c.slots[word::kSlotEn]) : 0;
  return acts_at(c.kind, c.flags, level, async, en, prev, prev_async);
}

}  // namespace

// Rule 5, for a group whose clock or asynchronous input was logged. Every one of its
// flip-flops ends the first pass with those levels recorded: by its visit, or by
// end_first_pass. Decides the unfiltered ones (`marked` set when it may have marked one);
// gives true when some filtered one may see an edge, which take_filtered_edges decides.
bool EventSchedule::take_clock_change(std::span<SimCell> cells, const NetStore& store, uint32_t index,
                                      bool& marked) {
  ClockGroup& g = groups_[index];
  if (g.taken) return false;  // logged twice: decided once, by the levels it has now
  g.taken = true;
  g.was_lazy = g.lazy;
  g.old_level = g.level;
  g.old_async_level = g.async_level;
  groups_taken_.push_back(index);
  const bool has_async = g.async != kNoNet;
  const Bit level = store.value(g.clock);
  const Bit async = has_async ? store.value(g.async) : 0;
  // With the group's memory known, nothing acts unless a level moved, and a clock edge
  // needs some flip-flop active at the new level.
  if (g.lazy && g.async_level == async && (g.level == level || (!has_async && !g.any_active[level]))) return false;
  marked = true;
  uint64_t* now = now_;
  for (uint32_t p = g.filtered_end; p < g.end; ++p) {
    const ClockedFlop& f = clocked_[p];
    uint8_t& state = cells[f.cell].state;
    const Bit prev = g.lazy ? g.level : static_cast<Bit>(state & kStatePrevClk);
    const Bit prev_async = g.lazy ? g.async_level : static_cast<Bit>((state & kStatePrevAsync) != 0);
    if (!acts_at(cells[f.cell], store, level, async, prev, prev_async)) continue;
    // Visited in the first pass, from the memory it has now.
    if (g.lazy) state = with_memory(state, prev, has_async, prev_async);
    set_mark(now, f.cell);
  }
  return g.begin != g.filtered_end;
}

// Rule 6: the filtered flip-flops of the taken groups that are dirty and see a clock edge.
// One whose inputs and Q kept their values since it was last decided at an edge has
// Q = Next(D) still (or Q stuck), so it does not act; deciding clears its dirty mark.
void EventSchedule::take_filtered_edges(std::span<SimCell> cells, const CellPool& pool, const NetStore& store) {
  const uint8_t* values = store.state_data();
  uint64_t* now = now_;
  uint64_t* dirty = dirty_;
  for (uint32_t index : groups_taken_) {
    const ClockGroup& g = groups_[index];
    if (g.begin == g.filtered_end) continue;
    const Bit level = store.value(g.clock);
    // The group's filtered ones are [g.begin, g.filtered_end) of the dirty bitset, whose
    // end words it shares with other groups.
    const size_t first = g.begin / 64, end = (g.filtered_end + 63) / 64;
    const uint64_t first_mask = ~uint64_t{0} << (g.begin % 64);
    const uint64_t last_mask = g.filtered_end % 64 ? (uint64_t{1} << (g.filtered_end % 64)) - 1 : ~uint64_t{0};
    for (size_t w = next_marked_word(dirty, first, end); w < end; w = next_marked_word(dirty, w + 1, end)) {
      uint64_t bits = dirty[w];
      if (w == first) bits &= first_mask;
      if (w == end - 1) bits &= last_mask;
      for (; bits != 0; bits &= bits - 1) {
        const uint32_t p = static_cast<uint32_t>(w * 64 + static_cast<unsigned>(std::countr_zero(bits)));
        const ClockedFlop& f = clocked_[p];
        const uint32_t cell = f.cell;
        const Bit prev = g.was_lazy ? g.old_level : static_cast<Bit>(cells[cell].state & kStatePrevClk);
        // A filtered one has no asynchronous input and no enable.
        if (!acts_at(f.kind, f.flags, level, 0, 0, prev, 0)) continue;  // no edge: stays to be decided
        dirty[w] &= ~(uint64_t{1} << (p & 63));
        bool acts = false;
        if (f.form == FlopForm::Filtered) {
          const ClockedFlop::Pins& pins = f.by_form.pins;
          const Bit v =
              static_cast<Bit>((pins.next_q >> ((values[pins.in[0]] & 1) + 2 * (values[pins.in[1]] & 1))) & 1);
          acts = store.would_count(pins.q, v);
        } else {
          const ClockedFlop::Lists& l = f.by_form.lists;
          const uint32_t* d = pool.words.data() + l.d;
          const uint32_t* q = pool.words.data() + l.q;
          for (uint32_t k = 0; k < l.pairs && !acts; ++k) acts = store.would_count(q[k], values[d[k]] & 1);
        }
        if (!acts) continue;
        // Visited in the first pass, from the memory it has now.
        if (g.was_lazy) cells[cell].state = with_memory(cells[cell].state, prev, false, 0);
        set_mark(now, cell);
      }
    }
  }
}

// After a first pass that completed: every flip-flop of a taken group has its nets'
// levels, and after a pass that visited every cell, every group.
void EventSchedule::end_first_pass(const NetStore& store) {
  auto commit = [&](ClockGroup& g) {
    g.lazy = true;
    g.level = store.value(g.clock);
    g.async_level = g.async != kNoNet ? store.value(g.async) : 0;
  };
  for (uint32_t index : groups_taken_) {
    commit(groups_[index]);
    groups_[index].taken = false;
  }
  groups_taken_.clear();
  if (first_pass_visits_all_) {
    for (ClockGroup& g : groups_) commit(g);
    first_pass_visits_all_ = false;
  }
}

// An exception left the first pass at cell `at`: the full pass had evaluated the cells
// before it, so the flip-flops before it have the new levels and those after it their old
// memory. The cells say so from here on.
void EventSchedule::first_pass_failed(std::span<SimCell> cells, const NetStore& store, uint32_t at) {
  for (uint32_t index : groups_taken_) {
    ClockGroup& g = groups_[index];
    const bool has_async = g.async != kNoNet;
    const Bit level = store.value(g.clock);
    const Bit async = has_async ? store.value(g.async) : 0;
    for (uint32_t p = g.begin; p < g.end; ++p) {
      const uint32_t cell = clocked_[p].cell;
      uint8_t& state = cells[cell].state;
      if (cell < at)
        state = with_memory(state, level, has_async, async);
      else if (g.was_lazy)
        state = with_memory(state, g.old_level, has_async, g.old_async_level);
    }
    g.lazy = false;
    g.taken = false;
  }
  groups_taken_.clear();
  // A pass over every cell left every cell holding its own memory.
  first_pass_visits_all_ = false;
}

// Rule 3 for a write of `cell` that changed the net whose record in in_pass_fanout_ is at
// `at`. `marks` is indexed by the entry's target, so that the choice takes no branch.
TESVORI_ALWAYS_INLINE void EventSchedule::take_net_change(uint32_t cell, uint32_t at, const MarkTargets& marks) {
  const uint32_t* f = in_pass_fanout_.data() + at;
  const uint32_t header = f[0];
  auto mark = [&](uint32_t e) {
    const uint32_t j = e & kCellMask;
    marks[e >> kTargetShift][j >> 6] |= uint64_t{1} << (j & 63);
  };
  if (header & kDynamicNet) [[unlikely]] {
    // Several driver pins: whether a reader stands after the writer is known only now.
    auto mark_dynamic = [&](uint32_t e) {
      const uint32_t j = e & kCellMask;
      const uint32_t to = e >> kTargetShift == kCompare ? static_cast<uint32_t>(j > cell) : e >> kTargetShift;
      marks[to][j >> 6] |= uint64_t{1} << (j & 63);
    };
    const uint32_t entries = 2 + 2 * (header & ~kDynamicNet);
    for (uint32_t k = 1; k <= entries; ++k) mark_dynamic(f[k]);
    return;
  }
  mark(f[1]);
  mark(f[2]);
  for (uint32_t k = 0; k < header; ++k) {
    mark(f[3 + 2 * k]);
    mark(f[4 + 2 * k]);
  }
}

// Rule 3 for the writes of `cell`, which has just been visited.
void EventSchedule::take_cell_changes(std::span<SimCell> cells, uint32_t cell, NetStore& store) {
  if (store.change_log_overflowed()) [[unlikely]] {
    mark_from(cells, cell);
  } else {
    const MarkTargets marks = mark_targets();
    for (NetId net : store.change_log()) take_net_change(cell, in_pass_at_[index_of_[net]], marks);
  }
  store.clear_change_log();
}

// The marked cells of this pass, in array order. With kTrack, `at` follows the cell
// being visited, for the exception path of rule 5.
template <bool kTrack, bool kShort, bool kAhead>
uint64_t EventSchedule::visit_marked(std::span<SimCell> cells, EvalContext& ctx, uint32_t& at) {
  NetStore& s = ctx.store;
  uint64_t* now = now_;
  const MarkTargets marks = mark_targets();
  const VisitRecord* const visit = visit_.data();
  const ShortRecord* const short_visit = short_visit_.data();
  uint64_t visited = 0;
  const size_t words = words_;
  for (size_t w = next_marked_word(now, 0, words); w < words; w = next_marked_word(now, w + 1, words)) {
    if constexpr (kAhead) {
      // A large design's records come from memory: ask for the next marked word's while
      // this word's cells are visited (cells visited here may mark more, found later).
      const size_t ahead = next_marked_word(now, w + 1, words);
      if (ahead < words)
        for (uint64_t b = now[ahead]; b != 0; b &= b - 1)
          __builtin_prefetch(&visit[ahead * 64 + static_cast<unsigned>(std::countr_zero(b))]);
    }
    // Re-read after every cell: the cell may have marked later cells of this word.
    for (uint64_t bits; (bits = now[w]) != 0;) {
      now[w] = bits & (bits - 1);
      const uint32_t i = static_cast<uint32_t>(w * 64 + static_cast<unsigned>(std::countr_zero(bits)));
      if constexpr (kTrack) at = i;
      ++visited;
      // The commonest cell, a narrow single-bit one, inline: its one write is the only
      // entry the log can get.
      if constexpr (kShort) {
        const ShortRecord& t = short_visit[i];
        if (t.out_fanout != kNotTable) [[likely]] {
          const uint32_t index =
              s.value(t.in[0]) + 2 * s.value(t.in[1]) + 4 * s.value(t.in[2]) + 8 * s.value(t.in[3]);
          if (s.write_unlogged(t.out, static_cast<Bit>((t.truth >> index) & 1))) take_net_change(i, t.out_fanout, marks);
          continue;
        }
      }
      const VisitRecord& r = visit[i];
      if (r.form == VisitForm::Table) [[likely]] {
        const uint32_t index = s.value(r.in[0]) + 2 * s.value(r.in[1]) + 4 * s.value(r.in[2]) + 8 * s.value(r.in[3]);
        if (s.write_unlogged(r.out, static_cast<Bit>((r.truth >> index) & 1))) take_net_change(i, r.out_fanout, marks);
      } else if (r.form == VisitForm::Wide) {
        if (s.write_unlogged(r.out, eval::wide_form_value(cells[i], s))) take_net_change(i, r.out_fanout, marks);
      } else if (r.form == VisitForm::Word) {
        r.rule(cells[i], ctx);
        if (r.out_fanout != 0 && !s.change_log_overflowed()) {
          // Every output net marks the same cells: once for all of them.
          if (!s.change_log_empty()) {
            s.clear_change_log();
            take_net_change(i, r.out_fanout, marks);
          }
        } else if (!s.change_log_empty()) {
          take_cell_changes(cells, i, s);
        }
      } else if (r.form == VisitForm::FlipFlop) {
        if (visit_flip_flop(cells[i], s)) {
          s.clear_change_log();
          take_net_change(i, r.out_fanout, marks);
        }
      } else {
        visit_other(cells[i], s, ctx);
        if (!s.change_log_empty()) take_cell_changes(cells, i, s);
      }
    }
  }
  return visited;
}

void EventSchedule::pass(std::span<SimCell> cells, EvalContext& ctx, uint64_t& evaluations) {
  ctx.store.begin_pass();
  uint64_t* now = now_;
  for (uint32_t c : checked_cells_) set_mark(now, c);
  uint32_t at = 0;
  auto visit = [&]<bool kTrack>() {
    if (!short_visit_.empty()) return visit_marked<kTrack, true, false>(cells, ctx, at);
    if (num_cells_ >= kAheadFromCells) return visit_marked<kTrack, false, true>(cells, ctx, at);
    return visit_marked<kTrack, false, false>(cells, ctx, at);
  };
  if (groups_taken_.empty() && !first_pass_visits_all_) {
    evaluations += visit.template operator()<false>();
  } else {
    try {
      evaluations += visit.template operator()<true>();
    } catch (...) {
      first_pass_failed(cells, ctx.store, at);
      throw;
    }
    end_first_pass(ctx.store);
  }
  std::swap(now_, next_);
}

Status<SimError> EventSchedule::settle(std::span<SimCell> cells, EvalContext& ctx, const SettleHooks& hooks,
                                       uint64_t& evaluations) {
  if (cells.size() != num_cells_) internal_failure("the schedule was built for another cell array");
  // Nothing logged since a settle that left no marks: the first pass would visit nothing.
  if (now_clear_ && !all_marked_ && ctx.store.change_log_empty() && checked_cells_.empty()) {
    ctx.store.clear_changed();
    return ok_status<SimError>();
  }
  const bool was_clear = now_clear_;
  now_clear_ = false;
  const bool marked = take_outside_changes(cells, ctx.pool, ctx.store);
  // Nothing marked for the first pass (the last settle left no marks for the next pass):
  // it visits nothing, so it writes nothing, and the settle ends after it.
  if (checked_cells_.empty() && ((was_clear && !marked) || next_marked_word(now_, 0, words_) == words_)) {
    if (!groups_taken_.empty() || first_pass_visits_all_) end_first_pass(ctx.store);
    ctx.store.clear_changed();
    now_clear_ = true;
    return ok_status<SimError>();
  }
  try {
    Status<SimError> settled = settle_loop(cells.size(), ctx.store, hooks, [&] { pass(cells, ctx, evaluations); });
    // A settle ends with a pass that changed nothing, so marked nothing for the next one.
    now_clear_ = settled.ok();
    return settled;
  } catch (...) {
    // The marks of the broken pass are lost: every cell for the next settle.
    mark_all(cells);
    ctx.store.clear_change_log();
    throw;
  }
}

}  // namespace tesvori
