// cell_eval.h: the evaluation of one cell, as both schedules of the pass apply it: the
// dispatch on the kind, the single-bit fast forms, and the checked path of cells that
// name a net outside the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/cell/cell_kind.h"
#include "core/cell/eval_context.h"
#include "core/cell/sim_cell.h"
#include "core/cell/simlib/word_cells.h"
#include "sim/single_bit_rules.h"

namespace tesvori::eval {

// One switch over every kind, generated from the kind list: the single-bit rules are
// inlined here, the word-level kinds go to their own dispatch.
template <class Access>
TESVORI_ALWAYS_INLINE void eval_cell(SimCell& cell, EvalContext& ctx) {
  switch (cell.kind) {
#define TESVORI_EVAL_Std(kind)                                                     \
  case CellKind::kind:                                                             \
    eval::eval_single_bit<Access, CellKind::kind, logic::kind<Bit>>(cell, ctx.store); \
    break;
#define TESVORI_EVAL_Gate(kind) TESVORI_EVAL_Std(kind)
#define TESVORI_EVAL_Word(kind) \
  case CellKind::kind:          \
    eval_word_cell(cell, ctx);  \
    break;
#define TESVORI_EVAL_CASE(kind, family) TESVORI_EVAL_##family(kind)
    TESVORI_CELL_KINDS(TESVORI_EVAL_CASE)
#undef TESVORI_EVAL_CASE
#undef TESVORI_EVAL_Word
#undef TESVORI_EVAL_Gate
#undef TESVORI_EVAL_Std
  }
}

#define TESVORI_FAST_Std(kind) eval::fast_form<CellKind::kind, logic::kind<Bit>>(),
#define TESVORI_FAST_Gate(kind) TESVORI_FAST_Std(kind)
#define TESVORI_FAST_Word(kind) eval::FastForm{eval::FastMode::Word},
#define TESVORI_FAST(kind, family) TESVORI_FAST_##family(kind)
inline constexpr FastForm kFastForm[] = {TESVORI_CELL_KINDS(TESVORI_FAST)};
static_assert(std::size(kFastForm) == kCellKindCount);
#undef TESVORI_FAST
#undef TESVORI_FAST_Word
#undef TESVORI_FAST_Gate
#undef TESVORI_FAST_Std

#define TESVORI_WIDE_Std(kind) eval::wide_truth<CellKind::kind, logic::kind<Bit>>(),
#define TESVORI_WIDE_Gate(kind) TESVORI_WIDE_Std(kind)
#define TESVORI_WIDE_Word(kind) eval::WideTruth{},
#define TESVORI_WIDE(kind, family) TESVORI_WIDE_##family(kind)
alignas(64) inline constexpr WideTruth kWideTruth[] = {TESVORI_CELL_KINDS(TESVORI_WIDE)};
#undef TESVORI_WIDE
#undef TESVORI_WIDE_Word
#undef TESVORI_WIDE_Gate
#undef TESVORI_WIDE_Std

// The cells without a fast form, and flip-flops whose clock moved.
TESVORI_NOINLINE inline void eval_unchecked_rule(SimCell& cell, EvalContext& ctx) { eval_cell<Unchecked>(cell, ctx); }

TESVORI_COLD inline void eval_checked_cell(SimCell& cell, EvalContext& ctx) { eval_cell<Checked>(cell, ctx); }

// The index of a narrow form's truth table: the values of the first four fields.
TESVORI_ALWAYS_INLINE uint32_t narrow_index(const SimCell& cell, const NetStore& s) {
  // Sums, not ors: the compiler folds them into scaled-index adds.
  return s.value(cell.slots[0]) + 2 * s.value(cell.slots[1]) + 4 * s.value(cell.slots[2]) + 8 * s.value(cell.slots[3]);
}

TESVORI_ALWAYS_INLINE Bit wide_form_value(const SimCell& cell, const NetStore& s) {
  const uint32_t index = narrow_index(cell, s) + 16 * s.value(cell.slots[4]) + 32 * s.value(cell.slots[5]) +
                         64 * s.value(cell.slots[6]) + 128 * s.value(cell.slots[7]) + 256 * s.value(cell.slots[8]);
  const uint64_t word = kWideTruth[static_cast<size_t>(cell.kind)].bits[index >> 6];
  return static_cast<Bit>((word >> (index & 63)) & 1);
}
TESVORI_ALWAYS_INLINE void eval_wide_form(const SimCell& cell, NetStore& s, const FastForm form) {
  s.write(cell.slots[form.out_slot], wide_form_value(cell, s));
}

// An unchecked cell in the full pass: its fast form where it has one, else its rule.
TESVORI_ALWAYS_INLINE void eval_unchecked_cell(SimCell& cell, NetStore& s, EvalContext& ctx) {
  const FastForm form = kFastForm[static_cast<size_t>(cell.kind)];
  if (form.mode <= FastMode::NarrowFlipFlop) [[likely]] {
    const uint32_t index = narrow_index(cell, s);
    s.write(cell.slots[form.out_slot], static_cast<Bit>((form.truth >> index) & 1));
    // A flip-flop whose clock left the level it remembers: edge or not, the full rule.
    if ((index ^ cell.state) & static_cast<uint32_t>(form.mode)) [[unlikely]]
      eval_unchecked_rule(cell, ctx);
  } else if (form.mode == FastMode::Wide) {
    eval_wide_form(cell, s, form);
  } else if (form.mode == FastMode::Word) {
    eval_word_cell(cell, ctx);
  } else {
    eval_unchecked_rule(cell, ctx);
  }
}

}  // namespace tesvori::eval
