// waveform_schedule.cpp: the waveform schedule: its form of design, the order in which
// it computes the cells' outputs, and the settle that computes up to 63 passes at once.
#include "sim/waveform_schedule.h"

#include <algorithm>
#include <bit>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/cell/gate_cells.h"
#include "core/cell/std_cells.h"
#include "core/internal_failure.h"
#include "core/large_pages.h"
#include "sim/cell_eval.h"
#include "core/cell/cell_nets.h"
#include "sim/lanes.h"
#include "sim/single_bit_rules.h"

namespace tesvori {

// The waveform schedule
// =====================
//
// Which schedule settles a design (HardwareDesign::settle): the full pass when asked for
// (the reference), the event schedule when asked for; otherwise this one where it applies
// and the event schedule elsewhere. Where it applies, each settle is computed as
// waveforms or goes the event schedule's way, whichever recent settles show to cost less
// (choose_mode), with the same results either way. It applies to a design whose
// - cells are all single-bit ones (standard cells and gate cells), none naming a net
//   outside the store;
// - flip-flops all have a clock (and asynchronous input) that no cell drives (the event
//   schedule's rule 5);
// - nets have at most one driver pin each, and whose combinational cells form no loop.
//
// Why it is exact. Number the passes of a settle 1, 2, ...; v(n, k) is net n's value after
// pass k, v(n, 0) its value before the settle. In pass k a cell reads each input net as it
// is at that moment: v(n, k) when the net's driver stands before the cell in the array
// (it has written in this pass already), v(n, k - 1) when the driver stands after it (or
// there is none: then the net does not change in the settle). So a combinational output
// is o(k) = F(inputs, each at k or k - 1) for every k >= 1, unless its net is stuck (then
// it keeps its value). A flip-flop of rule 5 sees its clock and asynchronous input fixed
// for the whole settle: it can act only in pass 1, where it samples its inputs as they
// were before the pass, so its output is a step at pass 1 or constant. With no loop, the
// outputs can be computed in an order in which every driver comes before its readers, each
// output for many passes at once: bit k of a machine word holds pass k, an input read at
// k - 1 is the input's word shifted left by one. A pass that changes no net is followed
// only by passes that change none (each output's inputs are the same as in the pass
// before), so the settle ends at the first pass k >= 1 in which no net's word changes;
// every rise and fall of a net up to that pass is a write of the full pass, counted. The
// settle loop's checks between passes (the pass limit, the polls) are made for each pass
// in turn once its chunk is known, and a settle they stop keeps the values and counts of
// exactly the passes made.
//
// What is computed. An output whose inputs do not move in the settle, and that holds its
// function of them, keeps its value in every pass: the event schedule's marks for the
// first pass (readers and drivers of every net changed from outside, every cell where
// its rule 1 applies) say which outputs may not hold it. Those, and the readers of every
// net whose word changes, are computed; nothing else. The flip-flops marked for the first
// pass are evaluated by their own rule before any output, in array order, exactly as the
// first pass evaluates them (they read only values from before the pass and their clock,
// which no output changes). Their writes are counted by the store at once; the words of
// their outputs step at pass 1.
//
// Chunks. A word holds the value before the chunk in bit 0 and passes 1..63 of the chunk.
// A settle that still changes in pass 63 goes on with a chunk that starts from the values
// after it; the outputs read by a net that changed in pass 63 are computed there again.
//
// Between settles every slot's word is its net's value in every bit, and an output's
// `stuck` says whether its net is stuck: nets changed from outside are taken from the
// store's change log before each settle, or all of them when every cell is marked.

namespace {

// An input as the cell sees it: the word of its slot, shifted by one pass for a late
// one (its bit 0 is then 0: bit 0 of a result is never used). `moves` gets the passes in
// which what the cell sees changes (as the event schedule would visit it).
TESVORI_ALWAYS_INLINE Lanes seen(const uint64_t* wave, uint32_t entry, uint64_t& moves) {
  const uint64_t w = wave[entry & ~(uint32_t{1} << 31)];
  const uint32_t late = entry >> 31;
  moves |= ((w ^ (w << 1)) & ~uint64_t{1}) << late;
  return Lanes::of(w << late);
}

// The output's word, and in `seen_moves` the passes in which some input it reads moved.
template <auto Fn, size_t... I>
TESVORI_ALWAYS_INLINE uint64_t apply(const uint64_t* wave, const uint32_t* in, bool second, uint64_t& seen_moves,
                                     std::index_sequence<I...>) {
  (void)wave, (void)in;  // the tie cells read nothing
  uint64_t moves = 0;
  const Lanes x[sizeof...(I) + 1] = {seen(wave, in[I], moves)...};
  seen_moves = moves;
  const auto out = Fn(x[I]...);
  if constexpr (std::is_same_v<decltype(out), const Lanes>) {
    return out.bits;
  } else {
    return second ? out.con.bits : out.sn.bits;
  }
}

// The outputs of a kind's logic function over the lanes of its inputs.
TESVORI_ALWAYS_INLINE uint64_t compute_output(CellKind kind, const uint64_t* wave, const uint32_t* in,
                                              bool second, uint64_t& seen_moves) {
  switch (kind) {
#define TESVORI_WAVE_Std(kind)                                                                       \
  case CellKind::kind:                                                                               \
    return apply<logic::kind<Lanes>>(wave, in, second, seen_moves,                                   \
                                     std::make_index_sequence<eval::LogicFn<decltype(&logic::kind<Bit>)>::arity>{});
#define TESVORI_WAVE_Gate(kind) TESVORI_WAVE_Std(kind)
#define TESVORI_WAVE_Word(kind)
#define TESVORI_WAVE_CASE(kind, family) TESVORI_WAVE_##family(kind)
    TESVORI_CELL_KINDS(TESVORI_WAVE_CASE)
#undef TESVORI_WAVE_CASE
#undef TESVORI_WAVE_Word
#undef TESVORI_WAVE_Gate
#undef TESVORI_WAVE_Std
    default:
      seen_moves = 0;
      return 0;  // no such output is built
  }
}

TESVORI_ALWAYS_INLINE uint64_t every_pass(Bit v) { return 0 - static_cast<uint64_t>(v); }


}  // namespace

WaveformSchedule WaveformSchedule::build(std::span<const SimCell> cells, const CellPool& pool,
                                         const EventSchedule& events, const NetStore& store) {
  WaveformSchedule w;
  if (!events.flops_clocked_from_outside() || !events.single_driver_nets()) return w;
  if (cells.size() >= kLate) return w;
  for (const SimCell& c : cells)
    if (c.needs_range_check || (kCellFamily[static_cast<size_t>(c.kind)] == CellFamily::Word && !is_flip_flop(c.kind)))
      return w;
  const size_t num_nets = store.num_nets();

  // The cell driving each net (+1), flip-flops included.
  auto driver_cell = ZeroedArray<uint32_t>::allocate(num_nets);
  if (!driver_cell) throw std::bad_alloc();
  for (uint32_t i = 0; i < cells.size(); ++i)
    for_each_driven_net(cells[i], pool, [&](NetId n) { (*driver_cell)[n] = i + 1; });
  auto comb_driver = [&](NetId n) -> uint32_t {
    const uint32_t d = (*driver_cell)[n];
    return d != 0 && !is_flip_flop(cells[d - 1].kind) ? d - 1 : kNone;
  };

  // Levels (Kahn's order over the combinational cells): a loop leaves cells unplaced.
  std::vector<uint32_t> pending(cells.size(), 0), level(cells.size(), 0);
  std::vector<uint32_t> edge_begin(cells.size() + 1, 0), edges;
  size_t comb = 0;
  for (uint32_t i = 0; i < cells.size(); ++i) {
    const SimCell& c = cells[i];
    if (is_flip_flop(c.kind)) continue;
    ++comb;
    for (int k = 0; k < single_bit_pins(c.kind).inputs; ++k)
      if (const uint32_t d = comb_driver(c.slots[k]); d != kNone) {
        ++pending[i];
        ++edge_begin[d + 1];
      }
  }
  for (size_t i = 0; i < cells.size(); ++i) edge_begin[i + 1] += edge_begin[i];
  edges.resize(edge_begin[cells.size()]);
  {
    std::vector<uint32_t> next(edge_begin.begin(), edge_begin.end() - 1);
    for (uint32_t i = 0; i < cells.size(); ++i) {
      const SimCell& c = cells[i];
      if (is_flip_flop(c.kind)) continue;
      for (int k = 0; k < single_bit_pins(c.kind).inputs; ++k)
        if (const uint32_t d = comb_driver(c.slots[k]); d != kNone) edges[next[d]++] = i;
    }
  }
  std::vector<uint32_t> order;
  order.reserve(comb);
  for (uint32_t i = 0; i < cells.size(); ++i)
    if (!is_flip_flop(cells[i].kind) && pending[i] == 0) order.push_back(i);
  for (size_t q = 0; q < order.size(); ++q) {
    const uint32_t d = order[q];
    for (uint32_t e = edge_begin[d]; e < edge_begin[d + 1]; ++e) {
      const uint32_t r = edges[e];
      level[r] = std::max(level[r], level[d] + 1);
      if (--pending[r] == 0) order.push_back(r);
    }
  }
  if (order.size() != comb) return w;  // a loop
  std::vector<uint32_t>().swap(edges);
  std::vector<uint32_t>().swap(edge_begin);
  std::vector<uint32_t>().swap(pending);

  // The order of computation: by level, and within a level by kind, so that the kinds'
  // code follows in runs.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    if (level[a] != level[b]) return level[a] < level[b];
    if (cells[a].kind != cells[b].kind) return cells[a].kind < cells[b].kind;
    return a < b;
  });

  auto slot_of = ZeroedArray<uint32_t>::allocate(num_nets);
  if (!slot_of) throw std::bad_alloc();
  w.first_output_.assign(cells.size(), kNone);
  auto slot = [&](NetId n) {
    uint32_t& s = (*slot_of)[n];
    if (s == 0) {
      w.net_of_.push_back(n);
      s = static_cast<uint32_t>(w.net_of_.size());
    }
    return s - 1;
  };
  for (uint32_t i : order) {
    const SimCell& c = cells[i];
    const PinCount p = single_bit_pins(c.kind);
    w.first_output_[i] = static_cast<uint32_t>(w.outputs_.size());
    for (uint8_t k = 0; k < p.outputs; ++k) {
      Output o;
      o.in = static_cast<uint32_t>(w.inputs_.size());
      o.kind = c.kind;
      o.second = k;
      for (int j = 0; j < p.inputs; ++j) {
        const NetId n = c.slots[j];
        const uint32_t d = (*driver_cell)[n];
        w.inputs_.push_back(slot(n) | (d != 0 && d - 1 > i ? kLate : 0));
      }
      o.out = slot(c.slots[p.inputs + k]);
      w.outputs_.push_back(o);
    }
  }
  if (w.outputs_.size() >= kLate) return WaveformSchedule{};

  for (uint32_t p = 0; p < w.outputs_.size(); ++p)
    if (w.runs_.empty() || w.runs_.back().kind != w.outputs_[p].kind)
      w.runs_.push_back(Run{p, p + 1, w.outputs_[p].kind});
    else
      w.runs_.back().end = p + 1;
  const size_t slots = w.net_of_.size();
  w.driver_.assign(slots, kNone);
  w.sampled_.resize(slots);
  for (size_t s = 0; s < slots; ++s) w.sampled_[s] = events.has_samplers(w.net_of_[s]);
  for (uint32_t p = 0; p < w.outputs_.size(); ++p) w.driver_[w.outputs_[p].out] = p;
  // Readers: each output once per slot it reads.
  w.readers_.assign(slots + 1, 0);
  auto each_read = [&](auto&& f) {
    for (uint32_t p = 0; p < w.outputs_.size(); ++p) {
      const Output& o = w.outputs_[p];
      const uint32_t* in = w.inputs_.data() + o.in;
      const int n = single_bit_pins(o.kind).inputs;
      for (int j = 0; j < n; ++j) {
        const uint32_t s = in[j] & ~kLate;
        bool repeated = false;
        for (int k = 0; k < j; ++k) repeated = repeated || (in[k] & ~kLate) == s;
        if (!repeated) f(s, p);
      }
    }
  };
  each_read([&](uint32_t s, uint32_t) { ++w.readers_[s + 1]; });
  for (size_t s = 0; s < slots; ++s) w.readers_[s + 1] += w.readers_[s];
  w.reader_list_.resize(w.readers_[slots]);
  {
    std::vector<uint32_t> next(w.readers_.begin(), w.readers_.end() - 1);
    each_read([&](uint32_t s, uint32_t p) { w.reader_list_[next[s]++] = p; });
  }

  w.wave_.assign(slots, 0);
  w.changed_.assign(slots, 0);
  w.flop_changed_.reserve(slots);
  const size_t words = (w.outputs_.size() + 63) / 64;
  w.marks_.assign(words + 1, 0);
  w.summary_.assign((words + 63) / 64 + 1, 0);
  w.slot_of_ = std::move(*slot_of);
  use_large_pages(w.wave_);
  use_large_pages(w.readers_);
  use_large_pages(w.reader_list_);
  use_large_pages(w.first_output_);
  use_large_pages(w.outputs_);
  use_large_pages(w.inputs_);
  use_large_pages(w.net_of_);
  use_large_pages(w.driver_);
  w.applies_ = true;
  return w;
}

