// word_operator.h: the record that the word-level operator kinds share (lists A, B, Y
// and signedness): its construction and the reads and writes of its evaluation.
#pragma once

#include <algorithm>
#include <string_view>

#include "core/cell/cell_constructor.h"
#include "core/cell/simlib/word_access.h"

namespace tesvori::word {

// Operator record (arithmetic, comparison, bitwise, shift, logic and reduction kinds):
//   slots[0], slots[1]  A (span)
//   slots[2], slots[3]  B (span; empty for the one-operand kinds)
//   slots[4], slots[5]  Y (span)
//   slots[6..8]     the first nets of A, B and Y where they are runs; for A and B where
//               they are constant lists, the positions that name net 1
//   flags       kFlagSigned, kShapeRunA/B/Y, kShapeConstA/B, kShapeFast (|A|, |B|, |Y|
//               all at most 64)
SimCell make_operator_cell(CellKind kind, const CellPool& pool, NetSpan a, NetSpan b, NetSpan y,
                           bool is_signed);

// The lists A, B and Y that the operator and multiplexer records share: writes their
// spans into kSlotA, kSlotB and kSlotY and gives their kShapeRun flags. With a
// `run_starts` slot, also the first nets of the runs into slots[run_starts .. run_starts + 2],
// from where the one-word form reads a run without the pool, and for an A or B that is
// a constant list its kShapeConst flag and the positions naming net 1 there instead.
inline constexpr int kNoRunStarts = -1;
uint8_t set_operands(SimCell& c, const CellPool& pool, NetSpan a, NetSpan b, NetSpan y,
                     int run_starts = kNoRunStarts);

// The constructor of the fourteen two-operand kinds: the dump under the debug switch,
// then A_SIGNED, B_SIGNED (either makes the operation signed), then A, B, Y.
Result<SimCell, CellError> build_two_operand(const CellInputs& in, CellKind kind);

// Everything an evaluation needs of an operator record, read once.
struct OperatorView {
  const uint32_t* a;
  const uint32_t* b;
  const uint32_t* y;
  uint32_t na, nb, ny;
  uint32_t first_a, first_b, first_y;  // where run_a, run_b, run_y
  bool run_a, run_b, run_y;
  bool sign;
  bool checked;
};

inline OperatorView view_operator(const SimCell& c, const CellPool& pool) {
  const uint32_t* words = pool.words.data();
  return OperatorView{words + c.slots[kSlotA],
                      words + c.slots[kSlotB],
                      words + c.slots[kSlotY],
                      c.slots[kSlotA + 1],
                      c.slots[kSlotB + 1],
                      c.slots[kSlotY + 1],
                      c.slots[kSlotFirstA],
                      c.slots[kSlotFirstB],
                      c.slots[kSlotFirstY],
                      (c.flags & kShapeRunA) != 0,
                      (c.flags & kShapeRunB) != 0,
                      (c.flags & kShapeRunY) != 0,
                      (c.flags & kFlagSigned) != 0,
                      c.needs_range_check != 0};
}

// What the one-word form of a kind computes from: A and B extended to 64 bits, and the
// cell's widths and signedness.
struct OneWord {
  uint32_t na, nb, ny;
  bool sign;
};

// The one-word form: every list at most 64 bits and no range tests. Reads A (and B when
// kTwo, extended from its top bit only when `sign_b` allows), writes the low |Y| bits of
// compute(a, b, OneWord). Gives false when the cell needs the multi-word form. A list
// that is a run is read without the pool.
template <bool kTwo, class Compute>
TESVORI_ALWAYS_INLINE bool eval_one_word(const SimCell& c, EvalContext& ctx, bool sign_b, Compute compute) {
  const uint8_t f = c.flags;
  if ((f & kShapeFast) == 0 || c.needs_range_check != 0) [[unlikely]]
    return false;
  NetStore& store = ctx.store;
  const OneWord w{c.slots[kSlotA + 1], c.slots[kSlotB + 1], c.slots[kSlotY + 1], (f & kFlagSigned) != 0};
  uint64_t a = gather_slot64(store, ctx.pool, c, kSlotA, kSlotFirstA, kShapeRunA, kShapeConstA);
  uint64_t b = kTwo ? gather_slot64(store, ctx.pool, c, kSlotB, kSlotFirstB, kShapeRunB, kShapeConstB) : 0;
  uint64_t r = compute(extend64(a, w.na, w.sign), extend64(b, w.nb, w.sign && sign_b), w);
  scatter_slot64(store, ctx.pool, c, kSlotY, kSlotFirstY, kShapeRunY, w.ny, r);
  return true;
}

// Multi-word operands: A or B as a value of `words` limbs, for a computation `width`
// bits wide (see read_operand).
inline void wide_a(const OperatorView& v, const EvalContext& ctx, bool sign, uint64_t width, uint32_t words,
                   uint64_t* out) {
  read_operand(ctx, v.a, v.na, v.run_a, v.checked, sign, width, words, out);
}
inline void wide_b(const OperatorView& v, const EvalContext& ctx, bool sign, uint64_t width, uint32_t words,
                   uint64_t* out) {
  read_operand(ctx, v.b, v.nb, v.run_b, v.checked, sign, width, words, out);
}
// Writes Y from `have` limbs, zeros beyond them.
inline void wide_y(const OperatorView& v, EvalContext& ctx, const uint64_t* r, uint32_t have) {
  write_bits(ctx, v.y, v.ny, v.run_y, v.checked, r, have, false);
}

}  // namespace tesvori::word
