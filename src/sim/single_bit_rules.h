// single_bit_rules.h: how the evaluation pass applies a single-bit kind's logic function
// to a cell: the field layout, reads before writes, the flip-flops' edge memory, and
// where the checked path tests each net.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/cell/gate_cells.h"
#include "core/cell/sim_cell.h"
#include "core/cell/single_bit_cell.h"
#include "core/cell/std_cells.h"
#include "core/internal_failure.h"
#include "core/net_store.h"

namespace tesvori::eval {

// Net access of the pass. Cells whose nets all lie in the store skip every test (they
// were checked once, after construction); the others test each net where it is first
// reached, so a failure comes at exactly that point and nothing after it is written.
struct Unchecked {
  static void check(const NetStore&, NetId) {}
};
struct Checked {
  static void check(const NetStore& s, NetId net) {
    if (!s.in_range(net)) [[unlikely]] index_out_of_range(net, s.num_nets());
  }
};

template <class F>
struct LogicFn;
template <class R, class... Args>
struct LogicFn<R (*)(Args...)> {
  using Result = R;
  static constexpr size_t arity = sizeof...(Args);
};

// A single output after the inputs: every input tested (left to right, as the fold
// runs), then the output, then the write rule.
template <class Access, auto Fn, size_t... I>
TESVORI_ALWAYS_INLINE void eval_one_output(SimCell& c, NetStore& s, std::index_sequence<I...>) {
  constexpr size_t n = sizeof...(I);
  (Access::check(s, c.slots[I]), ...);
  Access::check(s, c.slots[n]);
  s.write(c.slots[n], Fn(s.value(c.slots[I])...));
}

// The adders: both outputs from the inputs as they were before SN is written, even when
// SN is also an input net; SN first, CON second.
template <class Access, auto Fn, size_t... I>
TESVORI_ALWAYS_INLINE void eval_sn_con(SimCell& c, NetStore& s, std::index_sequence<I...>) {
  constexpr size_t n = sizeof...(I);
  (Access::check(s, c.slots[I]), ...);
  const logic::SnCon<Bit> out = Fn(s.value(c.slots[I])...);
  Access::check(s, c.slots[n]);
  s.write(c.slots[n], out.sn);
  Access::check(s, c.slots[n + 1]);
  s.write(c.slots[n + 1], out.con);
}

// A flip-flop reads its clock as it is now, but samples D (and R) as they were when the
// pass began: every flip-flop then takes its pre-edge input, whatever the order of the
// flip-flops in the cell array. The edge memory follows the clock on every evaluation,
// stuck output or not, and only after the write (a failing write leaves it unchanged).
// Rising edges only: the gate flip-flops' clock polarity is fixed at 1.
constexpr bool rising_edge(Bit level, Bit prev_clk) { return (level & ~prev_clk & 1) != 0; }
TESVORI_ALWAYS_INLINE bool rising_edge(const SimCell& c, Bit level) {
  return rising_edge(level, static_cast<Bit>(c.state & kStatePrevClk));
}
TESVORI_ALWAYS_INLINE void record_clock(SimCell& c, Bit level) {
  c.state = static_cast<uint8_t>((c.state & ~kStatePrevClk) | level);
}

// Both give true when they made a counted write (of Q), which the event schedule follows.
// Fields clk, d, q (DFFHQN: clk, d, qn).
template <class Access, auto Next>
TESVORI_ALWAYS_INLINE bool eval_d_flip_flop(SimCell& c, NetStore& s) {
  const NetId clk = c.slots[0], d = c.slots[1], q = c.slots[2];
  Access::check(s, clk);
  const Bit level = s.value(clk);
  bool written = false;
  if (rising_edge(c, level)) [[unlikely]] {
    Access::check(s, d);
    const Bit v = Next(s.value_at_pass_start(d));
    Access::check(s, q);
    written = s.write_counted(q, v);
  }
  record_clock(c, level);
  return written;
}

// Fields c, r, d, q. D is read only when the synchronous reset is inactive.
template <class Access, auto Next>
TESVORI_ALWAYS_INLINE bool eval_sdff_flip_flop(SimCell& c, NetStore& s) {
  const NetId clk = c.slots[0], r = c.slots[1], d = c.slots[2], q = c.slots[3];
  Access::check(s, clk);
  const Bit level = s.value(clk);
  bool written = false;
  if (rising_edge(c, level)) [[unlikely]] {
    Access::check(s, r);
    const Bit reset = s.value_at_pass_start(r);
    Bit data = 0;
    if (!reset) {
      Access::check(s, d);
      data = s.value_at_pass_start(d);
    }
    Access::check(s, q);
    written = s.write_counted(q, Next(reset, data));
  }
  record_clock(c, level);
  return written;
}

constexpr bool is_single_bit_flip_flop(CellKind k) {
  return k == CellKind::DFFHQN || k == CellKind::GateDffP || k == CellKind::GateSdffPp0;
}

// The rule of single-bit kind K, whose logic function is Fn.
template <class Access, CellKind K, auto Fn>
TESVORI_ALWAYS_INLINE void eval_single_bit(SimCell& c, NetStore& s) {
  using Traits = LogicFn<decltype(Fn)>;
  if constexpr (K == CellKind::DFFHQN || K == CellKind::GateDffP) {
    (void)eval_d_flip_flop<Access, Fn>(c, s);
  } else if constexpr (K == CellKind::GateSdffPp0) {
    (void)eval_sdff_flip_flop<Access, Fn>(c, s);
  } else if constexpr (std::is_same_v<typename Traits::Result, logic::SnCon<Bit>>) {
    eval_sn_con<Access, Fn>(c, s, std::make_index_sequence<Traits::arity>{});
  } else {
    eval_one_output<Access, Fn>(c, s, std::make_index_sequence<Traits::arity>{});
  }
}

// The fast form of a kind, which unchecked cells take, fixed at compile time from the
// same logic functions. A kind with one output and at most four inputs (Narrow) is a
// 16-entry truth table indexed by the values of its first four fields, so that the
// pass needs no jump per kind: in a real netlist the kinds follow each other at random,
// and a mispredicted jump costs more than the whole cell. Up to nine inputs (Wide) use
// a 512-entry table. Fields beyond a kind's inputs hold its output or net 0; the tables
// do not depend on them.
//
// The single-bit flip-flops take the narrow form too (NarrowFlipFlop), with the table
// "Q stays Q", so that in a pass where their clock does not move they cost no jump
// either; when the clock's level differs from the edge memory the pass runs the full
// rule. NarrowFlipFlop is 1, so that the mode itself masks that test. Rule: the kind's
// rule through the switch (the adders). Word: the word-level dispatch.
enum class FastMode : uint8_t { Narrow = 0, NarrowFlipFlop = 1, Wide = 2, Rule = 3, Word = 4 };

struct FastForm {
  FastMode mode = FastMode::Rule;
  uint8_t out_slot = 0;  // the output's field
  uint16_t truth = 0;    // Narrow: bit i is the output for the inputs of index i
};

struct WideTruth {
  uint64_t bits[8] = {};
};

template <auto Fn, size_t... I>
constexpr WideTruth truth_table(std::index_sequence<I...>) {
  WideTruth t;
  for (uint32_t index = 0; index < 512; ++index)
    if (Fn(static_cast<Bit>((index >> I) & 1)...)) t.bits[index >> 6] |= uint64_t{1} << (index & 63);
  return t;
}

template <CellKind K, auto Fn>
constexpr FastForm fast_form() {
  using Traits = LogicFn<decltype(Fn)>;
  FastForm form;
  if constexpr (is_single_bit_flip_flop(K)) {
    form.mode = FastMode::NarrowFlipFlop;
    form.out_slot = K == CellKind::GateSdffPp0 ? 3 : 2;
    for (uint32_t index = 0; index < 16; ++index)
      if ((index >> form.out_slot) & 1) form.truth |= static_cast<uint16_t>(1u << index);
  } else if constexpr (!std::is_same_v<typename Traits::Result, logic::SnCon<Bit>>) {
    form.mode = Traits::arity <= 4 ? FastMode::Narrow : FastMode::Wide;
    form.out_slot = Traits::arity;
    form.truth = static_cast<uint16_t>(truth_table<Fn>(std::make_index_sequence<Traits::arity>{}).bits[0]);
  }
  return form;
}

template <CellKind K, auto Fn>
constexpr WideTruth wide_truth() {
  using Traits = LogicFn<decltype(Fn)>;
  if constexpr (is_single_bit_flip_flop(K) || std::is_same_v<typename Traits::Result, logic::SnCon<Bit>>)
    return WideTruth{};
  else
    return truth_table<Fn>(std::make_index_sequence<Traits::arity>{});
}

}  // namespace tesvori::eval