void WaveformSchedule::refresh_slot(uint32_t slot, const NetStore& store) {
  const NetId net = net_of_[slot];
  wave_[slot] = every_pass(store.value(net));
  if (driver_[slot] != kNone) outputs_[driver_[slot]].stuck = store.is_stuck(net);
}

void WaveformSchedule::refresh_all(const NetStore& store) {
  for (uint32_t s = 0; s < net_of_.size(); ++s) refresh_slot(s, store);
}

TESVORI_ALWAYS_INLINE void WaveformSchedule::mark_readers(uint32_t slot) {
  for (uint32_t r = readers_[slot]; r < readers_[slot + 1]; ++r) mark(reader_list_[r]);
}

namespace {

// What one computed output adds to the measures of a settle's activity.
struct Activity {
  uint64_t visits = 0;  // the event schedule's visits of these outputs in the passes
  uint64_t active = 0;  // outputs with some input moving
  TESVORI_ALWAYS_INLINE void add(uint64_t seen_moves) {
    visits += static_cast<uint64_t>(std::popcount(seen_moves));
    active += seen_moves != 0;
  }
};

// The outputs of one run of a kind: the same code for all, no jump per output.
template <auto Fn, size_t N>
TESVORI_ALWAYS_INLINE void compute_run(const WaveformOutput* o, const WaveformOutput* end, uint64_t* wave,
                                       const uint32_t* inputs, uint32_t* changed, size_t& num_changed,
                                       uint64_t& changes) {
  for (; o != end; ++o) {
    const uint64_t old = wave[o->out];
    uint64_t seen_moves;  // not measured here: the marked outputs before were the sample
    uint64_t f = apply<Fn>(wave, inputs + o->in, o->second != 0, seen_moves, std::make_index_sequence<N>{});
    f = (f & ~uint64_t{1}) | (old & 1);
    f = o->stuck ? old : f;
    const uint64_t moves = (f ^ (f << 1)) & ~uint64_t{1};
    changes |= moves;
    wave[o->out] = f;
    changed[num_changed] = o->out;
    num_changed += moves != 0;
  }
}

}  // namespace

