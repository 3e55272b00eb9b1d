// eval_pass.cpp: the evaluation pass, the settle loop, and the per-design preparation of
// the cell array.
#include "sim/eval_pass.h"

#include <algorithm>

#include "core/cell/cell_kind.h"
#include "core/cell/simlib/word_cells.h"
#include "sim/single_bit_rules.h"

namespace tesvori {

namespace {

// One switch over every kind, generated from the kind list: the single-bit rules are
// inlined here, the word-level kinds go to their own dispatch.
template <class Access>
TESVORI_ALWAYS_INLINE void eval_cell(SimCell& cell, EvalContext& ctx) {
  switch (cell.kind) {
#define TESVORI_EVAL_Std(kind)                                                     \
  case CellKind::kind:                                                             \
    eval::eval_single_bit<Access, CellKind::kind, logic::kind>(cell, ctx.store); \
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

#define TESVORI_FAST_Std(kind) eval::fast_form<CellKind::kind, logic::kind>(),
#define TESVORI_FAST_Gate(kind) TESVORI_FAST_Std(kind)
#define TESVORI_FAST_Word(kind) eval::FastForm{eval::FastMode::Word},
#define TESVORI_FAST(kind, family) TESVORI_FAST_##family(kind)
constexpr eval::FastForm kFastForm[] = {TESVORI_CELL_KINDS(TESVORI_FAST)};
static_assert(std::size(kFastForm) == kCellKindCount);
#undef TESVORI_FAST
#undef TESVORI_FAST_Word
#undef TESVORI_FAST_Gate
#undef TESVORI_FAST_Std

#define TESVORI_WIDE_Std(kind) eval::wide_truth<CellKind::kind, logic::kind>(),
#define TESVORI_WIDE_Gate(kind) TESVORI_WIDE_Std(kind)
#define TESVORI_WIDE_Word(kind) eval::WideTruth{},
#define TESVORI_WIDE(kind, family) TESVORI_WIDE_##family(kind)
alignas(64) constexpr eval::WideTruth kWideTruth[] = {TESVORI_CELL_KINDS(TESVORI_WIDE)};
#undef TESVORI_WIDE
#undef TESVORI_WIDE_Word
#undef TESVORI_WIDE_Gate
#undef TESVORI_WIDE_Std

// The cells without a fast form, and flip-flops whose clock moved.
TESVORI_NOINLINE void eval_unchecked_rule(SimCell& cell, EvalContext& ctx) {
  eval_cell<eval::Unchecked>(cell, ctx);
}

// An unchecked cell: its fast form where it has one, else its rule.
TESVORI_ALWAYS_INLINE void eval_unchecked_cell(SimCell& cell, NetStore& s, EvalContext& ctx) {
  const size_t kind = static_cast<size_t>(cell.kind);
  const eval::FastForm form = kFastForm[kind];
  if (form.mode <= eval::FastMode::NarrowFlipFlop) [[likely]] {
    // Sums, not ors: the compiler folds them into scaled-index adds.
    const uint32_t index = s.value(cell.f[0]) + 2 * s.value(cell.f[1]) + 4 * s.value(cell.f[2]) +
                           8 * s.value(cell.f[3]);
    s.write(cell.f[form.out_slot], static_cast<Bit>((form.truth >> index) & 1));
    // A flip-flop whose clock left the level it remembers: edge or not, the full rule.
    if ((index ^ cell.state) & static_cast<uint32_t>(form.mode)) [[unlikely]]
      eval_unchecked_rule(cell, ctx);
  } else if (form.mode == eval::FastMode::Wide) {
    const uint32_t index = s.value(cell.f[0]) + 2 * s.value(cell.f[1]) + 4 * s.value(cell.f[2]) +
                           8 * s.value(cell.f[3]) + 16 * s.value(cell.f[4]) + 32 * s.value(cell.f[5]) +
                           64 * s.value(cell.f[6]) + 128 * s.value(cell.f[7]) + 256 * s.value(cell.f[8]);
    const uint64_t word = kWideTruth[kind].bits[index >> 6];
    s.write(cell.f[form.out_slot], static_cast<Bit>((word >> (index & 63)) & 1));
  } else if (form.mode == eval::FastMode::Word) {
    eval_word_cell(cell, ctx);
  } else {
    eval_unchecked_rule(cell, ctx);
  }
}

TESVORI_COLD void eval_checked_cell(SimCell& cell, EvalContext& ctx) {
  eval_cell<eval::Checked>(cell, ctx);
}

// About 2^22 cell evaluations (a few milliseconds) between polls, at most 4096 passes.
uint64_t auto_poll_interval(size_t num_cells) {
  return std::clamp<uint64_t>((uint64_t{1} << 22) / std::max<size_t>(num_cells, 1), 1, 4096);
}

}  // namespace

void eval_cells(std::span<SimCell> cells, EvalContext& ctx) {
  NetStore& store = ctx.store;
  store.begin_pass();
  for (SimCell& cell : cells) {
    if (cell.checked) [[unlikely]]
      eval_checked_cell(cell, ctx);
    else
      eval_unchecked_cell(cell, store, ctx);
  }
}

uint64_t settle_pass_limit(size_t num_cells) { return 2 * uint64_t{num_cells} + 1000; }

Status<SimError> settle(std::span<SimCell> cells, EvalContext& ctx, const SettleHooks& hooks) {
  const uint64_t limit = settle_pass_limit(cells.size());
  const uint64_t interval = hooks.poll_interval ? hooks.poll_interval : auto_poll_interval(cells.size());
  uint64_t passes = 0;
  uint64_t until_poll = interval;
  for (;;) {
    ctx.store.clear_changed();
    eval_cells(cells, ctx);
    ++passes;
    if (!ctx.store.changed()) return ok_status<SimError>();
    if (passes >= limit) return err(SimError::not_settled(passes));
    if (hooks.poll && --until_poll == 0) {
      until_poll = interval;
      if (!hooks.poll(hooks.user)) return err(SimError::interrupted());
    }
  }
}

void reset_edge_memory(std::span<SimCell> cells) {
  for (SimCell& cell : cells) {
    switch (kCellFamily[static_cast<size_t>(cell.kind)]) {
      case CellFamily::Word:
        reset_word_edge_memory(cell);
        break;
      default:
        // The single-bit flip-flops all have an active-high clock: "inactive" is 0.
        if (eval::is_single_bit_flip_flop(cell.kind)) cell.state = static_cast<uint8_t>(cell.state & ~kStatePrevClk);
        break;
    }
  }
}

void mark_checked_cells(std::span<SimCell> cells, const CellPool& pool, size_t num_nets) {
  for (SimCell& cell : cells) {
    bool in_range;
    if (kCellFamily[static_cast<size_t>(cell.kind)] == CellFamily::Word) {
      in_range = word_cell_nets_in_range(cell, pool, num_nets);
    } else {
      // Fields a kind does not use hold net 0, which every store has.
      in_range = std::all_of(std::begin(cell.f), std::end(cell.f), [&](NetId n) { return n < num_nets; });
    }
    cell.checked = in_range ? 0 : 1;
  }
}

}  // namespace tesvori