// Every output from `from` on, in order, without marks: for settles that move most of the
// design, where following the marks costs more than computing the outputs they would
// skip. Computing an output whose inputs hold still changes nothing, so the result is the
// same.
[[gnu::target_clones("popcnt", "default")]] uint64_t WaveformSchedule::compute_all(uint32_t from) {
  uint64_t* const wave = wave_.data();
  const uint32_t* const inputs = inputs_.data();
  uint32_t* const changed = changed_.data();
  size_t num_changed = num_changed_;
  uint64_t changes = changes_;
  const Output* const outputs = outputs_.data();
  auto run = std::upper_bound(runs_.begin(), runs_.end(), from, [](uint32_t p, const Run& r) { return p < r.end; });
  for (; run != runs_.end(); ++run) {
    const Output* first = outputs + std::max(run->begin, from);
    const Output* last = outputs + run->end;
    switch (run->kind) {
#define TESVORI_RUN_Std(kind)                                                                          \
  case CellKind::kind:                                                                                 \
    compute_run<logic::kind<Lanes>, eval::LogicFn<decltype(&logic::kind<Bit>)>::arity>(                \
        first, last, wave, inputs, changed, num_changed, changes);                                     \
    break;
#define TESVORI_RUN_Gate(kind) TESVORI_RUN_Std(kind)
#define TESVORI_RUN_Word(kind)
#define TESVORI_RUN_CASE(kind, family) TESVORI_RUN_##family(kind)
      TESVORI_CELL_KINDS(TESVORI_RUN_CASE)
#undef TESVORI_RUN_CASE
#undef TESVORI_RUN_Word
#undef TESVORI_RUN_Gate
#undef TESVORI_RUN_Std
      default:
        break;
    }
  }
  num_changed_ = num_changed;
  changes_ = changes;
  std::fill(marks_.begin(), marks_.end(), 0);
  std::fill(summary_.begin(), summary_.end(), 0);
  return outputs_.size() - std::min<size_t>(from, outputs_.size());
}

// The marked outputs, in order; once they are many (1 / kDenseFrom of all), the rest of the
// outputs in order (compute_all), which then costs less than following the marks.
// The first marked output (all outputs when none is marked).
uint32_t WaveformSchedule::first_mark() const {
  for (size_t sw = 0; sw < summary_.size(); ++sw)
    if (summary_[sw] != 0) {
      const size_t w = sw * 64 + static_cast<unsigned>(std::countr_zero(summary_[sw]));
      return static_cast<uint32_t>(w * 64 + static_cast<unsigned>(std::countr_zero(marks_[w])));
    }
  return static_cast<uint32_t>(outputs_.size());
}

[[gnu::target_clones("popcnt", "default")]] uint64_t WaveformSchedule::compute_marked() {
  const uint64_t enough = policy_ == WaveformPolicy::Marked ? ~uint64_t{0} : outputs_.size() / kDenseFrom;
  uint32_t from = kNone;
  // Everything in locals: the stores through `wave` would otherwise make the compiler
  // reload every member after each one.
  uint64_t computed = 0;
  uint64_t* const wave = wave_.data();
  uint64_t* const marks = marks_.data();
  uint64_t* const summary = summary_.data();
  const size_t summary_words = summary_.size();
  const uint32_t* const inputs = inputs_.data();
  const Output* const outputs = outputs_.data();
  const uint32_t* const readers = readers_.data();
  const uint32_t* const reader_list = reader_list_.data();
  uint32_t* const changed = changed_.data();
  size_t num_changed = num_changed_;
  uint64_t changes = changes_;
  Activity activity;
  for (size_t sw = 0; sw < summary_words; ++sw) {
    for (uint64_t sbits; (sbits = summary[sw]) != 0;) {
      const unsigned b = static_cast<unsigned>(std::countr_zero(sbits));
      const size_t w = sw * 64 + b;
      // Re-read after every output: it may have marked later ones of this word.
      for (uint64_t bits; (bits = marks[w]) != 0;) {
        marks[w] = bits & (bits - 1);
        const uint32_t position = static_cast<uint32_t>(w * 64 + static_cast<unsigned>(std::countr_zero(bits)));
        const Output& o = outputs[position];
        if (o.stuck) [[unlikely]]
          continue;
        if (++computed > enough) [[unlikely]] {
          from = position;
          goto rest;
        }
        uint64_t seen_moves;
        uint64_t f = compute_output(o.kind, wave, inputs + o.in, o.second != 0, seen_moves);
        activity.add(seen_moves);
        f = (f & ~uint64_t{1}) | (wave[o.out] & 1);
        const uint64_t moves = (f ^ (f << 1)) & ~uint64_t{1};
        if (moves != 0) {
          wave[o.out] = f;
          changes |= moves;
          changed[num_changed++] = o.out;
          for (uint32_t r = readers[o.out], end = readers[o.out + 1]; r < end; ++r) {
            const uint32_t p = reader_list[r];
            marks[p >> 6] |= uint64_t{1} << (p & 63);
            summary[p >> 12] |= uint64_t{1} << ((p >> 6) & 63);
          }
        }
      }
      // Marks go only forward: nothing marks this word again.
      summary[sw] &= ~(uint64_t{1} << b);
    }
  }
rest:
  went_dense_ = from != kNone;
  num_changed_ = num_changed;
  changes_ = changes;
  visits_ += activity.visits;
  active_ += activity.active;
  if (from == kNone) return computed;
  return computed - 1 + compute_all(from);
}

// Counts and values of passes 1..last of the chunk into the store; every word back to one
// value. With `more`, the readers of the nets that changed in pass 63 are marked for the
// next chunk.
// With the processor's count instruction where it has one (chosen when the module loads).
[[gnu::target_clones("popcnt", "default")]] void WaveformSchedule::commit(uint32_t last, bool more,
                                                                         EventSchedule& events, NetStore& store) {
  const uint64_t passes = last >= 63 ? ~uint64_t{1} : (uint64_t{1} << (last + 1)) - 2;
  for (size_t i = 0; i < num_changed_; ++i) {
    const uint32_t s = changed_[i];
    const uint64_t w = wave_[s];
    const uint64_t before = w << 1;
    const uint64_t rises = static_cast<uint64_t>(std::popcount(w & ~before & passes));
    const uint64_t falls = static_cast<uint64_t>(std::popcount(~w & before & passes));
    const Bit v = static_cast<Bit>((w >> last) & 1);
    if (rises + falls != 0) {
      store.add_counted_changes(net_of_[s], rises, falls, v);
      if (sampled_[s]) events.mark_samplers(net_of_[s]);
    }
    wave_[s] = every_pass(v);
    if (more && ((w >> 63) ^ (w >> 62)) & 1) mark_readers(s);
  }
  num_changed_ = 0;
  for (uint32_t s : flop_changed_) wave_[s] = every_pass(store.value(net_of_[s]));
  flop_changed_.clear();
  changes_ = 0;
}

// Waveforms or events for the next settles: waveforms cost about 1.6 event visits per
// output they compute from marks, so they pay where outputs see their inputs change in
// more passes than that (glitches of deep logic), as measured over the recent settles
// computed as waveforms. Settles that moved nothing tell nothing. Only the speed depends
// on the choice.
void WaveformSchedule::choose_mode() {
  if (active_ == 0) return;
  recent_visits_ = recent_visits_ - recent_visits_ / 4 + visits_;
  recent_active_ = recent_active_ - recent_active_ / 4 + active_;
  const bool events = recent_visits_ * 10 < recent_active_ * 16;
  // Each measurement that confirms the event schedule's way waits twice as long for the next.
  remeasure_after_ = events && use_events_ ? std::min(remeasure_after_ * 2, kRemeasureAtMost) : kRemeasureAtLeast;
  use_events_ = events;
  event_settles_ = 0;
}

Status<SimError> WaveformSchedule::settle(std::span<SimCell> cells, EvalContext& ctx, EventSchedule& events,
                                          const SettleHooks& hooks, uint64_t& evaluations) {
  NetStore& store = ctx.store;
  if (policy_ == WaveformPolicy::Adaptive && use_events_ && ++event_settles_ < remeasure_after_) {
    stale_ = true;
    return events.settle(cells, ctx, hooks, evaluations);
  }
  if (stale_ || events.every_cell_marked(store)) {
    stale_ = false;
    refresh_all(store);
  } else {
    for (NetId net : store.change_log())
      if (const uint32_t s = slot_of_[net]; s != 0) refresh_slot(s - 1, store);
  }
  events.begin_settle(cells, ctx.pool, store);

  // Pass 1's flip-flops, and the outputs its marks name.
  store.clear_changed();
  store.begin_pass();
  uint32_t at = 0;
  uint64_t first_marks = 0;
  try {
    events.take_first_pass_marks([&](uint32_t i) {
      if (const uint32_t p = first_output_[i]; p != kNone) {
        ++first_marks;
        mark(p);
        if (single_bit_pins(cells[i].kind).outputs == 2) mark(p + 1);
        return;
      }
      at = i;
      ++evaluations;
      eval::eval_unchecked_rule(cells[i], ctx);
    });
  } catch (...) {
    events.first_pass_failed_at(cells, store, at);
    events.mark_all(cells);
    store.clear_change_log();
    throw;
  }
  events.first_pass_done(store);
  for (NetId net : store.change_log()) {
    events.mark_samplers(net);
    changes_ |= 2;
    if (const uint32_t s = slot_of_[net]; s != 0) {
      wave_[s - 1] = store.value(net) ? ~uint64_t{1} : 1;
      flop_changed_.push_back(s - 1);
      mark_readers(s - 1);
    }
  }
  store.clear_change_log();
  // Nothing to compute and no flip-flop wrote: the first pass changes nothing.
  if (first_marks == 0 && changes_ == 0) {
    store.clear_changed();
    return ok_status<SimError>();
  }

  const uint64_t limit = settle_pass_limit(cells.size());
  const uint64_t interval = hooks.poll_interval ? hooks.poll_interval : auto_poll_interval(cells.size());
  uint64_t until_poll = interval;
  visits_ = first_marks;
  active_ = 0;
  // A settle that starts like the last one that moved much of the design (many first
  // marks after one that went over to every output) goes over at once, from its first mark.
  const bool dense = policy_ == WaveformPolicy::Dense ||
                     (policy_ == WaveformPolicy::Adaptive && went_dense_ && first_marks * 64 >= outputs_.size());
  went_dense_ = false;
  for (uint64_t before = 0;; before += 63) {
    evaluations += dense ? compute_all(before == 0 ? first_mark() : 0) : compute_marked();
    // The chunk's first pass without a change ends the settle (64: none in this chunk).
    const uint64_t quiet = ~changes_ & ~uint64_t{1};
    const uint32_t end = quiet != 0 ? static_cast<uint32_t>(std::countr_zero(quiet)) : 64;
    // The settle loop's checks after each pass that changed something.
    uint32_t last = std::min<uint32_t>(end, 63);
    std::optional<SimError> stop;
    if (hooks.poll != nullptr || before + 63 >= limit) {
      for (uint32_t k = 1; k < end && k <= 63; ++k) {
        if (before + k >= limit) {
          stop = SimError::not_settled(before + k);
        } else if (hooks.poll != nullptr && --until_poll == 0) {
          until_poll = interval;
          if (!hooks.poll(hooks.user)) stop = SimError::interrupted();
        }
        if (stop) {
          last = k;
          break;
        }
      }
    }
    const bool more = !stop && end == 64;
    commit(last, more, events, store);
    if (!more) choose_mode();
    if (stop) {
      // What the stopped passes would have left for the next ones is not kept.
      events.mark_all(cells);
      return err(std::move(*stop));
    }
    if (!more) {
      store.clear_changed();
      return ok_status<SimError>();
    }
  }
}

}  // namespace tesvori
